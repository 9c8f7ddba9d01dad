#pragma once

#include <X11/Xlib.h>

namespace Tesk {

// The one X connection shared by every window and by the event pump; opened
// by the first window creation, null before.
Display* xDisplay();

}  // namespace Tesk
