#pragma once

class Font;
class TextRenderer;

// The text drawn over the scene at the end of every frame.
extern Font* font14;
extern Font* font24;
extern Font* font34;
extern Font* font44;
extern TextRenderer* textRenderer;

// Draws text with its top-left at (x, y) in the current font, over a dark
// drop shadow offset by a twelfth of the font size.
void drawText(const char* text, float x, float y);
// Draws text centred on centerX with its top at y.
void drawCentered(const char* text, float y, float centerX);
// The overlay of a frame at the given elapsed time: the intro during the
// first 8 seconds.
void drawOverlay(double elapsed);
