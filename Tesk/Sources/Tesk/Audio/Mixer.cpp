#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Threads.h>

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

float mixOne(bool right) {
  float value = 0.0f;
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    SoundChannel& channel = soundChannels[c];
    Sound* sound = channel.sound;
    if (!sound) continue;
    int frames = sound->size / 4;
    float p = channel.position;
    // Both interpolation frames must lie inside the sound: a sound of fewer
    // than two frames, or a position out of range, frees the channel without
    // reading anything.
    if (!(p >= 0.0f && p + 1.0f < (float)frames)) {
      channel.sound = nullptr;
      continue;
    }
    // Linear interpolation between the frames at and after the position.
    const int16_t* data = right ? sound->right : sound->left;
    int i = (int)p;
    float f = p - (float)i;
    float x = data[i] / 32767.0f * (1.0f - f) + data[(int)(p + 1.0f)] / 32767.0f * f;
    // The clamp follows every contribution, not only the last.
    value = clamp(value + x * sound->volume());
    if (right) channel.position += channel.pitch;
    // A sound stops 12 frames before its last frame and is not repeated.
    if (channel.position >= (float)(frames - 12)) channel.sound = nullptr;
  }
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    StreamChannel& channel = streamChannels[c];
    SoundStream* stream = channel.stream;
    if (!stream) continue;
    float x = stream->nextSample();
    value = clamp(value + x * stream->volume());
    if (stream->ended()) channel.stream = nullptr;
  }
  return value;
}

}  // namespace

void init() {
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    soundChannels[c].sound = nullptr;
    soundChannels[c].position = 0;
    soundChannels[c].pitch = 1;
    streamChannels[c].stream = nullptr;
  }
  mutex.create();
  SoundOutput::sampleProducer = mix;
}

void play(Sound* sound, float pitch) {
  mutex.lock();
  for (int c = 0; c < CHANNEL_COUNT; ++c) {
    if (soundChannels[c].sound == nullptr) {
      soundChannels[c].sound = sound;
      soundChannels[c].position = 0;
      soundChannels[c].pitch = pitch;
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
  for (int k = 0; k < samples; ++k) {
    mutex.lock();
    float value = mixOne(k % 2 == 1);
    mutex.unlock();
    SoundOutput::ring.put(value);
  }
}

}  // namespace Mixer
}  // namespace Tesk
