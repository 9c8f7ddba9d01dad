#pragma once

#include <Tesk/Audio/Mixer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tesk {
class Sound;
}
struct stb_vorbis;

// The mixer as it was before it learnt to work in blocks: one output sample
// at a time, reading every sound's volume as it goes and decoding its
// streams one frame at a time. The mixer's tests hold the engine's mixer to
// its output bit for bit; the audio benchmark measures against it.

// A stream decoded one frame at a time, handing out its samples the way the
// mixer expects them (22050 Hz streams twice, mono samples on both sides).
struct ReferenceStream {
  std::vector<uint8_t> file;
  stb_vorbis* decoder = nullptr;
  uint8_t* memory = nullptr;
  int channels = 2, rate = 22050;
  bool looping;
  float volume = 1.0f;
  bool halfServed = false, repeatPending = false, ended = false;
  float frame[2] = {0, 0};

  ReferenceStream(const std::string& path, bool looping);
  ~ReferenceStream();
  ReferenceStream(const ReferenceStream&) = delete;
  ReferenceStream& operator=(const ReferenceStream&) = delete;

  // Back to the first frame, as if new.
  void reset();
  bool decodeFrame();
  float nextSample();
};

struct ReferenceChannel {
  Tesk::Sound* sound = nullptr;
  float position = 0, pitch = 1;
};

struct ReferenceMixer {
  ReferenceChannel sounds[Tesk::Mixer::CHANNEL_COUNT];
  ReferenceStream* streams[Tesk::Mixer::CHANNEL_COUNT] = {};

  // The first free channel takes the sound; with none free it is not played.
  void play(Tesk::Sound* sound, float pitch);
  // A stream already playing starts over in the first free stream channel.
  void play(ReferenceStream* stream);
  // The next sample: left when right is false.
  float mixOne(bool right);
  // Appends the next `samples` samples to out.
  void mix(int samples, std::vector<float>& out);
};
