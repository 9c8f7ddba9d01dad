// What the overlay draws over a frame: the intro, the counters, the end
// screen with its frozen figures and credits, and the pause, each string
// over its shadow.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Draw/Font.h"
#include "Draw/Overlay.h"
#include "Draw/TextRenderer.h"
#include "Game/GameState.h"
#include "Game/Hud.h"
#include "Game/Options.h"
#include "PlayerFixture.h"

using namespace Tesk;

namespace {
// The checks tell a string from its shadow by these two values alone, so both must stay equal to
// the colours the overlay draws with.
const uint32_t WHITE = 0xFFFFFFFF;
const uint32_t SHADOW = 0x000000AA;
}  // namespace

// The overlay is checked through what it records: while overlayRecord points at drawn, each string
// and each shadow lands there in drawing order with its place, size and colour. Nothing empties
// the list between draws, so a test that draws clears it first.
class OverlayTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this return the
    // fonts would be loaded into a half-built game.
    if (HasFatalFailure()) return;
    loadText(game.assets);
    overlayRecord = &drawn;
  }
  void TearDown() override {
    // The record is a global pointer into this fixture. It is cleared before the fixture and its
    // vector go, or a later test's overlay would write into a destroyed list.
    overlayRecord = nullptr;
    PlayerTest::TearDown();
  }

  // The white strings of one overlay at the elapsed time (their shadows are
  // checked to be there, one twelfth of the font size down and right).
  // After the intro the battle's clock is set to the elapsed time and the
  // end of the war is looked for, as a tick does.
  std::vector<DrawnText> frame(double elapsed) {
    // Below the limit the session is left as it is. Once introTicks is set it stays set, so a test
    // that wants the intro must ask for that frame before any later one.
    if (elapsed >= INTRO_SECONDS) {
      game.session.introTicks = INTRO_TICKS;
      // For 68.5 seconds the battle's clock stands at 60.5 seconds' worth of ticks, the intro's 8
      // taken off. Rounding keeps a subtraction that falls just short of a whole tick from losing
      // it.
      game.session.battle->ticks = std::llround((elapsed - INTRO_SECONDS) * TICKS_PER_SECOND);
      // This comes after the clock is set and before the model is built: the war's length is taken
      // from this frame's clock, and the end screen shows in the same frame as the fifth deserter.
      checkWarOver(game.session);
    }
    drawn.clear();
    drawOverlay(game.assets, game.view, overlayModel(game.session, game.input, elapsed));
    std::vector<DrawnText> white;
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i].color != WHITE) continue;
      white.push_back(drawn[i]);
      // The cast cuts the fraction off: size 34 gives 2.83 and so 2, size 44 gives 3.67 and so 3.
      const int offset = (int)(drawn[i].fontSize / 12);
      EXPECT_GT(i, 0u) << drawn[i].text << " has no shadow";
      // EXPECT_GT does not leave the loop, and i - 1 on an unsigned 0 would wrap round and read
      // far outside the list.
      if (i == 0) continue;
      // The shadow is the entry just before its string: it has to be drawn first to lie
      // underneath.
      const DrawnText& shadow = drawn[i - 1];
      EXPECT_EQ(shadow.text, drawn[i].text);
      EXPECT_EQ(shadow.color, SHADOW);
      EXPECT_EQ(shadow.x, drawn[i].x + offset) << drawn[i].text;
      EXPECT_EQ(shadow.y, drawn[i].y + offset) << drawn[i].text;
    }
    return white;
  }

  // Gives the first string that matches whole, or null. The pointer leads into the caller's
  // vector, so it can be read only while that vector lives; on the result of frame() used directly
  // it may only be compared with null.
  static const DrawnText* find(const std::vector<DrawnText>& texts, const std::string& text) {
    for (const DrawnText& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }

  // Keeps the drawing order, so comparing the result with a list also checks that nothing else was
  // drawn and that the order is right.
  static std::vector<std::string> strings(const std::vector<DrawnText>& texts) {
    std::vector<std::string> out;
    for (const DrawnText& t : texts) out.push_back(t.text);
    return out;
  }

  std::vector<DrawnText> drawn;
};

