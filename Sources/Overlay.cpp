#include "Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Battle/Battle.h"
#include "Camera.h"
#include "Font.h"
#include "TextRenderer.h"

using namespace Tesk;

std::vector<DrawnText>* overlayRecord = nullptr;

const char* const CREDITS_HEADING = "Thanks for playing our jam game:";
const char* const MAKERS[5] = {
    "Engine: Brastel!", "Game: Brastel!", "Art: Brastel!", "Sound: Brastel!", "Music: Brastel!",
};
const char* const MUSIC_CREDIT = "Music: \"War Theme\", generated for the game by the Brastel! project";

namespace {
const uint32_t SHADOW_COLOR = 0x000000AA;
const uint32_t TEXT_COLOR = 0xFFFFFFFF;

// The overlay is laid out for a 1024 x 768 window: in another, it is scaled
// to fit and the screens in the middle are centred; the counters keep to the
// top left corner.
const float LAYOUT_WIDTH = 1024, LAYOUT_HEIGHT = 768;
float layoutX = 0, layoutY = 0;  // where the middle screens' layout starts

void fitLayout() {
  const float width = (float)game.viewWidth, height = (float)game.viewHeight;
  const float scale = std::min(width / LAYOUT_WIDTH, height / LAYOUT_HEIGHT);
  const float canvasWidth = width / scale, canvasHeight = height / scale;
  game.textRenderer->setProjection((int)std::lround(canvasWidth), (int)std::lround(canvasHeight));
  layoutX = std::floor((canvasWidth - LAYOUT_WIDTH) / 2);
  layoutY = std::floor((canvasHeight - LAYOUT_HEIGHT) / 2);
}

int destroyedTanks() { return game.battle ? game.battle->tankSystem.destroyed : 0; }
int desertedTanks() { return game.battle ? game.battle->tankSystem.deserted : 0; }

void drawIntro() {
  game.textRenderer->setFont(game.font44);
  drawCentered("Brastel!", 284, 512);
  game.textRenderer->setFont(game.font24);
  drawCentered("Make the war last forever. But be warned, experienced", 434, 512);
  drawCentered("soldiers might realize that the bloodshed is pointless.", 484, 512);
}

void drawHud(double elapsed) {
  char line[42];
  game.textRenderer->setFont(game.font24);
  std::snprintf(line, sizeof line, "Time: %i", (int)elapsed - 8);
  drawText(line, 15, 15);
  std::snprintf(line, sizeof line, "Destroyed: %i", destroyedTanks());
  drawText(line, 15, 45);
  std::snprintf(line, sizeof line, "Deserted: %i / %i", desertedTanks(), DESERTERS_ALLOWED + 1);
  drawText(line, 15, 75);
}

void drawEndScreen() {
  game.textRenderer->setFont(game.font44);
  drawCentered("Game over!", 164, 512);

  // The figures were taken when the war ended and are kept, while the
  // battle goes on underneath.
  game.textRenderer->setFont(game.font34);
  char line[256];
  std::snprintf(line, sizeof line, "The war lasted %i seconds and killed %i...", (int)game.warDuration, game.killed);
  drawCentered(line, 314, 512);

  game.textRenderer->setFont(game.font24);
  drawCentered(CREDITS_HEADING, 464, 512);
  drawCentered(MAKERS[0], 524, 256);
  drawCentered(MAKERS[1], 524, 512);
  drawCentered(MAKERS[2], 524, 768);
  drawCentered(MAKERS[3], 584, 341.33334f);
  drawCentered(MAKERS[4], 584, 682.6667f);

  game.textRenderer->setFont(game.font14);
  drawCentered(MUSIC_CREDIT, 664, 512);
}

// The keys and buttons, F1 shows them over whatever is shown.
const char* const HELP_LINES[] = {
    "Arrow keys, or the pointer at an edge: move the camera",
    "Mouse wheel: lower (up) and raise (down) the camera",
    "Home: back over the battlefield",
    "Left click: select a tank (hold A to add more)",
    "Right click: attack that tank, or drive there",
    "P: pause    M: sound off and on    F11: fullscreen",
    "Enter, when the war is over: a new war",
    "F12: screenshot    F1: this help    Escape: quit",
};

void drawHelp() {
  game.textRenderer->setFont(game.font34);
  drawCentered("Keys and buttons", 170, 512);
  game.textRenderer->setFont(game.font24);
  float y = 240;
  for (const char* line : HELP_LINES) {
    drawCentered(line, y, 512);
    y += 40;
  }
}

void drawPaused() {
  game.textRenderer->setFont(game.font44);
  drawCentered("Paused", (768 - 44) / 2, 512);
}

void drawString(const char* text, uint32_t color, float x, float y) {
  game.textRenderer->drawString(text, color, mat3::Identity(), x, y);
  if (overlayRecord) overlayRecord->push_back(DrawnText{text, x, y, color, game.textRenderer->font->size});
}
}  // namespace

void drawText(const char* text, float x, float y) {
  Font* font = game.textRenderer->font;
  int offset = (int)(font->size / 12);
  drawString(text, SHADOW_COLOR, x + offset, y + offset);
  drawString(text, TEXT_COLOR, x, y);
}

void drawCentered(const char* text, float y, float centerX) {
  float width = game.textRenderer->font->stringWidth(text);
  drawText(text, layoutX + centerX - width / 2, layoutY + y);
}

void drawOverlay(double elapsed) {
  fitLayout();
  game.textRenderer->begin();
  if (game.helpShown) {
    // The keys take the middle of the window; the counters stay in their corner.
    if (elapsed >= INTRO_SECONDS) drawHud(elapsed);
    drawHelp();
  } else {
    if (elapsed < INTRO_SECONDS)
      drawIntro();
    else if (game.gameOver)
      drawEndScreen();
    else
      drawHud(elapsed);
    if (game.paused) drawPaused();
  }
  game.textRenderer->end();
}
