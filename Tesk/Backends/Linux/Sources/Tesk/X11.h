#pragma once

#include <X11/Xlib.h>

namespace Tesk {

// The one X connection shared by every window and by the event pump; opened
// by the first window creation, null before.
Display* xDisplay();

// Makes a broken X connection end the process at once with status 1 and one
// line on standard error naming the display. Called wherever the engine
// opens a connection; installing it again does no harm.
void handleXConnectionLoss();

// Ends the start-up with "main: <failure> \"<display>\"", naming the display
// the connection was asked of (DISPLAY), or saying that none was named.
[[noreturn]] void cannotOpenDisplay(const char* failure);

// The event pump reports a window's new size (a configure event): the
// window's width and height follow it.
void windowResized(unsigned long window, int width, int height);
// The event pump reports the window shown (mapped) or hidden (unmapped, as
// when it is iconified).
void windowMapped(unsigned long window, bool mapped);
// The event pump reports the pointer entering or leaving the window, and the
// window gaining or losing the keyboard's focus.
void windowPointerInside(unsigned long window, bool inside);
void windowFocused(unsigned long window, bool focused);

}  // namespace Tesk
