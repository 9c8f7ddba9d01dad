/*
 * Draws the text over the scene: intro, counters, end screen, key help and the pause word.
 * overlayModel copies what the text needs out of the session and the input, and drawOverlay picks
 * the screens from that copy. fitLayout has to run before any drawing, since it sets the
 * projection and the layoutX and layoutY that drawCentered adds. Each screen selects its font
 * before it draws, because widths and shadow offsets come from the renderer's current font. Every
 * string ends in drawString, which can also record it.
 */
#include "Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Battle/Battle.h"
#include "Font.h"
#include "Session.h"
#include "TextRenderer.h"

using namespace Tesk;

// Null means nothing is recorded. Entries are only ever appended here, so whoever sets this
// empties the vector between frames.
std::vector<DrawnText>* overlayRecord = nullptr;

const char* const CREDITS_HEADING = "Thanks for playing our jam game:";
const char* const MAKERS[5] = {
    "Engine: Brastel!", "Game: Brastel!", "Art: Brastel!", "Sound: Brastel!", "Music: Brastel!",
};
const char* const NEW_WAR_LINE = "Press Enter for a new war";
const char* const MUSIC_CREDIT = "Music: \"War Theme\", generated for the game by the Brastel! project";

namespace {
// Black at alpha 0xAA, 170 of 255, so the scene shows through the shadow by a third.
const uint32_t SHADOW_COLOR = 0x000000AA;
const uint32_t TEXT_COLOR = 0xFFFFFFFF;

// The overlay is laid out for a 1024 x 768 window: in another, it is scaled
// to fit and the screens in the middle are centred; the counters keep to the
// top left corner.
const float LAYOUT_WIDTH = 1024, LAYOUT_HEIGHT = 768;
float layoutX = 0, layoutY = 0;  // where the middle screens' layout starts

// The smaller ratio wins, so the whole layout fits and the other direction gets spare room, split
// evenly. For 1920 x 1080 the scale is 1.40625, the canvas 1365 x 768, layoutX 170 and layoutY 0.
void fitLayout(TextRenderer& text, const View& view) {
  const float width = (float)view.viewWidth, height = (float)view.viewHeight;
  const float scale = std::min(width / LAYOUT_WIDTH, height / LAYOUT_HEIGHT);
  const float canvasWidth = width / scale, canvasHeight = height / scale;
  text.setProjection((int)std::lround(canvasWidth), (int)std::lround(canvasHeight));
  layoutX = std::floor((canvasWidth - LAYOUT_WIDTH) / 2);
  layoutY = std::floor((canvasHeight - LAYOUT_HEIGHT) / 2);
}

void drawIntro(const Assets& assets) {
  TextRenderer& text = *assets.textRenderer;
  text.setFont(assets.font44);
  drawCentered(text, "Brastel!", 284, 512);
  text.setFont(assets.font24);
  drawCentered(text, "Make the war last forever. But be warned, experienced", 434, 512);
  drawCentered(text, "soldiers might realize that the bloodshed is pointless.", 484, 512);
}

void drawHud(const Assets& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.textRenderer;
  char line[42];
  text.setFont(assets.font24);
  // Both values are cut to whole seconds before subtracting; the count starts at 0 when the intro
  // ends.
  std::snprintf(line, sizeof line, "Time: %i", (int)model.elapsed - (int)INTRO_SECONDS);
  drawText(text, line, 15, 15);
  std::snprintf(line, sizeof line, "Destroyed: %i", model.destroyed);
  drawText(text, line, 15, 45);
  // The second figure is the first count beyond the allowance, not the allowance itself.
  std::snprintf(line, sizeof line, "Deserted: %i / %i", model.deserted, DESERTERS_ALLOWED + 1);
  drawText(text, line, 15, 75);
}

void drawEndScreen(const Assets& assets, const OverlayModel& model) {
  TextRenderer& text = *assets.textRenderer;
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
  // Two names centred at thirds of the 1024 layout width; the row above uses quarters.
  drawCentered(text, MAKERS[3], 584, 341.33334f);
  drawCentered(text, MAKERS[4], 584, 682.6667f);

  text.setFont(assets.font14);
  drawCentered(text, MUSIC_CREDIT, 664, 512);

  // The player's own lines come under the credits, which keep their places.
  text.setFont(assets.font24);
  if (!model.recordLine.empty()) drawCentered(text, model.recordLine.c_str(), 694, 512);
  if (model.newWarOffered) drawCentered(text, NEW_WAR_LINE, 730, 512);
}

// The keys and buttons, F1 shows them over whatever is shown.
const char* const HELP_LINES[] = {
    "Arrow keys, or the pointer at an edge: move the camera",
    "Mouse wheel: lower (up) and raise (down) the camera",
    "Home: back over the battlefield",
    "Left click: select a tank (hold A to add more)",
    "Right click: attack that tank, or drive there",
    "Left click, Space or Enter: skip the intro",
    "Enter, when the war is over: a new war",
    "P: pause    M: sound off and on    - and +: volume",
    "F1: this help    F11: full screen    F12: screenshot",
    "Escape: quit",
};

void drawHelp(const Assets& assets) {
  TextRenderer& text = *assets.textRenderer;
  text.setFont(assets.font34);
  drawCentered(text, "Keys and buttons", 170, 512);
  text.setFont(assets.font24);
  float y = 240;
  for (const char* line : HELP_LINES) {
    drawCentered(text, line, y, 512);
    y += 40;
  }
}

void drawPaused(const Assets& assets) {
  assets.textRenderer->setFont(assets.font44);
  drawCentered(*assets.textRenderer, "Paused", (768 - 44) / 2, 512);
}

void drawString(TextRenderer& renderer, const char* text, uint32_t color, float x, float y) {
  renderer.drawString(text, color, mat3::Identity(), x, y);
  if (overlayRecord) overlayRecord->push_back(DrawnText{text, x, y, color, renderer.font->size});
}
}  // namespace

