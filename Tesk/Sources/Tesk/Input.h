#pragma once

namespace Tesk {

enum KeyCode {
  KeySpace = 32,
  KeyPlus = 43,   // also the keypad's +
  KeyMinus = 45,  // also the keypad's -
  KeyEqual = 61,
  Key0 = 48, Key1, Key2, Key3, Key4, Key5, Key6, Key7, Key8, Key9,
  KeyA = 65, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  KeyTab = 257,
  KeyBackspace = 259,
  KeyReturn = 261,
  KeyDelete = 263,
  KeyHome = 268,
  KeyLeft = 274,
  KeyUp = 275,
  KeyRight = 276,
  KeyDown = 277,
  KeyShift = 288,
  KeyControl = 289,
  KeyAlt = 291,
  KeyF1 = 300,
  KeyF11 = 310,
  KeyF12 = 311,
};

// Keyboard input: the application assigns the callbacks directly.
class Keyboard {
 public:
  static Keyboard* the();
  void (*keyDown)(int key, int character) = nullptr;
  void (*keyUp)(int key, int character) = nullptr;
  // The same callbacks handed `user` first, so that what they act on need
  // not be global; called after the plain ones when both are set.
  void* user = nullptr;
  void (*keyDownFor)(void* user, int key, int character) = nullptr;
  void (*keyUpFor)(void* user, int key, int character) = nullptr;
  void keyPressed(int key, int character);
  void keyReleased(int key, int character);
};

// Mouse input. Positions are window-relative pixels from the top-left corner;
// button 0 is the left, 1 the right button; a scroll delta is -1 (up) or +1 (down).
class Mouse {
 public:
  static Mouse* the();
  void (*move)(int window, int x, int y, int dx, int dy) = nullptr;
  void (*press)(int window, int button, int x, int y) = nullptr;
  void (*release)(int window, int button, int x, int y) = nullptr;
  void (*scroll)(int window, int delta) = nullptr;
  // The same callbacks handed `user` first, so that what they act on need
  // not be global; called after the plain ones when both are set.
  void* user = nullptr;
  void (*moveFor)(void* user, int window, int x, int y, int dx, int dy) = nullptr;
  void (*pressFor)(void* user, int window, int button, int x, int y) = nullptr;
  void (*releaseFor)(void* user, int window, int button, int x, int y) = nullptr;
  void (*scrollFor)(void* user, int window, int delta) = nullptr;

  int lastX = 0, lastY = 0;
  int savedX = 0, savedY = 0;
  int centerX = 0, centerY = 0;
  bool locked = false;
  bool moved = false;

  void _moved(int window, int x, int y);
  void _pressed(int window, int button, int x, int y);
  void _released(int window, int button, int x, int y);
  void _scrolled(int window, int delta);

  void lock(int window);
  void unlock(int window);
  bool isLocked() const { return locked; }
  bool canLock() const { return true; }
  void windowActivated(int window, bool active);
  void setPosition(int window, int x, int y);
  void getPosition(int window, int& x, int& y);

 private:
  void confine(int window);
};

}  // namespace Tesk
