/*
 * Mixes sounds, then streams, one output sample at a time, left and right in turn. The sum is
 * clamped after each addition, so the channel order counts: 0.8, 0.5 and -0.4 give 0.6, not 0.9.
 */
#include "ReferenceMixer.h"

#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundStream.h>

namespace {

float clamp(float value) {
  if (value >= 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

}  // namespace

void ReferenceMixer::play(Tesk::Sound* sound, float pitch) {
  for (ReferenceChannel& c : sounds) {
    if (c.sound == nullptr) {
      c.sound = sound;
      c.position = 0;
      c.pitch = pitch;
      return;
    }
  }
}

void ReferenceMixer::play(Tesk::SoundStream* stream) {
  for (Tesk::SoundStream*& s : streams) {
    if (s == stream) {
      s = nullptr;
      break;
    }
  }
  for (Tesk::SoundStream*& s : streams) {
    if (s == nullptr) {
      s = stream;
      return;
    }
  }
}

float ReferenceMixer::mixOne(bool right) {
  float value = 0.0f;
  for (ReferenceChannel& channel : sounds) {
    Tesk::Sound* sound = channel.sound;
    if (!sound) continue;
    int frames = sound->size / 4;
    float p = channel.position;
    // Interpolation also reads the next frame, so p + 1 must lie inside the sound.
    if (!(p >= 0.0f && p + 1.0f < (float)frames)) {
      channel.sound = nullptr;
      continue;
    }
    const int16_t* data = right ? sound->right : sound->left;
    int i = (int)p;
    float f = p - (float)i;
    // At p = 2.25 this is 0.75 of data[2] plus 0.25 of data[3].
    float x = data[i] / 32767.0f * (1.0f - f) + data[(int)(p + 1.0f)] / 32767.0f * f;
    value = clamp(value + x * sound->volume());
    // Only the right sample advances, so both sides of a frame share one position.
    if (right) channel.position += channel.pitch;
    if (channel.position >= (float)(frames - 12)) channel.sound = nullptr;
  }
  for (Tesk::SoundStream*& stream : streams) {
    if (!stream) continue;
    float x = stream->nextSample();
    value = clamp(value + x * stream->volume());
    if (stream->ended()) stream = nullptr;
  }
  return value;
}

void ReferenceMixer::mix(int samples, std::vector<float>& out) {
  // Each call starts on the left, so an even count keeps the sides in step.
  for (int k = 0; k < samples; ++k) out.push_back(mixOne(k % 2 == 1));
}