// Without a battle, destroyed and deserted keep the model's defaults. No new war is offered while
// a demo plays.
OverlayModel overlayModel(const Session& session, const Input& input, double elapsed) {
  OverlayModel model;
  model.elapsed = elapsed;
  if (session.battle) {
    model.destroyed = session.battle->tankSystem.destroyed;
    model.deserted = session.battle->tankSystem.deserted;
  }
  model.gameOver = session.gameOver;
  model.warDuration = session.warDuration;
  model.killed = session.killed;
  model.recordLine = session.recordLine;
  model.newWarOffered = !playingDemo(session.demo);
  model.paused = session.paused;
  model.helpShown = input.helpShown;
  return model;
}

void drawText(TextRenderer& renderer, const char* text, float x, float y) {
  // Cut to whole units: size 44 gives 3, size 14 gives 1. The shadow is drawn first so that the
  // text lies over it, and a recording gets both, shadow first.
  const int offset = (int)(renderer.font->size / 12);
  drawString(renderer, text, SHADOW_COLOR, x + offset, y + offset);
  drawString(renderer, text, TEXT_COLOR, x, y);
}

// The width is measured in the current font, so setFont comes first. With layoutX 170, a text 200
// wide centred on 512 starts at 582.
void drawCentered(TextRenderer& renderer, const char* text, float y, float centerX) {
  const float width = renderer.font->stringWidth(text);
  drawText(renderer, text, layoutX + centerX - width / 2, layoutY + y);
}

void drawOverlay(const Assets& assets, const View& view, const OverlayModel& model) {
  fitLayout(*assets.textRenderer, view);
  assets.textRenderer->begin();
  // Help replaces the intro, the end screen and the pause word alike; after the intro the counters
  // show beneath it, even when the war is over.
  if (model.helpShown) {
    // The keys take the middle of the window; the counters stay in their corner.
    if (model.elapsed >= INTRO_SECONDS) drawHud(assets, model);
    drawHelp(assets);
  } else {
    if (model.elapsed < INTRO_SECONDS)
      drawIntro(assets);
    else if (model.gameOver)
      drawEndScreen(assets, model);
    else
      drawHud(assets, model);
    if (model.paused) drawPaused(assets);
  }
  assets.textRenderer->end();
}
