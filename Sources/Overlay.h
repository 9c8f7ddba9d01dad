#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text drawn over the scene at the end of every frame, with the fonts
// and the text renderer of the game state.

// One string as the overlay handed it to the text renderer.
struct DrawnText {
  std::string text;
  float x, y;      // top left, in window pixels
  uint32_t color;  // 0xRRGGBBAA
  float fontSize;
};
// When set, every string the overlay draws is also appended here (the tests
// and the docs renderer read what a frame showed).
extern std::vector<DrawnText>* overlayRecord;

// The lines of the end screen's credits: the heading, the five makers (three
// on the first row, two on the second) and the music.
extern const char* const CREDITS_HEADING;
extern const char* const MAKERS[5];
extern const char* const MUSIC_CREDIT;

// Draws text with its top-left at (x, y) in the current font, over a dark
// drop shadow offset by a twelfth of the font size.
void drawText(const char* text, float x, float y);
// Draws text centred on centerX with its top at y.
void drawCentered(const char* text, float y, float centerX);
// The overlay of a frame at the given elapsed time: the intro during the
// first 8 seconds, then the counters, or the end screen once the war is over
// (game.gameOver: it stays, the battle goes on under it); "Paused" over
// whichever while the game is paused. With the help shown (F1), the keys
// and buttons instead, over the counters.
void drawOverlay(double elapsed);
