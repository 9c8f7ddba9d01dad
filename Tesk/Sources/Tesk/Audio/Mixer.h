#pragma once

namespace Tesk {

class Sound;
class SoundStream;

// A sound playing in a channel: its position in frames (fractional), the
// frames it advances per output frame, the volume it was started with and
// whether it starts again at its end. A channel without sound is free.
struct SoundChannel {
  Sound* sound;
  float position;
  float pitch;
  float volume;
  bool looping;
};

struct StreamChannel {
  SoundStream* stream;
};

// Mixes the sounds and streams that are playing into the sample ring of the
// sound output. Game code plays and stops from the main thread; mix runs on
// the output thread. One mutex guards all channels. Channels do not own what
// they play: the caller keeps it alive while it plays.
namespace Mixer {

const int CHANNEL_COUNT = 16;
// Output frames mixed under one turn of the lock: a play from the main
// thread waits at most for one block (about 6 ms of sound at 44100).
const int BLOCK_FRAMES = 256;

// The channel tables, readable for inspection; change them only through the
// operations below.
extern SoundChannel soundChannels[CHANNEL_COUNT];
extern StreamChannel streamChannels[CHANNEL_COUNT];

// Frees all channels, creates the mutex and installs mix as the sample
// producer of the sound output. Call before SoundOutput::start.
void init();
// The first free sound channel plays the sound from its start at pitch
// (1: one sound frame per output frame; 0.5 an octave lower), at the
// sound's volume of this moment. Nothing happens when all channels are busy.
// A sound played once stops 12 frames before its end; a looping one plays
// every frame and goes on with its first, until it is stopped.
void play(Sound* sound, float pitch = 1.0f, bool looping = false);
// Frees the first channel playing the sound.
void stop(Sound* sound);
// Frees every channel playing the sound: after it the sound may be deleted,
// however often it was playing at once.
void stopAll(Sound* sound);
// Moves a stream that is playing to the first free stream channel, or
// starts it there; its decoder is not reset.
void play(SoundStream* stream);
void stop(SoundStream* stream);
// Appends samples (an even number: left, right, ...) to the output ring.
void mix(int samples);
// Muted, the mixer goes on mixing every channel but hands out silence, so
// that what plays keeps its place and is heard from there once unmuted.
void setMuted(bool on);
bool isMuted();

// The ways mix adds a sound played once. Normally it takes the widest the
// processor has and leaves what that cannot do to the narrower ones, down
// to one frame at a time; every way gives the same floats.
enum class MixPath {
  Widest,         // the normal choice
  OneFrame,       // one frame at a time only
  FourFrames,     // four frames at a time, the rest one at a time
  EightFrames,    // eight at a time with AVX2, the rest one at a time
  SixteenFrames,  // sixteen at a time with AVX-512, the rest one at a time
};
// For tests only, to hold each way to the same output on its own: makes mix
// use the given way from now on. False, changing nothing, when the
// processor cannot run it.
bool forceMixPath(MixPath path);

}  // namespace Mixer
}  // namespace Tesk