TEST_F(OverlayTest, TheIntroGivesWayToTheCountersAtEightSeconds) {
  struct Case {
    double elapsed;
    int destroyed, deserted;
    std::vector<std::string> texts;
  };
  // The times lie close on both sides of the change at 8 seconds. The clock shows whole seconds
  // cut off, not rounded: 20.5 - 8 = 12.5 shows as 12, and 8.99 still as 0. Deserters stop at 4,
  // one short of ending the war.
  const Case cases[] = {
      {0.0, 0, 0,
       {"Brastel!", "Make the war last forever. But be warned, experienced",
        "soldiers might realize that the bloodshed is pointless."}},
      {7.9, 0, 0,
       {"Brastel!", "Make the war last forever. But be warned, experienced",
        "soldiers might realize that the bloodshed is pointless."}},
      {8.0, 0, 0, {"Time: 0", "Destroyed: 0", "Deserted: 0 / 5"}},
      {8.99, 0, 0, {"Time: 0", "Destroyed: 0", "Deserted: 0 / 5"}},
      {20.5, 3, 1, {"Time: 12", "Destroyed: 3", "Deserted: 1 / 5"}},
      {100.0, 17, 4, {"Time: 92", "Destroyed: 17", "Deserted: 4 / 5"}},
  };
  for (const Case& c : cases) {
    tanks->destroyed = c.destroyed;
    tanks->deserted = c.deserted;
    const std::vector<DrawnText> texts = frame(c.elapsed);
    EXPECT_EQ(strings(texts), c.texts) << "at " << c.elapsed;
    EXPECT_FALSE(game.session.gameOver);
    if (c.elapsed < 8) continue;
    // The counters in the font of size 24, one under the other at the left.
    const float tops[3] = {15, 45, 75};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(texts[(size_t)i].x, 15);
      EXPECT_EQ(texts[(size_t)i].y, tops[i]);
      EXPECT_EQ(texts[(size_t)i].fontSize, 24);
    }
  }
}

TEST_F(OverlayTest, TheFifthDeserterEndsTheGameInTheSameFrameWithItsFiguresFrozen) {
  struct Step {
    double elapsed;
    int destroyed, deserted;
    bool gameOver;
    const char* figures;  // the end screen's line, or null for the counters
  };
  // The steps share one session and must run in this order, since the later ones rely on the war
  // having ended in the second. There 68.5 - 8 = 60.5 seconds have passed, which the line shows as
  // 60.
  const Step steps[] = {
      {60.0, 3, 4, false, nullptr},
      {68.5, 3, 5, true, "The war lasted 60 seconds and killed 3..."},
      // The battle goes on underneath; the figures stay, and so does the
      // screen when a deserter is destroyed.
      {80.0, 7, 4, true, "The war lasted 60 seconds and killed 3..."},
      {200.0, 12, 0, true, "The war lasted 60 seconds and killed 3..."},
  };
  for (const Step& s : steps) {
    tanks->destroyed = s.destroyed;
    tanks->deserted = s.deserted;
    const std::vector<DrawnText> texts = frame(s.elapsed);
    EXPECT_EQ(game.session.gameOver, s.gameOver) << "at " << s.elapsed;
    if (!s.figures) {
      EXPECT_NE(find(texts, "Deserted: 4 / 5"), nullptr);
      continue;
    }
    // At 80.0 the count of deserters is back at 4, so this very string would appear if the
    // counters returned.
    EXPECT_EQ(find(texts, "Deserted: 4 / 5"), nullptr);
    const DrawnText* over = find(texts, "Game over!");
    ASSERT_NE(over, nullptr) << "at " << s.elapsed;
    EXPECT_EQ(over->y, 164);
    EXPECT_EQ(over->fontSize, 44);
    const DrawnText* figures = find(texts, s.figures);
    ASSERT_NE(figures, nullptr) << "at " << s.elapsed;
    EXPECT_EQ(figures->y, 314);
    EXPECT_EQ(figures->fontSize, 34);
    // The full 60.5 is kept, although the battle's clock reads 72 seconds at the third step and
    // 192 at the fourth.
    EXPECT_DOUBLE_EQ(game.session.warDuration, 60.5);
  }
}

