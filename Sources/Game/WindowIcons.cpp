/*
 * Reads the icon's PNG files size by size, repacks their pixels and lists the usable ones without
 * gaps.
 */
#include "Game/WindowIcons.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <Tesk/Graphics/Image.h>
#include <Tesk/Log.h>

using namespace Tesk;

void loadWindowIcons(WindowIcons* icons) {
  icons->count = 0;
  for (int size : ICON_SIZES) {
    const std::string path = "Data/Icons/brastel-" + std::to_string(size) + ".png";
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
      log(Warning, "The window's icon %s is missing.", path.c_str());
      continue;
    }
    Image image(path.c_str(), true, Image::StraightAlpha);
    if (image.format != Image::RGBA32 || image.data == nullptr || image.width <= 0 || image.height <= 0) continue;
    // The slot is claimed only when count goes up below, so a skipped picture leaves no hole:
    // without the 16 pixel file, the 32 pixel one takes slot 0.
    std::vector<uint32_t>& pixels = icons->pixels[icons->count];
    pixels.resize((size_t)image.width * image.height);
    // Bytes R, G, B, A to the window system's 0xAARRGGBB.
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint8_t* p = image.data + i * 4;
      pixels[i] = (uint32_t)p[3] << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    WindowIcon& icon = icons->icons[icons->count++];
    icon.width = image.width;
    icon.height = image.height;
    // Borrowed from the vector: resizing it or destroying *icons would leave this pointer
    // dangling.
    icon.pixels = pixels.data();
  }
}
