/*
 * Asks Xinerama once for the heads of the X screen and keeps them in a fixed table, which the
 * lookup functions then read. initDisplays has to run before them: until it has stored a head,
 * displayCount gives 0.
 */
#include <Tesk/Display.h>
#include <Tesk/Log.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>

#include "X11.h"

namespace Tesk {

namespace {
DisplayInfo displays[MAX_DISPLAYS];
int lastDisplay = -1;
bool displaysInitialised = false;
::Display* displayConnection = nullptr;
}  // namespace

void initDisplays() {
  if (displaysInitialised) return;
  // Set before the work, so a later call neither opens a second connection nor tries again after
  // Xinerama was found missing or inactive.
  displaysInitialised = true;
  displayConnection = XOpenDisplay(nullptr);
  if (!displayConnection) cannotOpenDisplay("Could not open display");
  handleXConnectionLoss();
  int eventBase, errorBase;
  if (!XineramaQueryExtension(displayConnection, &eventBase, &errorBase)) {
    log(Warning, "Xinerama extension is not installed");
    return;
  }
  if (!XineramaIsActive(displayConnection)) {
    log(Warning, "Xinerama is not active");
    return;
  }
  int count = 0;
  XineramaScreenInfo* screens = XineramaQueryScreens(displayConnection, &count);
  for (int i = 0; i < count; ++i) {
    const XineramaScreenInfo& s = screens[i];
    log(Info, "Head %i: %ix%i @%i;%i", i + 1, s.width, s.height, s.x_org, s.y_org);
    if (lastDisplay + 1 >= MAX_DISPLAYS) {
      log(Warning, "Head %i ignored: at most %i displays are kept", i + 1, MAX_DISPLAYS);
      continue;
    }
    DisplayInfo& d = displays[++lastDisplay];
    d.available = true;
    d.x = s.x_org;
    d.y = s.y_org;
    d.width = s.width;
    d.height = s.height;
    d.isPrimary = i == 0;
    // Xinerama counts screens from 0 and this number counts from 1, so displayById(1) finds screen
    // 0.
    d.number = s.screen_number + 1;
  }
  if (screens) XFree(screens);
}

int displayCount() { return lastDisplay + 1; }

// The index is checked against the table's capacity, not displayCount; outside the table the width
// is 0.
int displayWidth(int index) {
  return index >= 0 && index < MAX_DISPLAYS ? displays[index].width : 0;
}

int displayHeight(int index) {
  return index >= 0 && index < MAX_DISPLAYS ? displays[index].height : 0;
}

DisplayInfo* primaryDisplay() {
  for (DisplayInfo& d : displays)
    if (d.available && d.isPrimary) return &d;
  if (displays[0].available) {
    log(Warning, "No primary display defined, returning first display");
    return &displays[0];
  }
  log(Warning, "No display attached?");
  return nullptr;
}

// An unknown number falls back to entry 0 with a warning, so null comes back only when no entry
// matches and entry 0 is not available.
DisplayInfo* displayById(int number) {
  for (DisplayInfo& d : displays)
    if (d.number == number) return &d;
  if (displays[0].available) {
    log(Warning, "No display with id \"%i\" found, returning first display", number);
    return &displays[0];
  }
  log(Warning, "No display available");
  return nullptr;
}

}  // namespace Tesk