// The length of the war freezes at once, at 30 - 8 = 22 seconds, but a count of 0 kills stays
// open: the first count above 0 (here 2) is taken and then kept, so the third kill no longer
// shows.
TEST_F(OverlayTest, WithNoKillsYetTheEndScreenCountsTheFirstOnes) {
  tanks->deserted = 5;
  EXPECT_NE(find(frame(30.0), "The war lasted 22 seconds and killed 0..."), nullptr);
  tanks->destroyed = 2;
  EXPECT_NE(find(frame(31.0), "The war lasted 22 seconds and killed 2..."), nullptr);
  tanks->destroyed = 3;
  EXPECT_NE(find(frame(32.0), "The war lasted 22 seconds and killed 2..."), nullptr);
}

TEST_F(OverlayTest, TheCreditsSitInTheirColumnsWithinTheWindow) {
  tanks->deserted = 5;
  const std::vector<DrawnText> texts = frame(50.0);
  struct Place {
    const char* text;
    float centre, top, size;
  };
  // Three makers in a row are centred on the quarters of the 1024 wide layout (256, 512, 768), two
  // on its thirds (341.33, 682.67). Within a row they must be listed from left to right, because
  // each is compared with the one before it.
  const Place places[] = {
      {"Thanks for playing our jam game:", 512, 464, 24},
      {MAKERS[0], 256, 524, 24},
      {MAKERS[1], 512, 524, 24},
      {MAKERS[2], 768, 524, 24},
      {MAKERS[3], 341.33334f, 584, 24},
      {MAKERS[4], 682.6667f, 584, 24},
      {MUSIC_CREDIT, 512, 664, 14},
  };
  float right[2] = {0, 0};  // the right edge of the previous line on each row
  for (const Place& p : places) {
    const DrawnText* t = find(texts, p.text);
    ASSERT_NE(t, nullptr) << p.text;
    Font* font = p.size == 24 ? game.assets.font24 : game.assets.font14;
    const float width = font->stringWidth(p.text);
    // The recorded x is the string's left edge, so half its width in its own font is added to get
    // the centre.
    EXPECT_NEAR(t->x + width / 2, p.centre, 1e-3) << p.text;
    EXPECT_EQ(t->y, p.top) << p.text;
    EXPECT_EQ(t->fontSize, p.size) << p.text;
    EXPECT_GE(t->x, 0) << p.text;
    EXPECT_LE(t->x + width, 1024) << p.text;
    // The makers of one row do not run into each other.
    const int row = p.top == 524 ? 0 : (p.top == 584 ? 1 : -1);
    if (row >= 0) {
      // At least 10 pixels must lie between neighbours. The first of a row is measured against 0,
      // the window's left edge.
      EXPECT_GT(t->x, right[row] + 10) << p.text << " touches its neighbour";
      right[row] = t->x + width;
    }
  }
  // The credits name the game's own makers, no people.
  for (const char* line : MAKERS) EXPECT_NE(std::strstr(line, "Brastel!"), nullptr) << line;
  EXPECT_NE(std::strstr(MUSIC_CREDIT, "Brastel!"), nullptr);
}

