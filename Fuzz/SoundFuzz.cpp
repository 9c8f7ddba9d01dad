// Feeds arbitrary bytes to the sound loaders and plays what they make. The
// first byte chooses the loader: 0 the WAV loader, 1 the Ogg Vorbis sound
// loader, 2 an Ogg Vorbis stream (and 3 a looping one); the second byte sets
// the pitch for playing a sound. The rest is the file.
//
// The seeds in Corpus/SoundFuzz are two small WAV files of a generated sine
// (one with an extra chunk), two Ogg Vorbis files encoded from generated
// sines with oggenc -q -1 (stereo 22050 Hz and mono 11025 Hz), and the files
// of Tests/Corpus/Wav and Tests/Corpus/Ogg ("corpus-*", written by
// Tests/Corpus/make-corpus.py), each behind its two selector bytes.
#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Audio/WavFile.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

using namespace Tesk;

namespace {

// Plays the sound through the mixer for up to 2048 output frames, once and
// then in a loop.
void play(Sound& sound, float pitch) {
  for (bool looping : {false, true}) {
    Mixer::play(&sound, pitch, looping);
    for (int i = 0; i < 16 && Mixer::soundChannels[0].sound != nullptr; ++i) {
      SoundOutput::ring.reset();
      Mixer::mix(256);
    }
    Mixer::stop(&sound);
  }
}

}  // namespace

// A file may declare any size for the decoder's tables: an allocation that
// cannot be served returns null, as it does outside the sanitizer, and the
// decoder reports the file as broken.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t length) {
  static bool initialised = false;
  if (!initialised) {
    Mixer::init();
    initialised = true;
  }
  if (length < 2 || length > (1 << 20)) return 0;
  int kind = input[0] % 4;
  // Pitches from -0.5 to 3.5 in steps of 1/64.
  float pitch = input[1] / 64.0f - 0.5f;
  const uint8_t* bytes = input + 2;
  int size = (int)(length - 2);

  if (kind == 0) {
    // A file that is not a WAV file, or whose format cannot be played, ends
    // the program by design; everything else must load.
    SoundBytes in = {bytes, nullptr, (uint64_t)size};
    WavLayout layout;
    char problem[Sound::PROBLEM_SIZE];
    if (!readWavLayout("fuzz.wav", in, problem, layout)) return 0;
    Sound sound;
    sound.loadWav("fuzz.wav", bytes, size);
    play(sound, pitch);
  } else if (kind == 1) {
    Sound sound;
    sound.loadOgg("fuzz.ogg", bytes, size);
    play(sound, pitch);
  } else {
    SoundStream stream(bytes, size, kind == 3);
    for (int i = 0; i < 8192 && !stream.ended(); ++i) stream.nextSample();
    stream.length();
    stream.position();
    stream.reset();
    for (int i = 0; i < 64; ++i) stream.nextSample();
  }
  return 0;
}
