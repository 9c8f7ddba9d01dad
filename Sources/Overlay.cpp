#include "Overlay.h"

#include "Camera.h"
#include "Font.h"
#include "TextRenderer.h"

using namespace Tesk;

namespace {
const uint32_t SHADOW_COLOR = 0x000000AA;
const uint32_t TEXT_COLOR = 0xFFFFFFFF;

void drawIntro() {
  game.textRenderer->setFont(game.font44);
  drawCentered("Brastel!", 284, 512);
  game.textRenderer->setFont(game.font24);
  drawCentered("Make the war last forever. But be warned, experienced", 434, 512);
  drawCentered("soldiers might realize that the bloodshed is pointless.", 484, 512);
}
}  // namespace

void drawText(const char* text, float x, float y) {
  Font* font = game.textRenderer->font;
  int offset = (int)(font->size / 12);
  mat3 identity = mat3::Identity();
  game.textRenderer->drawString(text, SHADOW_COLOR, identity, x + offset, y + offset);
  game.textRenderer->drawString(text, TEXT_COLOR, identity, x, y);
}

void drawCentered(const char* text, float y, float centerX) {
  float width = game.textRenderer->font->stringWidth(text);
  drawText(text, centerX - width / 2, y);
}

void drawOverlay(double elapsed) {
  game.textRenderer->begin();
  if (elapsed < INTRO_SECONDS) drawIntro();
  // After the intro the HUD and the end screen are drawn here; they show the
  // tank system's counters.
  game.textRenderer->end();
}
