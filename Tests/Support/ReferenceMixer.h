#pragma once

#include <Tesk/Audio/Mixer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Tesk {
class Sound;
class SoundStream;
}

// A frozen reference, kept on purpose: the mixer as it was before it learnt
// to work in blocks, one output sample at a time, reading every sound's
// volume as it goes. It is not the engine's code and must not follow it:
// the mixer's tests hold the engine's mixer to its output bit for bit, and
// the audio benchmark measures against it. Its streams are the engine's own
// SoundStream, asked for one sample at a time (nextSample), so that the
// comparison covers how the mixer takes samples from a stream, not a copy
// of the stream.

struct ReferenceChannel {
  Tesk::Sound* sound = nullptr;
  float position = 0, pitch = 1;
};

struct ReferenceMixer {
  ReferenceChannel sounds[Tesk::Mixer::CHANNEL_COUNT];
  Tesk::SoundStream* streams[Tesk::Mixer::CHANNEL_COUNT] = {};

  // The first free channel takes the sound; with none free it is not played.
  void play(Tesk::Sound* sound, float pitch);
  // A stream already playing starts over in the first free stream channel.
  void play(Tesk::SoundStream* stream);
  // The next sample: left when right is false.
  float mixOne(bool right);
  // Appends the next `samples` samples to out.
  void mix(int samples, std::vector<float>& out);
};
