#pragma once

#include <cstdint>

namespace Tesk {

// One physical display (a Xinerama head).
struct DisplayInfo {
  int32_t number = -1;   // the server's screen number plus 1; -1 when empty
  bool available = false;
  char name[32] = {0};   // always empty on this platform
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  bool isPrimary = false;
};

const int MAX_DISPLAYS = 10;

// Fills the display table on its first call; later calls do nothing.
void initDisplays();
int displayCount();
int displayWidth(int index);
int displayHeight(int index);
DisplayInfo* primaryDisplay();
DisplayInfo* displayById(int number);

}  // namespace Tesk
