#pragma once

// The text drawn over the scene at the end of every frame, with the fonts
// and the text renderer of the game state.

// Draws text with its top-left at (x, y) in the current font, over a dark
// drop shadow offset by a twelfth of the font size.
void drawText(const char* text, float x, float y);
// Draws text centred on centerX with its top at y.
void drawCentered(const char* text, float y, float centerX);
// The overlay of a frame at the given elapsed time: the intro during the
// first 8 seconds.
void drawOverlay(double elapsed);
