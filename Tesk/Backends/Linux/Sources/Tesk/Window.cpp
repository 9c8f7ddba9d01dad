// X11 windows with GLX rendering contexts, and the table that holds them.
#include <Tesk/Display.h>
#include <Tesk/Log.h>
#include <Tesk/ScratchContext.h>
#include <Tesk/System.h>
#include <epoxy/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "X11.h"

namespace Tesk {

namespace {
struct WindowData {
  int x, y;
  int width, height;
  Window window;
  GLXContext context;
  bool fullscreen;
  int restoreX, restoreY, restoreWidth, restoreHeight;  // the window before it went full screen
  // Made full screen from the start: a window manager has never seen the
  // window's own size, and would bring it back at the display's.
  bool neverWindowed;
  // Shown once, then hidden: iconified. Before its first map a window counts
  // as shown, since nothing has hidden it yet.
  bool everMapped = false;
  bool mapped = false;
  // The pointer over the window, and the keyboard's focus on it; both count
  // as true until an event says otherwise.
  bool pointerInside = true;
  bool focused = true;
};

WindowData* windows[System::MAX_WINDOWS] = {};
int lastWindow = -1;
int current = -1;
::Display* connection = nullptr;
Atom deleteWindowAtom = None;
GLXContext scratchContext = nullptr;

WindowData* windowData(int id) {
  return id >= 0 && id <= lastWindow ? windows[id] : nullptr;
}

// The window whose context the scratch context stands in for: the current
// one, or window 0 between frames, when none is marked current although its
// context still is.
WindowData* scratchWindow() { return windowData(current >= 0 ? current : 0); }

// What docks, task switchers and pagers read to tell the window apart: the
// class its desktop entry names, the process that owns it (with the machine
// it runs on, without which the id means nothing), the title in UTF-8 and
// the icon.
void setIdentity(Window window, const char* title, const WindowOptions& options) {
  if (options.className) {
    std::string instance = options.instanceName ? options.instanceName : options.className;
    std::string name = options.className;
    XClassHint hint;
    hint.res_name = &instance[0];
    hint.res_class = &name[0];
    XSetClassHint(connection, window, &hint);
  }

  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hostList[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(hostList, 1, &machine)) {
      XSetWMClientMachine(connection, window, &machine);
      XFree(machine.value);
    }
  }
  long pid = (long)getpid();
  XChangeProperty(connection, window, XInternAtom(connection, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (unsigned char*)&pid, 1);

  if (!title) title = "";
  Atom utf8 = XInternAtom(connection, "UTF8_STRING", False);
  for (const char* property : {"_NET_WM_NAME", "_NET_WM_ICON_NAME"})
    XChangeProperty(connection, window, XInternAtom(connection, property, False), utf8, 8, PropModeReplace,
                    (const unsigned char*)title, (int)std::strlen(title));

  // _NET_WM_ICON: width, height and the ARGB pixels of each picture in turn.
  // Xlib passes 32-bit properties as longs.
  std::vector<long> icon;
  for (int i = 0; i < options.iconCount; ++i) {
    const WindowIcon& picture = options.icons[i];
    if (picture.width <= 0 || picture.height <= 0 || !picture.pixels) continue;
    icon.push_back(picture.width);
    icon.push_back(picture.height);
    for (int p = 0; p < picture.width * picture.height; ++p) icon.push_back((long)picture.pixels[p]);
  }
  if (!icon.empty())
    XChangeProperty(connection, window, XInternAtom(connection, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, (unsigned char*)icon.data(), (int)icon.size());
}
}  // namespace

::Display* xDisplay() { return connection; }

// The atom of the window manager's close request, for the event pump.
Atom xDeleteWindowAtom() { return deleteWindowAtom; }

int System::createWindowOnDisplay(const char* title, int x, int y, int width, int height, int mode,
                                  int targetDisplay, int depthBufferBits, int stencilBufferBits) {
  WindowOptions options;
  options.x = x;
  options.y = y;
  options.width = width;
  options.height = height;
  options.mode = mode;
  options.targetDisplay = targetDisplay;
  options.depthBufferBits = depthBufferBits;
  options.stencilBufferBits = stencilBufferBits;
  return createWindowOnDisplay(title, options);
}

int System::createWindowOnDisplay(const char* title, const WindowOptions& options) {
  int x = options.x, y = options.y, width = options.width, height = options.height;
  const int mode = options.mode, targetDisplay = options.targetDisplay;
  const int depthBufferBits = options.depthBufferBits, stencilBufferBits = options.stencilBufferBits;
  int id = lastWindow + 1;
  if (id >= MAX_WINDOWS) {
    log(Warning, "Could not create window: at most %i windows are supported", MAX_WINDOWS);
    return -1;
  }
  if (!connection) {
    connection = XOpenDisplay(nullptr);
    if (!connection) cannotOpenDisplay("could not open display");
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
  // A full-screen window is made the display's size from the start, so that
  // its size is right even where no window manager is there to change it.
  if (options.fullscreen) {
    width = dw;
    height = dh;
    x = 0;
    y = 0;
  }

  Window root = RootWindow(connection, visual->screen);
  Colormap colormap = XCreateColormap(connection, root, visual->visual, AllocNone);
  XSetWindowAttributes swa = {};
  swa.border_pixel = 0;
  swa.colormap = colormap;
  swa.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;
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

  setIdentity(window, title, options);
  if (options.minWidth > 0 || options.minHeight > 0) {
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
      hints->flags = PMinSize;
      hints->min_width = options.minWidth;
      hints->min_height = options.minHeight;
      XSetWMNormalHints(connection, window, hints);
      XFree(hints);
    }
  }
  if (options.fullscreen) {
    // Set before mapping, the state tells an EWMH window manager to show the
    // window over the whole display, without decorations.
    Atom fullscreen = XInternAtom(connection, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(connection, window, XInternAtom(connection, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, (unsigned char*)&fullscreen, 1);
  }

  glXMakeCurrent(connection, window, context);

  int px = x < 0 ? dx + (dw - width) / 2 : dx + x;
  int py = y < 0 ? dy + (dh - height) / 2 : dy + y;

  XMapWindow(connection, window);
  XMoveWindow(connection, window, px, py);
  XFree(visual);

  WindowData* data = new WindowData{px, py, width, height, window, context, options.fullscreen,
                                    dx + (dw - options.width) / 2, dy + (dh - options.height) / 2,
                                    options.width, options.height, options.fullscreen};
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

bool beginScratchContext() {
  WindowData* w = scratchWindow();
  if (w == nullptr || connection == nullptr || scratchContext != nullptr) return false;
  // The same visual as the window's, which the context must match to be
  // made current on it.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(connection, w->window, &attributes)) return false;
  XVisualInfo wanted = {};
  wanted.visualid = XVisualIDFromVisual(attributes.visual);
  int found = 0;
  XVisualInfo* visual = XGetVisualInfo(connection, VisualIDMask, &wanted, &found);
  if (visual == nullptr) return false;
  scratchContext = glXCreateContext(connection, visual, nullptr, True);
  XFree(visual);
  if (scratchContext == nullptr) return false;
  if (!glXMakeCurrent(connection, w->window, scratchContext)) {
    glXMakeCurrent(connection, w->window, w->context);
    glXDestroyContext(connection, scratchContext);
    scratchContext = nullptr;
    return false;
  }
  return true;
}

void endScratchContext() {
  if (scratchContext == nullptr) return;
  WindowData* w = scratchWindow();
  glXMakeCurrent(connection, w->window, w->context);
  glXDestroyContext(connection, scratchContext);
  scratchContext = nullptr;
  // The compiler's memory was freed into the C library's heap; without a
  // trim most of it would stay with the process.
  malloc_trim(0);
}

void System::swapBuffers(int id) {
  WindowData* w = windowData(id);
  if (w) glXSwapBuffers(connection, w->window);
}

void windowResized(unsigned long window, int width, int height) {
  for (int i = 0; i <= lastWindow; ++i) {
    if (windows[i] && windows[i]->window == window) {
      windows[i]->width = width;
      windows[i]->height = height;
    }
  }
}

void windowMapped(unsigned long window, bool mapped) {
  int id = System::windowIndexOf(window);
  if (id < 0) return;
  windows[id]->mapped = mapped;
  if (mapped) windows[id]->everMapped = true;
}

void windowPointerInside(unsigned long window, bool inside) {
  int id = System::windowIndexOf(window);
  if (id >= 0) windows[id]->pointerInside = inside;
}

void windowFocused(unsigned long window, bool focused) {
  int id = System::windowIndexOf(window);
  if (id >= 0) windows[id]->focused = focused;
}

bool System::isIconified(int id) {
  WindowData* w = windowData(id);
  return w && w->everMapped && !w->mapped;
}

bool System::pointerInWindow(int id) {
  WindowData* w = windowData(id);
  return w && w->pointerInside && w->focused;
}

void System::waitForEvents(double seconds) {
  if (!connection || XPending(connection) > 0) return;
  pollfd fd = {ConnectionNumber(connection), POLLIN, 0};
  poll(&fd, 1, seconds > 0 ? (int)(seconds * 1000) : 0);
}

bool System::isFullscreen(int id) {
  WindowData* w = windowData(id);
  return w && w->fullscreen;
}

void System::setFullscreen(int id, bool on) {
  WindowData* w = windowData(id);
  if (!w || w->fullscreen == on) return;
  w->fullscreen = on;
  ::Window root = DefaultRootWindow(connection);
  // Whether an EWMH window manager runs: it names its check window on the root.
  Atom check = XInternAtom(connection, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long items = 0, after;
  unsigned char* data = nullptr;
  const bool managed = XGetWindowProperty(connection, root, check, 0, 1, False, XA_WINDOW, &type, &format, &items,
                                          &after, &data) == Success &&
                       items == 1;
  if (data) XFree(data);
  if (managed) {
    // Asked of the window manager, as a pager or a panel would ask it.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w->window;
    event.xclient.message_type = XInternAtom(connection, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = (long)XInternAtom(connection, "_NET_WM_STATE_FULLSCREEN", False);
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(connection, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Out of full screen for the first time: the size asked for at the start,
    // after the state's change (the window manager takes them in order).
    if (!on && w->neverWindowed) XMoveResizeWindow(connection, w->window, w->restoreX, w->restoreY, w->restoreWidth, w->restoreHeight);
    if (!on) w->neverWindowed = false;
  } else if (on) {
    // No window manager: the window covers its display itself.
    DisplayInfo* display = primaryDisplay();
    w->restoreX = w->x;
    w->restoreY = w->y;
    w->restoreWidth = w->width;
    w->restoreHeight = w->height;
    const int dx = display ? display->x : 0, dy = display ? display->y : 0;
    const int dw = display ? display->width : DisplayWidth(connection, DefaultScreen(connection));
    const int dh = display ? display->height : DisplayHeight(connection, DefaultScreen(connection));
    XMoveResizeWindow(connection, w->window, dx, dy, dw, dh);
  } else {
    XMoveResizeWindow(connection, w->window, w->restoreX, w->restoreY, w->restoreWidth, w->restoreHeight);
  }
  XFlush(connection);
}

bool System::setSwapInterval(int id, int interval) {
  WindowData* w = windowData(id);
  if (!w) return false;
  const int screen = DefaultScreen(connection);
  if (epoxy_has_glx_extension(connection, screen, "GLX_EXT_swap_control")) {
    glXSwapIntervalEXT(connection, w->window, interval);
    return true;
  }
  if (epoxy_has_glx_extension(connection, screen, "GLX_MESA_swap_control"))
    return glXSwapIntervalMESA((unsigned int)interval) == 0;
  // The SGI extension knows no interval 0.
  if (interval > 0 && epoxy_has_glx_extension(connection, screen, "GLX_SGI_swap_control"))
    return glXSwapIntervalSGI(interval) == 0;
  return false;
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
