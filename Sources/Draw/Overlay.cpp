#include "Draw/Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Battle/Battle.h"
#include "Draw/Font.h"
#include "Draw/TextRenderer.h"

using namespace Tesk;

std::vector<DrawnText>* overlayRecord = nullptr;

const char* const CREDITS_HEADING = "Thanks for playing our jam game:";
const char* const MAKERS[5] = {
    "Engine: Brastel!", "Game: Brastel!", "Art: Brastel!", "Sound: Brastel!", "Music: Brastel!",
};
const char* const NEW_WAR_LINE = "Press Enter for a new war";
const char* const HELP_PAUSE_LINE = "The war waits while this help shows: F1 again to go on";
const char* const REPLAY_MARK = "Replay";
// The help's title at 170 to its last line at 640 and the pause line under
// it; the end screen from above "Game over!" (164) to below its last line,
// wide enough for its widest (the war's length at size 34, the makers).
const PanelRectangle HELP_PANEL = {132, 150, 892, 705};
const PanelRectangle END_PANEL = {112, 150, 912, 766};
const char* const MUSIC_CREDIT = "Music: \"War Theme\", generated for the game by the Brastel! project";

namespace {
const uint32_t SHADOW_COLOR = 0x000000AA;
const uint32_t TEXT_COLOR = 0xFFFFFFFF;

// The overlay is laid out for a 1024 x 768 window: in another, it is scaled
// to fit and the screens in the middle are centred; the counters keep to the
// top left corner.
const float LAYOUT_WIDTH = 1024, LAYOUT_HEIGHT = 768;
float layoutX = 0, layoutY = 0;  // where the middle screens' layout starts
float layoutScale = 1;           // window pixels per layout pixel
float canvasRight = 1024;        // the right edge of the window, in layout pixels

void fitLayout(TextRenderer& text, int windowWidth, int windowHeight) {
  const float width = (float)windowWidth, height = (float)windowHeight;
  const float scale = std::min(width / LAYOUT_WIDTH, height / LAYOUT_HEIGHT);
  layoutScale = scale;
  const float canvasWidth = width / scale, canvasHeight = height / scale;
  text.setProjection((int)std::lround(canvasWidth), (int)std::lround(canvasHeight));
  canvasRight = canvasWidth;
  layoutX = std::floor((canvasWidth - LAYOUT_WIDTH) / 2);
  layoutY = std::floor((canvasHeight - LAYOUT_HEIGHT) / 2);
}

const uint32_t PANEL_EDGE_COLOR = 0xFFFFFF38;
const float PANEL_EDGE = 2;

// A translucent dark rectangle with a faint light edge, in the middle
// screens' layout; drawn with the largest font's solid texel.
void drawPanel(const OverlayText& assets, const PanelRectangle& r) {
  TextRenderer& text = *assets.renderer;
  text.setFont(assets.font44);
  const float x0 = layoutX + r.left, y0 = layoutY + r.top, x1 = layoutX + r.right, y1 = layoutY + r.bottom;
  text.fillRectangle(x0, y0, x1, y1, PANEL_COLOR);
  text.fillRectangle(x0, y0, x1, y0 + PANEL_EDGE, PANEL_EDGE_COLOR);
  text.fillRectangle(x0, y1 - PANEL_EDGE, x1, y1, PANEL_EDGE_COLOR);
  text.fillRectangle(x0, y0 + PANEL_EDGE, x0 + PANEL_EDGE, y1 - PANEL_EDGE, PANEL_EDGE_COLOR);
  text.fillRectangle(x1 - PANEL_EDGE, y0 + PANEL_EDGE, x1, y1 - PANEL_EDGE, PANEL_EDGE_COLOR);
}

void drawIntro(const OverlayText& assets) {
  TextRenderer& text = *assets.renderer;
  text.setFont(assets.font44);
  drawCentered(text, "Brastel!", 284, 512);
  text.setFont(assets.font24);
  drawCentered(text, "Make the war last forever. But be warned, experienced", 434, 512);
  drawCentered(text, "soldiers might realize that the bloodshed is pointless.", 484, 512);
}

void drawHud(const OverlayText& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.renderer;
  char line[42];
  text.setFont(assets.font24);
  std::snprintf(line, sizeof line, "Time: %i", model.warSeconds);
  drawText(text, line, 15, 15);
  std::snprintf(line, sizeof line, "Destroyed: %i", model.destroyed);
  drawText(text, line, 15, 45);
  std::snprintf(line, sizeof line, "Deserted: %i / %i", model.deserted, DESERTERS_ALLOWED + 1);
  drawText(text, line, 15, 75);
}

void drawEndScreen(const OverlayText& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.renderer;
  drawPanel(assets, END_PANEL);
  text.setFont(assets.font44);
  drawCentered(text, "Game over!", 164, 512);

  // The figures were taken when the war ended and are kept, while the
  // battle goes on underneath.
  text.setFont(assets.font34);
  char line[256];
  std::snprintf(line, sizeof line, "The war lasted %i seconds and killed %i...", (int)model.warDuration, model.killed);
  drawCentered(text, line, 314, 512);

  text.setFont(assets.font24);
  drawCentered(text, CREDITS_HEADING, 464, 512);
  drawCentered(text, MAKERS[0], 524, 256);
  drawCentered(text, MAKERS[1], 524, 512);
  drawCentered(text, MAKERS[2], 524, 768);
  drawCentered(text, MAKERS[3], 584, 341.33334f);
  drawCentered(text, MAKERS[4], 584, 682.6667f);

  text.setFont(assets.font14);
  drawCentered(text, MUSIC_CREDIT, 664, 512);

  // The player's own lines come under the credits, which keep their places.
  text.setFont(assets.font24);
  if (model.endLine[0] != '\0') drawCentered(text, model.endLine, END_LINE_TOP, 512);
  if (model.recordLine[0] != '\0') drawCentered(text, model.recordLine, RECORD_LINE_TOP, 512);
  if (model.newWarOffered) drawCentered(text, NEW_WAR_LINE, NEW_WAR_LINE_TOP, 512);
}

// The keys and buttons, F1 shows them over whatever is shown.
const char* const HELP_LINES[] = {
    "Arrow keys, or the pointer at an edge: move the camera",
    "Mouse wheel: lower (up) and raise (down) the camera",
    "Home: back over the battlefield",
    "Left click: select a tank (hold A to add more)",
    "Drag: select the tanks in the box    Double click: its side",
    "Ctrl+1 to 9: keep the selection    1 to 9: select it again",
    "Right click: attack that tank, or drive there",
    "Left click, Space or Enter: skip the intro",
    "Enter, when the war is over: a new war",
    "P: pause    M: sound off and on    - and +: volume",
    "F1: this help    F11: full screen    F12: screenshot",
    "Escape: quit",
};

void drawHelp(const OverlayText& assets) {
  TextRenderer& text = *assets.renderer;
  drawPanel(assets, HELP_PANEL);
  text.setFont(assets.font34);
  drawCentered(text, "Keys and buttons", 170, 512);
  text.setFont(assets.font24);
  float y = 230;
  for (const char* line : HELP_LINES) {
    drawCentered(text, line, y, 512);
    y += 36;
  }
  text.setFont(assets.font14);
  drawCentered(text, HELP_PAUSE_LINE, y + 12, 512);
}

// In the top right corner, at the counters' height, on a small panel.
void drawReplayMark(const OverlayText& assets) {
  TextRenderer& text = *assets.renderer;
  text.setFont(assets.font24);
  const float width = assets.font24->stringWidth(REPLAY_MARK);
  const float right = canvasRight - 15, left = right - width - 16;
  text.setFont(assets.font44);
  text.fillRectangle(left, 12, right, 46, PANEL_COLOR);
  text.fillRectangle(left, 12, left + 4, 46, 0xE04040FF);
  text.setFont(assets.font24);
  drawText(text, REPLAY_MARK, left + 10, 15);
}

// The box being dragged: a faint fill inside a light outline.
void drawDragBox(const OverlayText& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.renderer;
  const float x0 = std::min(model.boxX0, model.boxX1) / layoutScale, x1 = std::max(model.boxX0, model.boxX1) / layoutScale;
  const float y0 = std::min(model.boxY0, model.boxY1) / layoutScale, y1 = std::max(model.boxY0, model.boxY1) / layoutScale;
  const float edge = 1.5f;
  text.setFont(assets.font44);
  text.fillRectangle(x0, y0, x1, y1, 0x80FF8028);
  text.fillRectangle(x0, y0, x1, y0 + edge, 0xA0FFA0E0);
  text.fillRectangle(x0, y1 - edge, x1, y1, 0xA0FFA0E0);
  text.fillRectangle(x0, y0 + edge, x0 + edge, y1 - edge, 0xA0FFA0E0);
  text.fillRectangle(x1 - edge, y0 + edge, x1, y1 - edge, 0xA0FFA0E0);
}

// Above the end screen's "Game over!" (at 164) and right of the counters,
// so that it hides none of their lines.
const float PAUSED_TOP = 90;

void drawPaused(const OverlayText& assets) {
  assets.renderer->setFont(assets.font44);
  drawCentered(*assets.renderer, "Paused", PAUSED_TOP, 512);
}

// At the top in the middle: above "Paused" (at 90) and every screen's first
// line, the end screen's record lines under its credits being kept clear.
const float NOTICE_TOP = 24;

// A notice wider than the middle of the top, clear of the counters in
// their corner (210 wide) on either side, at the counters' size (a
// screenshot that could not be saved names its file and the reason) is said
// smaller, on as many lines as it takes, broken between words.
const float NOTICE_WIDTH = LAYOUT_WIDTH - 2 * 232;
const float SMALL_LINE = 18;

// The longest line of a notice drawn small; a longer one (a single word as
// wide as several windows) is cut there.
const size_t NOTICE_LINE_BYTES = 512;

// Writes line, a space and word into out (line alone when word is null),
// cut to what out holds; returns the length written.
size_t joinWords(char* out, const char* line, size_t lineLength, const char* word, size_t wordLength) {
  size_t n = 0;
  for (size_t i = 0; i < lineLength && n + 1 < NOTICE_LINE_BYTES; ++i) out[n++] = line[i];
  if (lineLength > 0 && n + 1 < NOTICE_LINE_BYTES) out[n++] = ' ';
  for (size_t i = 0; i < wordLength && n + 1 < NOTICE_LINE_BYTES; ++i) out[n++] = word[i];
  out[n] = '\0';
  return n;
}

void drawNotice(const OverlayText& assets, const char* notice) {
  TextRenderer& text = *assets.renderer;
  if (assets.font24->stringWidth(notice) <= NOTICE_WIDTH) {
    text.setFont(assets.font24);
    drawCentered(text, notice, NOTICE_TOP, 512);
    return;
  }
  // Broken between words into lines built in fixed buffers: a notice stands
  // for seconds, and its frames allocate nothing.
  text.setFont(assets.font14);
  float top = NOTICE_TOP;
  char line[NOTICE_LINE_BYTES], longer[NOTICE_LINE_BYTES];
  size_t lineLength = 0;
  const size_t size = std::strlen(notice);
  size_t at = 0;
  while (at < size) {
    const char* space = std::strchr(notice + at, ' ');
    const size_t end = space ? (size_t)(space - notice) : size;
    const char* word = notice + at;
    const size_t wordLength = end - at;
    const size_t longerLength = joinWords(longer, line, lineLength, word, wordLength);
    if (lineLength > 0 && assets.font14->stringWidth(longer) > NOTICE_WIDTH) {
      drawCentered(text, line, top, 512);
      top += SMALL_LINE;
      lineLength = joinWords(line, nullptr, 0, word, wordLength);
    } else {
      std::memcpy(line, longer, longerLength + 1);
      lineLength = longerLength;
    }
    at = end + 1;
  }
  if (lineLength > 0) drawCentered(text, line, top, 512);
}

// A mark is drawn with the overlay's own letters, centred on its point:
// brackets around a tank to attack, a cross on the ground to drive to.
void drawMarks(const OverlayText& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.renderer;
  for (int i = 0; i < model.markCount; ++i) {
    const OverlayModel::Mark& m = model.marks[i];
    Font* font = m.attack ? assets.font44 : assets.font34;
    const char* sign = m.attack ? "[   ]" : "x";
    text.setFont(font);
    const float x = m.x / layoutScale - font->stringWidth(sign) / 2;
    const float y = m.y / layoutScale - font->size * 0.6f;
    drawText(text, sign, x, y);
  }
}

void drawString(TextRenderer& renderer, const char* text, uint32_t color, float x, float y) {
  renderer.drawString(text, color, mat3::Identity(), x, y);
  if (overlayRecord) overlayRecord->push_back(DrawnText{text, x, y, color, renderer.font->size});
}
}  // namespace

