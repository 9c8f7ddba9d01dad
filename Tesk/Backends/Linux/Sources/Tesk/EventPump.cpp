// The X event pump: drains the queue between frames and turns key, button and
// motion events into the engine's input callbacks.
#include <Tesk/Input.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "X11.h"

namespace Tesk {

Atom xDeleteWindowAtom();

namespace {
struct KeyMapping {
  KeySym symbol;
  int key;
};

const KeyMapping specialKeys[] = {
    {XK_space, KeySpace},      {XK_BackSpace, KeyBackspace}, {XK_Tab, KeyTab},         {XK_Return, KeyReturn},
    {XK_Delete, KeyDelete},    {XK_Left, KeyLeft},           {XK_Up, KeyUp},           {XK_Right, KeyRight},
    {XK_Down, KeyDown},        {XK_Shift_L, KeyShift},       {XK_Shift_R, KeyShift},   {XK_Control_L, KeyControl},
    {XK_Control_R, KeyControl}, {XK_Alt_L, KeyAlt},          {XK_Alt_R, KeyAlt},      {XK_F12, KeyF12},
    {XK_Home, KeyHome},        {XK_KP_Home, KeyHome},        {XK_KP_Enter, KeyReturn}, {XK_F1, KeyF1},
    {XK_F11, KeyF11},          {XK_minus, KeyMinus},         {XK_KP_Subtract, KeyMinus}, {XK_plus, KeyPlus},
    {XK_KP_Add, KeyPlus},      {XK_equal, KeyEqual},
};

// Maps a key symbol to the engine's key code and character; false when the
// key is not one the engine reports.
bool translateKey(KeySym symbol, int& key, int& character) {
  if (symbol >= XK_0 && symbol <= XK_9) {
    key = character = (int)(symbol - XK_0) + '0';
    return true;
  }
  if (symbol >= XK_a && symbol <= XK_z) {
    key = (int)(symbol - XK_a) + 'A';
    character = (int)(symbol - XK_a) + 'a';
    return true;
  }
  for (const KeyMapping& m : specialKeys) {
    if (m.symbol == symbol) {
      key = m.key;
      // Keys that stand for a printable character report it; the others a space.
      character = m.symbol == XK_minus || m.symbol == XK_KP_Subtract ? '-'
                  : m.symbol == XK_plus || m.symbol == XK_KP_Add     ? '+'
                  : m.symbol == XK_equal                             ? '='
                                                                     : 32;
      return true;
    }
  }
  return false;
}

void handleKey(XKeyEvent& event, bool press) {
  char buffer[1];
  KeySym symbol = NoSymbol;
  XLookupString(&event, buffer, 1, &symbol, nullptr);
  if (symbol == XK_Escape) {
    if (press) System::stop();
    return;
  }
  int key, character;
  if (!translateKey(symbol, key, character)) return;
  if (press)
    Keyboard::the()->keyPressed(key, character);
  else
    Keyboard::the()->keyReleased(key, character);
}

void handleButton(XButtonEvent& event, bool press) {
  int window = System::windowIndexOf(event.window);
  Mouse* mouse = Mouse::the();
  switch (event.button) {
    case Button1:
    case Button3: {
      int button = event.button == Button1 ? 0 : 1;
      if (press)
        mouse->_pressed(window, button, event.x, event.y);
      else
        mouse->_released(window, button, event.x, event.y);
      break;
    }
    case Button4:
      if (!press) mouse->_scrolled(window, -1);
      break;
    case Button5:
      if (!press) mouse->_scrolled(window, 1);
      break;
    default:
      break;
  }
}
}  // namespace

bool System::handleMessages() {
  ::Display* display = xDisplay();
  if (!display) return true;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case KeyPress:
        handleKey(event.xkey, true);
        break;
      case KeyRelease:
        handleKey(event.xkey, false);
        break;
      case ButtonPress:
        handleButton(event.xbutton, true);
        break;
      case ButtonRelease:
        handleButton(event.xbutton, false);
        break;
      case MotionNotify:
        Mouse::the()->_moved(windowIndexOf(event.xmotion.window), event.xmotion.x, event.xmotion.y);
        break;
      case ConfigureNotify:
        glViewport(0, 0, event.xconfigure.width, event.xconfigure.height);
        windowResized(event.xconfigure.window, event.xconfigure.width, event.xconfigure.height);
        break;
      case MapNotify:
        windowMapped(event.xmap.window, true);
        break;
      case UnmapNotify:
        windowMapped(event.xunmap.window, false);
        break;
      case EnterNotify:
      case LeaveNotify:
        // Grabs and their ends come as crossings too; only the pointer's own
        // crossings of the window's edge count.
        if (event.xcrossing.mode == NotifyNormal)
          windowPointerInside(event.xcrossing.window, event.type == EnterNotify);
        break;
      case FocusIn:
      case FocusOut:
        // A keyboard grab (a window manager's key binding) moves no focus.
        if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
          windowFocused(event.xfocus.window, event.type == FocusIn);
        break;
      case ClientMessage:
        // The window manager asks to close the window: end the loop as Escape does.
        if ((Atom)event.xclient.data.l[0] == xDeleteWindowAtom()) stop();
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace Tesk