TEST_F(OverlayTest, ShadowsLieATwelfthOfTheFontSizeDownAndRight) {
  struct Case {
    Font* font;
    int offset;
  };
  const Assets& a = game.assets;
  const Case cases[] = {{a.font14, 1}, {a.font24, 2}, {a.font34, 2}, {a.font44, 3}};
  for (const Case& c : cases) {
    drawn.clear();
    game.assets.textRenderer->begin();
    game.assets.textRenderer->setFont(c.font);
    // drawText is called directly, without a model or frame(), so the shadow is checked for each
    // of the four fonts. One call must record exactly two entries, the shadow first.
    drawText(*game.assets.textRenderer, "Shadow", 100, 200);
    game.assets.textRenderer->end();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].color, SHADOW);
    EXPECT_EQ(drawn[0].x, 100 + c.offset) << "size " << c.font->size;
    EXPECT_EQ(drawn[0].y, 200 + c.offset) << "size " << c.font->size;
    EXPECT_EQ(drawn[1].color, WHITE);
    EXPECT_EQ(drawn[1].x, 100);
    EXPECT_EQ(drawn[1].y, 200);
  }
}

// Whether two strings' boxes (their width in the font, the font's height)
// overlap.
bool overlap(const DrawnText& a, float aWidth, const DrawnText& b, float bWidth) {
  // The comparisons are strict, so boxes that only touch do not overlap. "Paused" at 90 in size 44
  // reaches down to 134, and "Game over!" starts at 164: the third condition holds but the fourth,
  // 164 < 134, does not.
  return a.x < b.x + bWidth && b.x < a.x + aWidth && a.y < b.y + b.fontSize && b.y < a.y + a.fontSize;
}

TEST_F(OverlayTest, APauseIsShownCentredOverWhateverIsUnderItAndHidesNoneOfIt) {
  struct Case {
    double elapsed;
    int deserted;
    const char* under;
  };
  // The order matters, as the session is shared: the intro comes before the frame that ends it,
  // and the end screen last, because a war that is over stays over.
  const Case cases[] = {{3.0, 0, "Brastel!"}, {30.0, 0, "Time: 22"}, {30.0, 5, "Game over!"}};
  for (const Case& c : cases) {
    tanks->deserted = c.deserted;
    game.session.paused = true;
    std::vector<DrawnText> texts = frame(c.elapsed);
    EXPECT_NE(find(texts, c.under), nullptr) << c.under;
    const DrawnText* paused = find(texts, "Paused");
    ASSERT_NE(paused, nullptr) << c.under;
    EXPECT_NEAR(paused->x + game.assets.font44->stringWidth("Paused") / 2, 512, 1e-3);
    EXPECT_EQ(paused->y, 90);
    const float pausedWidth = game.assets.font44->stringWidth("Paused");
    for (const DrawnText& t : texts) {
      // paused points into texts, so comparing addresses leaves out that one entry and no other.
      if (&t == paused) continue;
      // The record keeps a string's size but not its font, so the font is looked up again by size
      // to measure the width.
      Font* font = Font::load("Data/Fonts/arial", FontStyle(), t.fontSize);
      EXPECT_FALSE(overlap(*paused, pausedWidth, t, font->stringWidth(t.text.c_str()))) << "over " << t.text;
    }
    game.session.paused = false;
    EXPECT_EQ(find(frame(c.elapsed), "Paused"), nullptr);
  }
}