void drawText(TextRenderer& renderer, const char* text, float x, float y) {
  const int offset = (int)(renderer.font->size / 12);
  drawString(renderer, text, SHADOW_COLOR, x + offset, y + offset);
  drawString(renderer, text, TEXT_COLOR, x, y);
}

void drawCentered(TextRenderer& renderer, const char* text, float y, float centerX) {
  const float width = renderer.font->stringWidth(text);
  drawText(renderer, text, layoutX + centerX - width / 2, layoutY + y);
}

void drawOverlay(const OverlayText& assets, int width, int height, const OverlayModel& model) {
  fitLayout(*assets.renderer, width, height);
  assets.renderer->begin();
  // The order's marks lie over the scene, under the screens' panels.
  drawMarks(assets, model);
  if (model.helpShown) {
    // The keys take the middle of the window; the counters stay in their corner.
    if (!model.intro) drawHud(assets, model);
    drawHelp(assets);
  } else {
    if (model.intro)
      drawIntro(assets);
    else if (model.gameOver)
      drawEndScreen(assets, model);
    else
      drawHud(assets, model);
    if (model.paused) drawPaused(assets);
  }
  if (model.dragging) drawDragBox(assets, model);
  if (model.replay) drawReplayMark(assets);
  if (model.notice[0] != '\0') drawNotice(assets, model.notice);
  assets.renderer->end();
}
