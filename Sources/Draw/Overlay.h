#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Font;
class TextRenderer;

// The text drawn over the scene at the end of every frame, with the fonts
// and the text renderer it is handed, from a small model of what it shows.

// What the overlay shows: the time, the counters, the end screen's figures
// and the screens over the game.
struct OverlayModel {
  bool intro = true;    // the intro's screen, in place of the counters
  int warSeconds = 0;   // the war's time, as the counters show it
  int destroyed = 0, deserted = 0;
  bool gameOver = false;  // the end screen, with the figures below
  double warDuration = 0;
  int killed = 0;
  // Below the end screen's lines: the player's longest war (or that this is
  // a new record), and that Enter starts a new war; empty when not shown
  // (a demo played back). The texts are the session's and the notices',
  // read in the frame that draws them, so that a frame copies no string.
  const char* recordLine = "";
  bool newWarOffered = false;
  // What ended the war ("Five deserters at once: 3 blue, 2 red"), first of
  // the lines under the credits; empty when not known.
  const char* endLine = "";
  bool paused = false;
  bool helpShown = false;  // F1's keys, on a panel; the war is paused meanwhile
  bool replay = false;     // a demo is being played: "Replay" in the top right corner
  // The box being dragged with the left button, in window pixels.
  bool dragging = false;
  float boxX0 = 0, boxY0 = 0, boxX1 = 0, boxY1 = 0;
  // What the game says it did, at the top of the window (empty: nothing).
  const char* notice = "";
  // The marks of the last right-click order, in window pixels: on a tank to
  // attack, or on the ground to drive to; the first markCount are shown
  // (more marks than there is room for are left out).
  struct Mark {
    float x, y;
    bool attack;
  };
  static const int MAX_MARKS = 32;
  Mark marks[MAX_MARKS] = {};
  int markCount = 0;
};

// The fonts the overlay writes with, at sizes 14, 24, 34 and 44, and the
// text renderer that draws them.
struct OverlayText {
  TextRenderer* renderer = nullptr;
  Font* font14 = nullptr;
  Font* font24 = nullptr;
  Font* font34 = nullptr;
  Font* font44 = nullptr;
};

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
// Under the end screen while the player can start a new war.
extern const char* const NEW_WAR_LINE;
// On the help's panel: the war waits while it shows.
extern const char* const HELP_PAUSE_LINE;
// The mark of a demo being played.
extern const char* const REPLAY_MARK;

// The translucent dark panels the help and the end screen's lines stand on,
// so that no tank drives through a letter, in the 1024 x 768 layout.
struct PanelRectangle {
  float left, top, right, bottom;
};
extern const PanelRectangle HELP_PANEL, END_PANEL;
const uint32_t PANEL_COLOR = 0x000000B8;
// The tops of the lines under the end screen's credits: what ended the war,
// the player's longest war, and that Enter starts a new one.
const float END_LINE_TOP = 684, RECORD_LINE_TOP = 711, NEW_WAR_LINE_TOP = 738;

// Draws text with its top-left at (x, y) in the renderer's current font,
// over a dark drop shadow offset by a twelfth of the font size.
void drawText(TextRenderer& renderer, const char* text, float x, float y);
// Draws text centred on centerX with its top at y, in the layout of the last
// overlay (see drawOverlay).
void drawCentered(TextRenderer& renderer, const char* text, float y, float centerX);
// The overlay of a frame, laid out for a window of width x height: the
// intro's screen while the model says so, then the counters, or the end screen once the war is
// over (it stays, the battle goes on under it); "Paused" above whichever
// while the game is paused, clear of the end screen's lines; the notice
// below them and the order's marks over the scene. With the help shown (F1), the keys and buttons
// instead, over the counters. The help and the end screen stand on dark
// panels; a demo played back is marked "Replay"; a box being dragged is
// outlined.
void drawOverlay(const OverlayText& text, int width, int height, const OverlayModel& model);
