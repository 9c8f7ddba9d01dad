/*
 * Keeps the application's process-wide state in file-local variables and drives its main loop.
 * Setup prepares the displays, seeds the random generator and creates a window with its graphics;
 * start then alternates the registered frame callback with message handling until stop clears the
 * shared running flag. The remaining callbacks sit in slots that are called only when the matching
 * event method is invoked. Nothing here locks this state.
 */
#include "System.h"

#include <cstdio>
#include <cstring>

#include "Display.h"
#include "Graphics.h"
#include "Random.h"

namespace Tesk {

namespace {
const char* appName = "TeskApplication";
Callback frameCallback = nullptr;
void (*userFrameCallback)(void*) = nullptr;
void* frameUser = nullptr;
bool running = false;
void (*connectionLostCallback)(void*) = nullptr;
void* connectionLostUser = nullptr;
bool setupFlagValue = true;
char savePathBuffer[2000];
bool savePathBuilt = false;

// ExtraCount must stay last: it sizes the callback table, which the other values index.
enum ExtraCallback { Foreground, Background, Pause, Resume, Shutdown, LowMemory, ExtraCount };
Callback extraCallbacks[ExtraCount] = {};

void invoke(ExtraCallback which) {
  if (extraCallbacks[which]) extraCallbacks[which]();
}
}  // namespace

// Keeps the pointer, not a copy, so the text must outlive its use in window titles and the save
// path.
void System::setName(const char* name) { appName = name; }
const char* System::name() { return appName; }

int System::createWindow(WindowOptions options) {
  char title[1024];
  // A null name or title counts as empty, and a joined title over 1023 bytes is cut.
  snprintf(title, sizeof(title), "%s%s", appName ? appName : "", options.title ? options.title : "");
  int id = createWindowOnDisplay(title, options);
  // A negative id means no window was made, so it goes back to the caller before graphics are
  // initialised for it.
  if (id < 0) return id;
  Graphics::init(id, options.depthBufferBits, options.stencilBufferBits);
  return id;
}

int System::setup(int width, int height, int samples, int mode, const char* title, bool flag) {
  (void)samples;  // multisampling is not offered on this platform
  initDisplays();
  // The remainder keeps the seed within 0..2147483646, so the cast to int cannot overflow.
  Random::init((int)(timestamp() % 2147483647ULL));
  setupFlagValue = flag;
  setName(title);
  WindowOptions options;
  options.title = "";
  options.width = width;
  options.height = height;
  options.mode = mode;
  options.x = -1;
  options.y = -1;
  options.targetDisplay = -1;
  options.depthBufferBits = 16;
  options.stencilBufferBits = 8;
  return createWindow(options);
}

bool System::setupFlag() { return setupFlagValue; }
void System::setSetupFlag(bool flag) { setupFlagValue = flag; }

// Each overload clears the other's callback, so the latest registration replaces the earlier one
// whichever form it had.
void System::setCallback(Callback callback) {
  frameCallback = callback;
  userFrameCallback = nullptr;
  frameUser = nullptr;
}

void System::setCallback(void (*callback)(void* user), void* user) {
  frameCallback = nullptr;
  userFrameCallback = callback;
  frameUser = user;
}

void System::start() {
  running = true;
  // The flag is tested after the pass: at least one frame runs, and a stop from a callback still
  // lets that pass handle its messages. A stop before start has no effect.
  do {
    if (frameCallback) frameCallback();
    if (userFrameCallback) userFrameCallback(frameUser);
    handleMessages();
  } while (running);
}

void System::stop() { running = false; }

// The registration serves one loss only; it must be set again to be called for another.
void System::setConnectionLostCallback(void (*callback)(void* user), void* user) {
  connectionLostCallback = callback;
  connectionLostUser = user;
}

void System::connectionLost() {
  // Taken before the call: a callback that reaches the window system after
  // all finds it lost again, and the process ends without it.
  void (*callback)(void*) = connectionLostCallback;
  connectionLostCallback = nullptr;
  if (callback) callback(connectionLostUser);
}
bool System::isRunning() { return running; }

double System::frequency() { return 1000000.0; }
// Ticks divided by ticks per second: 2500000 gives 2.5.
double System::time() { return (double)timestamp() / frequency(); }

const char* System::savePath() {
  // Built once from the name at the first call; a later setName leaves the path unchanged.
  if (!savePathBuilt) {
    // A prefix for file names, not a directory that is created.
    snprintf(savePathBuffer, sizeof(savePathBuffer), "\xC4\xB6~/.%s/", appName ? appName : "");
    savePathBuilt = true;
  }
  return savePathBuffer;
}

const char* System::systemId() { return "Linux"; }

const char* const* System::videoFormats() {
  // The null entry ends the list, so callers need no count.
  static const char* const formats[] = {"ogv", nullptr};
  return formats;
}

void System::setForegroundCallback(Callback c) { extraCallbacks[Foreground] = c; }
void System::setBackgroundCallback(Callback c) { extraCallbacks[Background] = c; }
void System::setPauseCallback(Callback c) { extraCallbacks[Pause] = c; }
void System::setResumeCallback(Callback c) { extraCallbacks[Resume] = c; }
void System::setShutdownCallback(Callback c) { extraCallbacks[Shutdown] = c; }
void System::setLowMemoryCallback(Callback c) { extraCallbacks[LowMemory] = c; }
void System::foreground() { invoke(Foreground); }
void System::background() { invoke(Background); }
void System::pause() { invoke(Pause); }
void System::resume() { invoke(Resume); }
void System::shutdown() { invoke(Shutdown); }
void System::lowMemory() { invoke(LowMemory); }

}  // namespace Tesk
