// What happens when the connection to the X server breaks: the session
// ended, the server was killed, a remote display dropped.
#include <stdio.h>
#include <unistd.h>

#include <Tesk/Log.h>
#include <Tesk/System.h>

#include "X11.h"

namespace Tesk {

namespace {
// Xlib calls this on the thread that found the connection broken and ends
// the process itself when it returns. Its own handler ends it with exit,
// which runs the exit handlers and static destructors while the sound
// thread and the loaders are still at work; here the process ends at once
// with one line that names the display, once the application has kept
// what it keeps at its end (System::setConnectionLostCallback).
int connectionBroken(::Display* display) {
  System::connectionLost();
  fprintf(stderr, "X connection to %s broken: the X server is gone\n", DisplayString(display));
  fflush(stdout);
  fflush(stderr);
  _exit(1);
}
}  // namespace

void handleXConnectionLoss() { XSetIOErrorHandler(connectionBroken); }

void cannotOpenDisplay(const char* failure) {
  // Xlib's own choice: DISPLAY, or nothing when it is unset or empty.
  const char* name = XDisplayName(nullptr);
  char message[512];
  if (name == nullptr || *name == '\0')
    snprintf(message, sizeof message, "%s (DISPLAY is not set)", failure);
  else
    snprintf(message, sizeof message, "%s \"%s\"", failure, name);
  startupFailure(message);
}

}  // namespace Tesk
