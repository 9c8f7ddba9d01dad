// A seeded war ticked to its end: the end screen comes on the tick of the
// fifth deserter, with the war's length and toll, and stays with the same
// figures while the battle goes on under it.
#include <Tesk/System.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Draw/Overlay.h"
#include "Game/Game.h"
#include "Game/StartUp.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "PlayerFixture.h"
#include "Session/Camera.h"
#include "Session/WarRecording.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

using namespace Tesk;
namespace fs = std::filesystem;

namespace {
const int GIVE_UP_STEPS = 60 * 60 * 20;  // twenty minutes of war

bool drew(const std::vector<DrawnText>& drawn, const std::string& text) {
  for (const DrawnText& t : drawn)
    if (t.text == text) return true;
  return false;
}
}  // namespace

TEST(EndScreen, ASeededWarEndsOnTheEndScreenWithItsFiguresKept) {
  REQUIRE_DISPLAY();
  const std::string testFolder = fs::current_path().string();
  const std::string data = makeTempDir();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  setenv("BRASTEL_SEED", "1", 1);
  Game game;
  startUp(game);
  ASSERT_NE(game.session.battle, nullptr);
  skipIntro(game.session, game.view);  // from above, as after the intro

  std::vector<DrawnText> drawn;
  overlayRecord = &drawn;
  int steps = 0;
  while (game.session.battle->tankSystem.deserted <= 4 && steps < GIVE_UP_STEPS) {
    EXPECT_FALSE(game.session.gameOver);
    tick(game.session, game.view, game.input);
    ++steps;
  }
  ASSERT_GT(game.session.battle->tankSystem.deserted, 4) << "no end in twenty minutes of war";
  EXPECT_TRUE(game.session.gameOver);
  EXPECT_EQ(game.session.warDuration, steps / 60.0);
  const double elapsed = gameSeconds(game.session);
  const int destroyed = game.session.battle->tankSystem.destroyed;
  char figures[256];
  std::snprintf(figures, sizeof figures, "The war lasted %i seconds and killed %i...", steps / 60, destroyed);

  // The war goes into the player's record, the first there: a new record.
  keepWar(game.session, game.folders, game.writes);
  EXPECT_EQ(game.session.recordLine, "A new record!");

  // The frame of the fifth deserter's tick shows the end screen, the
  // player's lines under it; it is kept as a picture (the game's F12 path)
  // for the docs.
  game.input.screenshotWanted = true;
  drawFrame(game, elapsed);
  EXPECT_TRUE(drew(drawn, "Game over!"));
  EXPECT_TRUE(drew(drawn, figures)) << figures;
  EXPECT_TRUE(drew(drawn, "Thanks for playing our jam game:"));
  EXPECT_TRUE(drew(drawn, "A new record!"));
  EXPECT_TRUE(drew(drawn, "Press Enter for a new war"));
  EXPECT_FALSE(drew(drawn, "Deserted: 5 / 5"));
  for (const DrawnText& t : drawn) {
    if (t.text == "Game over!" && t.color == 0xFFFFFFFF) {
      EXPECT_EQ(t.y, 164);
    }
    if (t.text == "Press Enter for a new war") {
      EXPECT_LE(t.y + t.fontSize, 768);
    }
  }
  for (const fs::directory_entry& e : fs::directory_iterator(data + "/brastel/screenshots")) {
    if (e.path().filename().string().rfind("brastel-", 0) != 0) continue;
    fs::rename(e.path(), testFolder + "/endscreen-record.png");
    break;
  }
  EXPECT_TRUE(fs::exists(testFolder + "/endscreen-record.png"));

  // The same war once more is no longer than the record: the record is said.
  game.session.warKept = false;
  keepWar(game.session, game.folders, game.writes);
  EXPECT_EQ(game.session.recordLine, "Your longest war: " + std::to_string(steps / 60) + " seconds");
  WarRecords records;
  ASSERT_TRUE(readWarRecords(data + "/brastel/wars.tsv", &records));
  ASSERT_EQ(records.wars.size(), 2u);
  EXPECT_NEAR(records.wars[0].seconds, steps / 60.0, 0.051);
  EXPECT_EQ(records.wars[0].destroyed, destroyed);
  EXPECT_EQ(records.wars[0].seed, 1);
  EXPECT_FALSE(records.wars[0].orders);

  // Ten more seconds of battle: it goes on, the figures do not.
  for (int i = 0; i < 600; ++i) tick(game.session, game.view, game.input);
  drawn.clear();
  drawFrame(game, gameSeconds(game.session));
  EXPECT_TRUE(drew(drawn, "Game over!"));
  EXPECT_TRUE(drew(drawn, figures)) << figures;
  overlayRecord = nullptr;
}
