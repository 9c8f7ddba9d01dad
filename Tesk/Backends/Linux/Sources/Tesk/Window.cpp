// X11 windows with GLX rendering contexts, and the table that holds them.
#include <Tesk/Display.h>
#include <Tesk/Log.h>
#include <Tesk/System.h>
#include <epoxy/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "X11.h"

namespace Tesk {

namespace {
struct WindowData {
  int x, y;
  int width, height;
  Window window;
  GLXContext context;
};

WindowData* windows[System::MAX_WINDOWS] = {};
int lastWindow = -1;
int current = -1;
::Display* connection = nullptr;
Atom deleteWindowAtom = None;

WindowData* windowData(int id) {
  return id >= 0 && id <= lastWindow ? windows[id] : nullptr;
}
}  // namespace

::Display* xDisplay() { return connection; }

// The atom of the window manager's close request, for the event pump.
Atom xDeleteWindowAtom() { return deleteWindowAtom; }

int System::createWindowOnDisplay(const char* title, int x, int y, int width, int height, int mode,
                                  int targetDisplay, int depthBufferBits, int stencilBufferBits) {
  int id = lastWindow + 1;
  if (id >= MAX_WINDOWS) {
    log(Warning, "Could not create window: at most %i windows are supported", MAX_WINDOWS);
    return -1;
  }
  if (!connection) {
    connection = XOpenDisplay(nullptr);
    if (!connection) startupFailure("could not open display");
    handleXConnectionLoss();
  }
  int errorBase, eventBase;
  if (!glXQueryExtension(connection, &errorBase, &eventBase)) {
    startupFailure("X server has no OpenGL GLX extension");
  }

  int attributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, depthBufferBits, GLX_STENCIL_SIZE, stencilBufferBits,
                      GLX_DOUBLEBUFFER, None};
  XVisualInfo* visual = glXChooseVisual(connection, DefaultScreen(connection), attributes);
  if (!visual) {
    attributes[5] = None;  // drop double buffering and try again
    visual = glXChooseVisual(connection, DefaultScreen(connection), attributes);
  }
  if (!visual) startupFailure("no RGB visual with valid depth/stencil buffer");

  GLXContext share = id > 0 ? windows[0]->context : nullptr;
  GLXContext context = glXCreateContext(connection, visual, share, True);
  if (!context) startupFailure("could not create rendering context");

  Window root = RootWindow(connection, visual->screen);
  Colormap colormap = XCreateColormap(connection, root, visual->visual, AllocNone);
  XSetWindowAttributes swa = {};
  swa.border_pixel = 0;
  swa.colormap = colormap;
  swa.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask;
  Window window = XCreateWindow(connection, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                visual->visual, CWBorderPixel | CWColormap | CWEventMask, &swa);
  XSetStandardProperties(connection, window, title, "main", None, nullptr, 0, nullptr);

  // Ask the window manager to send a close request instead of killing the
  // connection, so that closing the window ends the main loop cleanly.
  deleteWindowAtom = XInternAtom(connection, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(connection, window, &deleteWindowAtom, 1);

  if (mode == 1 || mode == 2) {
    Atom hintsAtom = XInternAtom(connection, "_MOTIF_WM_HINTS", False);
    long hints[5] = {2, 0, 0, 0, 0};  // flags: decorations valid; decorations: none
    XChangeProperty(connection, window, hintsAtom, hintsAtom, 32, PropModeReplace,
                    (unsigned char*)hints, 5);
  }

  glXMakeCurrent(connection, window, context);

  DisplayInfo* display = targetDisplay < 0 ? primaryDisplay() : displayById(targetDisplay);
  // Without a display table (no Xinerama) the whole default screen serves as the display.
  int dx = 0, dy = 0;
  int dw = DisplayWidth(connection, visual->screen), dh = DisplayHeight(connection, visual->screen);
  if (display) {
    dx = display->x;
    dy = display->y;
    dw = display->width;
    dh = display->height;
  }
  int px = x < 0 ? dx + (dw - width) / 2 : dx + x;
  int py = y < 0 ? dy + (dh - height) / 2 : dy + y;

  XMapWindow(connection, window);
  XMoveWindow(connection, window, px, py);
  XFree(visual);

  WindowData* data = new WindowData{px, py, width, height, window, context};
  windows[id] = data;
  if (id != current) makeCurrent(id);
  lastWindow = id;
  return id;
}

int System::windowCount() { return lastWindow + 1; }

int System::windowWidth(int id) {
  WindowData* w = windowData(id);
  return w ? w->width : 0;
}

int System::windowHeight(int id) {
  WindowData* w = windowData(id);
  return w ? w->height : 0;
}

int System::windowX(int id) {
  WindowData* w = windowData(id);
  return w ? w->x : 0;
}

int System::windowY(int id) {
  WindowData* w = windowData(id);
  return w ? w->y : 0;
}

unsigned long System::windowHandle(int id) {
  WindowData* w = windowData(id);
  return w ? w->window : 0;
}

int System::currentContext() { return current; }
void System::setCurrentContext(int id) { current = id; }

void System::makeCurrent(int id) {
  if (current == id) return;
  // windows[id] is filled before this is called for a new window, so look it
  // up directly rather than through the created-window range.
  WindowData* w = id >= 0 && id < MAX_WINDOWS ? windows[id] : nullptr;
  if (!w) return;
  current = id;
  glXMakeCurrent(connection, w->window, w->context);
}

void System::clearCurrent() { current = -1; }

void System::swapBuffers(int id) {
  WindowData* w = windowData(id);
  if (w) glXSwapBuffers(connection, w->window);
}

int System::windowIndexOf(unsigned long window) {
  for (int i = 0; i <= lastWindow; ++i)
    if (windows[i] && windows[i]->window == window) return i;
  return -1;
}

int System::desktopWidth() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  int w = DisplayWidth(d, DefaultScreen(d));
  XCloseDisplay(d);
  return w;
}

int System::desktopHeight() {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  int h = DisplayHeight(d, DefaultScreen(d));
  XCloseDisplay(d);
  return h;
}

}  // namespace Tesk