// The overlay needs no battle: what it shows comes from its model alone.
TEST_F(OverlayTest, TheOverlayDrawsFromItsModelAlone) {
  struct Case {
    const char* what;
    OverlayModel model;
    std::vector<std::string> shown;
    const char* notShown;
  };
  OverlayModel hud;
  hud.intro = false;
  hud.warSeconds = 62;
  hud.destroyed = 3;
  hud.deserted = 2;
  // Copied from the counters' model, so destroyed is still 3 while killed is 9: the line must take
  // killed, and cut 61.7 to 61.
  OverlayModel over = hud;
  over.gameOver = true;
  over.warDuration = 61.7;
  over.killed = 9;
  OverlayModel helpInIntro;
  helpInIntro.intro = true;
  helpInIntro.helpShown = true;
  OverlayModel helpInWar = hud;
  helpInWar.helpShown = true;
  // Paused as well, yet "Paused" must not be drawn: the help takes its place, while the counters
  // stay.
  helpInWar.paused = true;
  OverlayModel noticed = over;
  noticed.notice = "Volume 70 %";
  noticed.marks[0] = {300, 200, true};
  noticed.marks[1] = {600, 500, false};
  // Tells the overlay how many entries of marks are filled. The two differ in their flag, so both
  // signs, "[   ]" and "x", have to appear.
  noticed.markCount = 2;
  const Case cases[] = {
      {"a notice and the marks", noticed, {"Game over!", "Volume 70 %", "[   ]", "x"}, "Time: 62"},
      {"the counters", hud, {"Time: 62", "Destroyed: 3", "Deserted: 2 / 5"}, "Game over!"},
      {"the end screen", over, {"Game over!", "The war lasted 61 seconds and killed 9..."}, "Time: 62"},
      {"the help in the intro", helpInIntro, {"Keys and buttons"}, "Brastel!"},
      {"the help over the counters", helpInWar, {"Keys and buttons", "Time: 62"}, "Paused"},
  };
  delete game.session.battle;  // nothing of a battle to read
  // The session and the fixture both let go of the deleted battle, so neither keeps a pointer to
  // freed memory for the draws below or for the teardown.
  game.session.battle = nullptr;
  tanks = nullptr;
  for (const Case& c : cases) {
    drawn.clear();
    drawOverlay(game.assets, game.view, c.model);
    // Shadows are in this list too. That does no harm here, since only whether a text is present
    // or absent is asked.
    const std::vector<std::string> texts = strings(drawn);
    for (const std::string& text : c.shown)
      EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << c.what << ": " << text;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), c.notShown), texts.end()) << c.what << ": " << c.notShown;
  }
}

// F1's help names every key and button the game answers to.
TEST_F(OverlayTest, TheHelpListsEveryKeyAndButton) {
  OverlayModel help;
  help.intro = false;
  help.warSeconds = 22;
  help.helpShown = true;
  drawn.clear();
  drawOverlay(game.assets, game.view, help);
  std::string all;
  // The line break after each string keeps a key's name from being found across the end of one
  // string and the start of the next.
  for (const DrawnText& t : drawn) all += t.text + "\n";
  for (const char* key : {"Arrow keys", "pointer at an edge", "Mouse wheel", "Home", "Left click", "hold A",
                          "Right click", "Space", "Enter", "P:", "M:", "- and +", "F1:", "F11:", "F12:", "Escape"})
    EXPECT_NE(all.find(key), std::string::npos) << key;
}

// In the smallest window the game allows, and in narrow or low ones above
// it, every line of every screen is drawn 9 pixels high or more, and within
// the window.
TEST_F(OverlayTest, AtTheSmallestWindowEveryLineCanBeRead) {
  struct Size {
    int width, height;
  };
  // The smallest size in both directions, then each smallest side with a long other one, so that
  // both width and height get to limit the scale.
  const Size sizes[] = {{SMALLEST_WINDOW_WIDTH, SMALLEST_WINDOW_HEIGHT},
                        {SMALLEST_WINDOW_WIDTH, 1200},
                        {1600, SMALLEST_WINDOW_HEIGHT}};
  OverlayModel intro, over, help;
  intro.intro = true;
  over.intro = false;
  over.warSeconds = 62;
  over.gameOver = true;
  help.intro = false;
  help.warSeconds = 62;
  help.helpShown = true;
  delete game.session.battle;
  game.session.battle = nullptr;
  tanks = nullptr;
  for (const Size& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    game.view.viewWidth = s.width;
    game.view.viewHeight = s.height;
    for (const OverlayModel& model : {intro, over, help}) {
      drawn.clear();
      drawOverlay(game.assets, game.view, model);
      ASSERT_FALSE(drawn.empty());
      // Window pixels per layout pixel, from the text's projection.
      const mat4& p = game.assets.textRenderer->projection;
      // The projection maps the layout's width to 2 units, so p(0, 0) is 2 / layout width. A 1024
      // wide layout in a 512 wide window gives 2 / 1024 * 512 / 2 = 0.5, and text of size 24 would
      // come out 12 pixels high.
      const float scale = p(0, 0) * s.width / 2;
      // Layout y grows downwards and the projection's upwards, hence the minus sign. Both
      // directions must give the same scale.
      EXPECT_NEAR(-p(1, 1) * s.height / 2, scale, 1e-3) << "the text is stretched";
      const float canvasWidth = 2 / p(0, 0);
      for (const DrawnText& t : drawn) {
        EXPECT_GE(t.fontSize * scale, 9.0f) << t.text;
        EXPECT_GE(t.x, 0) << t.text;
        const Assets& a = game.assets;
        Font* font = t.fontSize == 14 ? a.font14 : t.fontSize == 24 ? a.font24 : t.fontSize == 34 ? a.font34 : a.font44;
        // Shadows are measured here as well, and they lie up to 3 pixels to the right of their
        // strings, in size 44.
        EXPECT_LE(t.x + font->stringWidth(t.text.c_str()), canvasWidth + 3) << t.text;
      }
    }
  }
}

