#pragma once

#include <cstdint>

#include "Support/TestSupport.h"

// What a pixel of a captured window (0xRRGGBB) shows, as the tests of the
// real game tell it apart on the battlefield.
namespace TestSupport {
// The overlay's letters and a deserter's white.
inline bool isWhite(uint32_t p) { return red(p) > 230 && green(p) > 230 && blue(p) > 230; }
// The desert's sand, lit or in shade.
inline bool isSand(uint32_t p) { return red(p) > 90 && red(p) >= green(p) && green(p) > blue(p) + 15; }
// Nothing drawn: the clear colour.
inline bool isBlack(uint32_t p) { return red(p) < 16 && green(p) < 16 && blue(p) < 16; }
// A blue tank's hull or turret, marked or not.
inline bool isBlueTank(uint32_t p) { return blue(p) > red(p) + 40 && blue(p) > green(p) + 40; }
// A red tank's hull or turret.
inline bool isRedTank(uint32_t p) { return red(p) > green(p) + 60 && red(p) > blue(p) + 60 && green(p) < 60; }
// A selected blue tank: violet.
inline bool isSelectedBlue(uint32_t p) {
  return blue(p) > 120 && red(p) > 80 && red(p) > green(p) + 50 && blue(p) > green(p) + 80;
}
}  // namespace TestSupport
