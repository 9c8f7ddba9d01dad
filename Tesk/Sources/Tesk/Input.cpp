/*
 * Passes keyboard and mouse events to callbacks through one shared Keyboard and one shared Mouse.
 * Each event goes to the plain callback first, then to the one that also takes user, if they are
 * set. The mouse derives relative movement from absolute positions: from the window's centre while
 * locked, otherwise from the last position.
 */
#include "Input.h"

#include "System.h"

namespace Tesk {

Keyboard* Keyboard::the() {
  static Keyboard keyboard;
  return &keyboard;
}

void Keyboard::keyPressed(int key, int character) {
  if (keyDown) keyDown(key, character);
  if (keyDownFor) keyDownFor(user, key, character);
}

void Keyboard::keyReleased(int key, int character) {
  if (keyUp) keyUp(key, character);
  if (keyUpFor) keyUpFor(user, key, character);
}

Mouse* Mouse::the() {
  static Mouse mouse;
  return &mouse;
}

void Mouse::_moved(int window, int x, int y) {
  if (locked) {
    int dx = x - centerX, dy = y - centerY;
    // The pointer rests on the centre after being put back, so an event there carries no movement
    // and must not reposition it again.
    if (dx == 0 && dy == 0) {
      moved = true;
      lastX = x;
      lastY = y;
      return;
    }
    setPosition(window, centerX, centerY);
    moved = true;
    lastX = centerX;
    lastY = centerY;
    // With the centre at 400, 300, an event at 410, 295 reports the centre and a movement of 10,
    // -5.
    if (move) move(window, centerX, centerY, dx, dy);
    if (moveFor) moveFor(user, window, centerX, centerY, dx, dy);
    return;
  }
  if (!moved) {
    moved = true;
    lastX = x;
    lastY = y;
    return;
  }
  int dx = x - lastX, dy = y - lastY;
  lastX = x;
  lastY = y;
  if (dx == 0 && dy == 0) return;
  if (move) move(window, x, y, dx, dy);
  if (moveFor) moveFor(user, window, x, y, dx, dy);
}

void Mouse::_pressed(int window, int button, int x, int y) {
  if (press) press(window, button, x, y);
  if (pressFor) pressFor(user, window, button, x, y);
}

void Mouse::_released(int window, int button, int x, int y) {
  if (release) release(window, button, x, y);
  if (releaseFor) releaseFor(user, window, button, x, y);
}

void Mouse::_scrolled(int window, int delta) {
  if (scroll) scroll(window, delta);
  if (scrollFor) scrollFor(user, window, delta);
}

void Mouse::lock(int window) {
  locked = true;
  confine(window);
  // Saved after confine, so that unlock returns to a clamped position.
  getPosition(window, savedX, savedY);
  centerX = System::windowWidth(window) / 2;
  centerY = System::windowHeight(window) / 2;
  setPosition(window, centerX, centerY);
}

void Mouse::unlock(int window) {
  // Cleared before the pointer jumps back, so the next unlocked event only sets the reference
  // position.
  moved = false;
  locked = false;
  setPosition(window, savedX, savedY);
}

void Mouse::windowActivated(int window, bool active) {
  if (locked && active) confine(window);
}

void Mouse::confine(int window) {
  int x = 0, y = 0;
  getPosition(window, x, y);
  int w = System::windowWidth(window), h = System::windowHeight(window);
  x = x < 0 ? 0 : (x > w ? w : x);
  y = y < 0 ? 0 : (y > h ? h : y);
  setPosition(window, x, y);
}

}  // namespace Tesk
