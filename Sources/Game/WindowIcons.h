#pragma once

#include <cstdint>
#include <vector>

#include <Tesk/System.h>

// The sizes of the game's icon, in pixels: Data/Icons/brastel-SIZE.png.
const int ICON_SIZES[] = {16, 32, 48, 64, 128};
const int ICON_SIZE_COUNT = sizeof ICON_SIZES / sizeof ICON_SIZES[0];

// The window's icon, for WindowOptions: icons[0, count) point into pixels.
struct WindowIcons {
  Tesk::WindowIcon icons[ICON_SIZE_COUNT];
  std::vector<uint32_t> pixels[ICON_SIZE_COUNT];
  int count = 0;
};
// Loads the icon's pictures from Data/Icons/ in the working folder. A
// picture that is missing or damaged is left out after a warning: the
// window then shows the desktop's default icon.
void loadWindowIcons(WindowIcons* icons);
