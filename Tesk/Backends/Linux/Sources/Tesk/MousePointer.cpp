// Pointer warps and queries, each through a short-lived connection.
#include <Tesk/Input.h>
#include <Tesk/System.h>
#include <X11/Xlib.h>

namespace Tesk {

void Mouse::setPosition(int window, int x, int y) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  // With None as source window the pointer moves from wherever it is; x and y count from the
  // target window's top-left corner.
  XWarpPointer(d, None, (Window)System::windowHandle(window), 0, 0, 0, 0, x, y);
  XFlush(d);
  XCloseDisplay(d);
}

void Mouse::getPosition(int window, int& x, int& y) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  Window root, child;
  int rootX, rootY, winX, winY;
  unsigned int mask;
  // False means the pointer is on another screen; x and y then keep the caller's values.
  if (XQueryPointer(d, (Window)System::windowHandle(window), &root, &child, &rootX, &rootY, &winX, &winY,
                    &mask)) {
    x = winX;
    y = winY;
  }
  XCloseDisplay(d);
}

}  // namespace Tesk
