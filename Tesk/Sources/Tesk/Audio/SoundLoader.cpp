/*
 * Loads a sound on a thread that writes its result through a pointer to the SoundLoad, which must
 * therefore stay in place until finishLoading returns.
 */
#include <Tesk/Audio/SoundLoader.h>
#include <Tesk/Log.h>
#include <Tesk/Threads.h>

namespace Tesk {

namespace {

void loadOnThread(void* param) {
  SoundLoad* load = (SoundLoad*)param;
  load->loaded = load->sound->load(load->filename, load->problem);
}

}  // namespace

void startLoading(SoundLoad& load, const char* filename) {
  load.filename = filename;
  load.sound = new Sound();
  load.loaded = false;
  load.problem[0] = 0;
  // Comes last because the thread may read filename and sound at once.
  load.thread = createThread(loadOnThread, &load);
}

Sound* finishLoading(SoundLoad& load) {
  if (load.thread) {
    waitAndDestroy(load.thread);
    load.thread = nullptr;
  } else {
    loadOnThread(&load);
  }
  if (!load.loaded) error("%s", load.problem);
  return load.sound;
}

}  // namespace Tesk