// The notice stands at the top, within the window and clear of every
// screen's lines; one too long for a line is said smaller, on more lines.
TEST_F(OverlayTest, TheNoticeHidesNoLineOfAnyScreen) {
  OverlayModel intro;
  intro.intro = true;
  OverlayModel hud;
  hud.intro = false;
  hud.warSeconds = 32;
  OverlayModel over = hud;
  over.gameOver = true;
  OverlayModel help = hud;
  help.helpShown = true;
  const OverlayModel screens[] = {intro, hud, over, help};
  struct Case {
    std::string notice;
    size_t lines;
  };
  const Case cases[] = {
      {"Volume 70 %", 1},
      {"The screenshot could not be saved: /home/somebody/.local/share/brastel/screenshots/"
       "brastel-2026-12-16-03-12-29-123.png: No space left on device.",
       3},
  };
  for (const Case& c : cases) {
    // Taken by value, because the pause and the notice are set on each copy and must not carry
    // over to the next notice.
    for (OverlayModel model : screens) {
      // With the pause on, the "Paused" line is among those the notice has to keep clear of, on
      // the screens that draw it.
      model.paused = true;
      drawn.clear();
      drawOverlay(game.assets, game.view, model);
      // The same model is drawn without and then with the notice. The notice is drawn last, so
      // entries from this index on belong to it; if it were drawn earlier, the split below would
      // sort lines wrongly.
      const size_t without = drawn.size();
      model.notice = c.notice.c_str();
      drawn.clear();
      drawOverlay(game.assets, game.view, model);
      // The notice's lines: the white strings drawn after the rest.
      std::vector<DrawnText> lines, rest;
      for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].color != WHITE) continue;
        (i >= without ? lines : rest).push_back(drawn[i]);
      }
      ASSERT_EQ(lines.size(), c.lines) << c.notice;
      std::string joined;
      // Joining with single spaces must give the whole notice back, which shows that it is broken
      // only at spaces and that no word is lost, cut or repeated.
      for (const DrawnText& line : lines) joined += (joined.empty() ? "" : " ") + line.text;
      EXPECT_EQ(joined, c.notice);
      for (const DrawnText& line : lines) {
        const float width = Font::load("Data/Fonts/arial", FontStyle(), line.fontSize)->stringWidth(line.text.c_str());
        EXPECT_GE(line.x, 0) << line.text;
        EXPECT_LE(line.x + width, 1024) << line.text;
        EXPECT_LE(line.y + line.fontSize, 768) << line.text;
        // Each line of the notice is held against each line of the screen beneath, but not against
        // the notice's own other lines.
        for (const DrawnText& t : rest) {
          Font* font = Font::load("Data/Fonts/arial", FontStyle(), t.fontSize);
          EXPECT_FALSE(overlap(line, width, t, font->stringWidth(t.text.c_str()))) << line.text << " over " << t.text;
        }
      }
    }
  }
}
