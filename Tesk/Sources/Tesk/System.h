#pragma once

#include <cstdint>

namespace Tesk {

// One picture of a window's icon: width x height pixels, 0xAARRGGBB with
// straight (not premultiplied) alpha, rows from the top.
struct WindowIcon {
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels = nullptr;
};

struct WindowOptions {
  const char* title = nullptr;   // appended to the application name
  int32_t width = 1024;
  int32_t height = 768;
  // The smallest size the window manager lets the player make the window;
  // 0: no limit.
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  int32_t x = -1;                // negative: centred on the display
  int32_t y = -1;                // negative: centred on the display
  int32_t targetDisplay = -1;    // negative: the primary display
  int32_t mode = 0;              // 0 decorated; 1 and 2 without decorations
  int32_t depthBufferBits = 16;
  int32_t stencilBufferBits = 8;
  // Asks the window manager to show the window over the whole display;
  // the window is then made the display's size, whatever width and height say.
  bool fullscreen = false;
  // What docks, task switchers and launchers know the application by: the
  // class its desktop entry names (X11: WM_CLASS, with instanceName); null: none.
  const char* className = nullptr;
  const char* instanceName = nullptr;
  // The icon, in as many sizes as given (the desktop picks one); none when 0.
  const WindowIcon* icons = nullptr;
  int32_t iconCount = 0;
};

typedef void (*Callback)();

// The process-level facade: application name, windows, the main loop, the clock.
namespace System {

const int MAX_WINDOWS = 10;

void setName(const char* name);
const char* name();

// Builds the title (name followed by options.title), creates the window with
// its GL context and initialises the window's graphics state. Returns the
// window id, or -1 when the table of windows is full.
int createWindow(WindowOptions options);
int setup(int width, int height, int samples, int mode, const char* title, bool flag);
bool setupFlag();
void setSetupFlag(bool flag);

void setCallback(Callback callback);
// The frame callback handed `user`, so that what it acts on need not be
// global; it replaces a plain one, and a plain one replaces it.
void setCallback(void (*callback)(void* user), void* user);
void start();
void stop();
bool isRunning();
bool handleMessages();
// What to do when the connection to the window system is lost (the X
// server gone) and the process is about to end with status 1 and the line
// that names the display: the last moment to keep what the application
// keeps at its end, such as a demo being recorded. Called once, on the
// thread that found the connection lost, `user` handed over; it must not
// call into the window system.
void setConnectionLostCallback(void (*callback)(void* user), void* user);
// The backend's call when it finds the connection lost: the callback, once.
void connectionLost();

uint64_t timestamp();
double frequency();
double time();
// Seconds on a clock that only ever moves forward at a steady rate, from an
// arbitrary start: for measuring how long something took, unlike time(),
// which follows the wall clock and jumps when the system's time is set.
double monotonicTime();

const char* savePath();
const char* systemId();
int desktopWidth();
int desktopHeight();
const char* const* videoFormats();

// Windows and GL contexts (X11 and GLX backend). The options' title is
// replaced by the whole title.
int createWindowOnDisplay(const char* title, int x, int y, int width, int height, int mode,
                          int targetDisplay, int depthBufferBits, int stencilBufferBits);
int createWindowOnDisplay(const char* title, const WindowOptions& options);
int windowCount();
int windowWidth(int id);
int windowHeight(int id);
unsigned long windowHandle(int id);
int windowX(int id);
int windowY(int id);
int currentContext();
void setCurrentContext(int id);
void makeCurrent(int id);
void clearCurrent();
void swapBuffers(int id);
// Full screen: asks the window manager to show the window over its whole
// display without decorations (the EWMH state), or to bring it back; with no
// window manager the window is moved and sized itself. The window's size
// follows when the configure event arrives.
void setFullscreen(int id, bool on);
bool isFullscreen(int id);
// Whether the window is iconified (minimised, or otherwise unmapped by the
// window manager after it was first shown): nothing of it can be seen.
bool isIconified(int id);
// Whether the pointer is over the window and the window has the keyboard's
// focus: false once the pointer has left it through an edge, or the focus
// went to another window, until both come back.
bool pointerInWindow(int id);
// Sleeps until an event comes from the window system or `seconds` pass,
// whichever is first: for a main loop that has nothing to draw.
void waitForEvents(double seconds);
// Asks the driver to present at most one frame per `interval` vertical
// blanks (0: as fast as frames come), through whichever of the EXT, MESA and
// SGI swap-control extensions it offers, for the window's context. Returns
// false when it offers none (the SGI one cannot turn the wait off).
bool setSwapInterval(int id, int interval);
int windowIndexOf(unsigned long window);

// Further application callbacks that nothing on this platform raises; an
// application or a port may register them and raise them through the invokers.
void setForegroundCallback(Callback callback);
void setBackgroundCallback(Callback callback);
void setPauseCallback(Callback callback);
void setResumeCallback(Callback callback);
void setShutdownCallback(Callback callback);
void setLowMemoryCallback(Callback callback);
void foreground();
void background();
void pause();
void resume();
void shutdown();
void lowMemory();

}  // namespace System
}  // namespace Tesk
