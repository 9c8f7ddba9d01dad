#pragma once

#include <Tesk/Audio/Sound.h>

namespace Tesk {

struct Thread;

// A sound file loading on a thread of its own, so that a long piece of music
// is read while the program does other work. What goes wrong is kept for
// finishLoading, which reports it on the caller's thread: the loading thread
// never ends the process and touches nothing but its own sound.
struct SoundLoad {
  const char* filename;  // the caller keeps it until finishLoading
  Sound* sound;
  Thread* thread;
  bool loaded;
  char problem[Sound::PROBLEM_SIZE];
};

// Starts loading the file into a new Sound. When no thread can be started,
// the file is loaded by finishLoading instead.
void startLoading(SoundLoad& load, const char* filename);
// Waits until the file is loaded and returns the sound. A missing or broken
// file ends the program here with the message the Sound constructor gives.
Sound* finishLoading(SoundLoad& load);

}  // namespace Tesk
