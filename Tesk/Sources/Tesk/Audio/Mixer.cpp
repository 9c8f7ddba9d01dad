#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Threads.h>

#include <cmath>

namespace Tesk {
namespace Mixer {

SoundChannel soundChannels[CHANNEL_COUNT];
StreamChannel streamChannels[CHANNEL_COUNT];

namespace {

Mutex mutex;

float clamp(float value) {
  if (value >= 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

// A 16-bit sample as a float: exactly sample / 32767.0f, without a division.
// The product in double precision rounds to the same float as the quotient
// for every 16-bit value, because the exact quotient of an integer by 32767
// never lies close enough to the middle between two floats for the double's
// own rounding to tip it. (A float reciprocal would not do: it is off by one
// unit in the last place for about 1500 of the values.)
inline float toFloat(int16_t sample) { return (float)(sample * (1.0 / 32767.0)); }

// Adds a sound played once to frameCount output frames of out (left, right,
// ...). The clamp follows every contribution, not only the last, so the
// channels are added in index order, sample by sample as far as each sample
// is concerned. Frees the channel when the sound ends.
void mixOnce(SoundChannel& channel, float* out, int frameCount) {
  const Sound* sound = channel.sound;
  const int frames = sound->size / 4;
  const float length = (float)frames;
  // A sound stops 12 frames before its last frame and is not repeated.
  const float end = (float)(frames - 12);
  const int16_t* left = sound->left;
  const int16_t* right = sound->right;
  const float pitch = channel.pitch;
  const float volume = channel.volume;
  float p = channel.position;
  for (int k = 0; k < frameCount; ++k) {
    // Both interpolation frames must lie inside the sound: a sound of fewer
    // than two frames, or a position out of range, frees the channel without
    // reading anything.
    if (!(p >= 0.0f && p + 1.0f < length)) {
      channel.sound = nullptr;
      return;
    }
    // Linear interpolation between the frames at and after the position;
    // left and right of one output frame use the same position.
    int i = (int)p;
    float f = p - (float)i;
    int j = (int)(p + 1.0f);
    float x = toFloat(left[i]) * (1.0f - f) + toFloat(left[j]) * f;
    out[2 * k] = clamp(out[2 * k] + x * volume);
    // Only a sound of 12 frames or fewer gets here at its end: it stops
    // after its first left sample.
    if (p >= end) {
      channel.sound = nullptr;
      return;
    }
    x = toFloat(right[i]) * (1.0f - f) + toFloat(right[j]) * f;
    out[2 * k + 1] = clamp(out[2 * k + 1] + x * volume);
    p += pitch;
    if (p >= end) {
      channel.position = p;
      channel.sound = nullptr;
      return;
    }
  }
  channel.position = p;
}

// Adds a looping sound: every frame of it plays, and after the last one the
// first follows at once (the interpolation runs across the seam), so the
// loop has neither a gap nor a jump.
void mixLooping(SoundChannel& channel, float* out, int frameCount) {
  const Sound* sound = channel.sound;
  const int frames = sound->size / 4;
  const float length = (float)frames;
  const int16_t* left = sound->left;
  const int16_t* right = sound->right;
  const float pitch = channel.pitch;
  const float volume = channel.volume;
  float p = channel.position;
  for (int k = 0; k < frameCount; ++k) {
    // An empty sound, or a pitch that walks backwards or is not a number,
    // ends the loop.
    if (!(p >= 0.0f && p < length)) {
      channel.sound = nullptr;
      return;
    }
    int i = (int)p;
    float f = p - (float)i;
    int j = i + 1 < frames ? i + 1 : 0;
    float x = toFloat(left[i]) * (1.0f - f) + toFloat(left[j]) * f;
    out[2 * k] = clamp(out[2 * k] + x * volume);
    x = toFloat(right[i]) * (1.0f - f) + toFloat(right[j]) * f;
    out[2 * k + 1] = clamp(out[2 * k + 1] + x * volume);
    p += pitch;
    if (p >= length) {
      p -= length;
      // A pitch longer than the sound itself.
      if (p >= length) p = std::fmod(p, length);
    }
  }
  channel.position = p;
}

// Adds a stream's next samples, at the stream's volume of this block; frees
// the channel once the stream has ended (after the 0 it ended with).
void mixStream(StreamChannel& channel, float* out, int samples) {
  SoundStream* stream = channel.stream;
  const float volume = stream->volume();
  float in[2 * BLOCK_FRAMES];
  int served = stream->nextSamples(in, samples);
  for (int k = 0; k < served; ++k) out[k] = clamp(out[k] + in[k] * volume);
  if (stream->ended()) channel.stream = nullptr;
}

}  // namespace

void init() {
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    soundChannels[c].sound = nullptr;
    soundChannels[c].position = 0;
    soundChannels[c].pitch = 1;
    soundChannels[c].volume = 1;
    soundChannels[c].looping = false;
    streamChannels[c].stream = nullptr;
  }
  mutex.create();
  SoundOutput::sampleProducer = mix;
}

void play(Sound* sound, float pitch, bool looping) {
  // The volume is taken now, on the caller's thread: the output thread never
  // reads the sound's volume, which the caller may set again for the next
  // play while this one sounds.
  float volume = sound->volume();
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (soundChannels[c].sound == nullptr) {
      soundChannels[c].sound = sound;
      soundChannels[c].position = 0;
      soundChannels[c].pitch = pitch;
      soundChannels[c].volume = volume;
      soundChannels[c].looping = looping;
      break;
    }
  }
  mutex.unlock();
}

void stop(Sound* sound) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (soundChannels[c].sound == sound) {
      soundChannels[c].sound = nullptr;
      break;
    }
  }
  mutex.unlock();
}

void play(SoundStream* stream) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == stream) {
      streamChannels[c].stream = nullptr;
      break;
    }
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == nullptr) {
      streamChannels[c].stream = stream;
      break;
    }
  }
  mutex.unlock();
}

void stop(SoundStream* stream) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (streamChannels[c].stream == stream) {
      streamChannels[c].stream = nullptr;
      break;
    }
  }
  mutex.unlock();
}

void mix(int samples) {
  // Mixed a block at a time, channel after channel, under one turn of the
  // lock per block; the block stays on this thread's stack.
  float block[2 * BLOCK_FRAMES];
  int frames = samples / 2;
  while (frames > 0) {
    int count = frames < BLOCK_FRAMES ? frames : BLOCK_FRAMES;
    for (int k = 0; k < 2 * count; ++k) block[k] = 0.0f;
    mutex.lock();
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      SoundChannel& channel = soundChannels[c];
      if (!channel.sound) continue;
      if (channel.looping) {
        mixLooping(channel, block, count);
      } else {
        mixOnce(channel, block, count);
      }
    }
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      if (streamChannels[c].stream) mixStream(streamChannels[c], block, 2 * count);
    }
    mutex.unlock();
    SoundOutput::ring.write(block, 2 * count);
    frames -= count;
  }
  // The ring gets exactly as many floats as asked for, even an odd count.
  if (samples > 0 && samples % 2 == 1) SoundOutput::ring.put(0.0f);
}

}  // namespace Mixer
}  // namespace Tesk
