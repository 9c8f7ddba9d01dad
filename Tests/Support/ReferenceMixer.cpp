#include "ReferenceMixer.h"

#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include <cstdio>

namespace {

float clamp(float value) {
  if (value >= 1.0f) return 1.0f;
  if (value < -1.0f) return -1.0f;
  return value;
}

}  // namespace

ReferenceStream::ReferenceStream(const std::string& path, bool looping) : looping(looping) {
  FILE* f = fopen(path.c_str(), "rb");
  uint8_t buffer[65536];
  size_t n;
  while (f && (n = fread(buffer, 1, sizeof(buffer), f)) > 0) file.insert(file.end(), buffer, buffer + n);
  if (f) fclose(f);
  decoder = Tesk::openVorbis(file.data(), (int)file.size(), memory);
  if (decoder) {
    stb_vorbis_info info = stb_vorbis_get_info(decoder);
    channels = info.channels;
    rate = (int)info.sample_rate;
  }
}

ReferenceStream::~ReferenceStream() {
  if (decoder) stb_vorbis_close(decoder);
  delete[] memory;
}

void ReferenceStream::reset() {
  if (decoder) stb_vorbis_seek_start(decoder);
  halfServed = repeatPending = ended = false;
}

bool ReferenceStream::decodeFrame() {
  int wanted = channels < 2 ? channels : 2;
  if (stb_vorbis_get_samples_float_interleaved(decoder, wanted, frame, wanted) <= 0) return false;
  if (wanted == 1) frame[1] = frame[0];
  return true;
}

float ReferenceStream::nextSample() {
  if (!decoder) return 0;
  if (rate == 22050 && repeatPending) {
    if (halfServed) {
      halfServed = false;
      return frame[0];
    }
    repeatPending = false;
    halfServed = true;
    return frame[1];
  }
  if (halfServed) {
    halfServed = false;
    return channels == 1 ? frame[0] : frame[1];
  }
  if (!decodeFrame()) {
    if (!looping) {
      ended = true;
      return 0;
    }
    stb_vorbis_seek_start(decoder);
    decodeFrame();
  }
  halfServed = true;
  repeatPending = true;
  return frame[0];
}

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

void ReferenceMixer::play(ReferenceStream* stream) {
  for (ReferenceStream*& s : streams) {
    if (s == stream) {
      s = nullptr;
      break;
    }
  }
  for (ReferenceStream*& s : streams) {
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
    if (!(p >= 0.0f && p + 1.0f < (float)frames)) {
      channel.sound = nullptr;
      continue;
    }
    const int16_t* data = right ? sound->right : sound->left;
    int i = (int)p;
    float f = p - (float)i;
    float x = data[i] / 32767.0f * (1.0f - f) + data[(int)(p + 1.0f)] / 32767.0f * f;
    value = clamp(value + x * sound->volume());
    if (right) channel.position += channel.pitch;
    if (channel.position >= (float)(frames - 12)) channel.sound = nullptr;
  }
  for (ReferenceStream*& stream : streams) {
    if (!stream) continue;
    float x = stream->nextSample();
    value = clamp(value + x * stream->volume);
    if (stream->ended) stream = nullptr;
  }
  return value;
}

void ReferenceMixer::mix(int samples, std::vector<float>& out) {
  for (int k = 0; k < samples; ++k) out.push_back(mixOne(k % 2 == 1));
}
