// What the game says on screen that it did, and the settings the player's
// keys change: the volume's steps and what the screen says of them, how long
// a notice stands, the marks of a right-click order, and when a new window
// size or a changed setting is written.
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "Draw/Overlay.h"
#include "Game/Hud.h"
#include "Game/Notices.h"
#include "Game/Options.h"
#include "Game/RunSettings.h"
#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/SettingsFile.h"
#include "PlayerFiles/WriterThread.h"
#include "PlayerFixture.h"
#include "Session/Session.h"
#include "Support/OwnXServer.h"
#include "Support/TempDirs.h"

using namespace Tesk;

TEST(VolumeKeys, StepOnTheTenPercentGridWithinItsLimits) {
  struct Case {
    int from, direction, to;
  };
  const Case cases[] = {{100, -1, 90}, {90, -1, 80}, {73, -1, 70}, {73, +1, 80}, {70, +1, 80},
                        {10, -1, 0},   {0, -1, 0},   {0, +1, 10},  {100, +1, 100}, {95, +1, 100}, {1, -1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(steppedVolume(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(VolumeKeys, TheNoticeSaysTheVolumeAndWhetherItIsHeard) {
  struct Case {
    int music, effects;
    bool heard;
    const char* notice;
  };
  const Case cases[] = {{70, 70, true, "Volume 70 %"},
                        {0, 0, true, "Volume 0 %"},
                        {40, 90, true, "Music 40 %, effects 90 %"},
                        {70, 70, false, "Volume 70 %, sound off"}};
  for (const Case& c : cases) {
    Settings s;
    s.musicVolume = c.music;
    s.effectsVolume = c.effects;
    EXPECT_EQ(volumeNotice(s, c.heard), c.notice);
  }
  // Each step is heard as quieter than the one before; the gain is a square.
  EXPECT_FLOAT_EQ(volumeGain(100), 1.0f);
  EXPECT_FLOAT_EQ(volumeGain(50), 0.25f);
  EXPECT_FLOAT_EQ(volumeGain(0), 0.0f);
}

TEST(Notices, StandTwoSecondsFromTheFrameThatFirstShowsThem) {
  Notices n;
  showNotice(n, "Sound off");
  // Said during a long start-up: its time starts with the first frame.
  ageNotices(n, 100.0);
  ageNotices(n, 101.9);
  EXPECT_EQ(n.text, "Sound off");
  // A new notice takes the place of the old one, and starts anew.
  showNotice(n, "Sound on");
  ageNotices(n, 101.95);
  ageNotices(n, 103.9);
  EXPECT_EQ(n.text, "Sound on");
  ageNotices(n, 103.95);
  EXPECT_EQ(n.text, "");
}

TEST(Notices, AnOrderIsMarkedOncePerPlaceAndANewOrderReplacesIt) {
  Notices n;
  // Three tanks sent to the same ground, each at its own height; one sent
  // to attack a tank there.
  markOrder(n, vec3(10, 0.5f, 20), false);
  markOrder(n, vec3(10.4f, 2.0f, 20.3f), false);
  markOrder(n, vec3(40, 1, -5), false);
  markOrder(n, vec3(10, 1, 20), true);
  ASSERT_EQ(n.markers.size(), 3u);
  ageNotices(n, 50.0);
  // The next order, once these were shown, replaces them.
  markOrder(n, vec3(-30, 1, 0), true);
  ASSERT_EQ(n.markers.size(), 1u);
  EXPECT_TRUE(n.markers[0].attack);
  ageNotices(n, 50.5);
  ageNotices(n, 52.49);
  EXPECT_EQ(n.markers.size(), 1u);
  ageNotices(n, 52.5);
  EXPECT_TRUE(n.markers.empty());
}

// The player's right clicks, as the session hands their orders to the
// screen: an attack is marked on the attacked tank, a move on the ground,
// once for the tanks sent there together; the marks land on the window where
// the tank is drawn.
TEST_F(PlayerTest, ARightClickMarksWhereTheOrderGoes) {
  game.session.showOrder = markOrderEvent;
  game.session.showOrderUser = &game.notices;
  const vec3 down(0, -1, 0);
  Tank* a = addTank(0, vec3(-20, 1, 0));
  addTank(0, vec3(-10, 1, 0));
  Tank* enemy = addTank(1, vec3(30, 1, 10));
  // A selected, B added with A held.
  applyAction(game.session, game.view, PlayerAction{PlayerAction::Select, vec3(-20, 50, 0), down});
  applyAction(game.session, game.view, PlayerAction{PlayerAction::ControlOn, vec3(), vec3()});
  applyAction(game.session, game.view, PlayerAction{PlayerAction::Select, vec3(-10, 50, 0), down});
  applyAction(game.session, game.view, PlayerAction{PlayerAction::ControlOff, vec3(), vec3()});
  ASSERT_TRUE(a->selected);

  applyAction(game.session, game.view, PlayerAction{PlayerAction::Command, vec3(30, 50, 10), down});
  ASSERT_EQ(game.notices.markers.size(), 1u);
  EXPECT_TRUE(game.notices.markers[0].attack);
  EXPECT_NEAR(game.notices.markers[0].position.x, enemy->position.x, 1e-4);
  EXPECT_NEAR(game.notices.markers[0].position.z, enemy->position.z, 1e-4);

  // Seen from above, the mark is drawn where the tank is.
  poseCamera(game.view);
  OverlayModel model;
  addNotices(model, game.notices, game.view);
  ASSERT_EQ(model.markCount, 1);
  const vec3 towardsMark = normalize(unproject(game.view, model.marks[0].x, model.marks[0].y) - game.view.eye);
  const vec3 towardsTank = normalize(enemy->position - game.view.eye);
  EXPECT_GT(towardsMark.dot(towardsTank), 0.9999f);

  // Shown, then the next order: both tanks to the open ground, one mark.
  ageNotices(game.notices, 10.0);
  applyAction(game.session, game.view, PlayerAction{PlayerAction::Command, vec3(0, 50, -40), down});
  ASSERT_EQ(game.notices.markers.size(), 1u);
  EXPECT_FALSE(game.notices.markers[0].attack);
  EXPECT_NEAR(game.notices.markers[0].position.z, -40, 1e-3);

  // No selection: no order, no mark.
  game.notices.markers.clear();
  applyAction(game.session, game.view, PlayerAction{PlayerAction::Select, vec3(0, 50, 60), down});
  applyAction(game.session, game.view, PlayerAction{PlayerAction::Command, vec3(0, 50, -40), down});
  EXPECT_TRUE(game.notices.markers.empty());
}

namespace {
Settings fileSettings(const std::string& path) {
  std::vector<std::string> warnings;
  Settings s = readSettings(path, &warnings);
  EXPECT_TRUE(warnings.empty());
  return s;
}
}  // namespace

// A drag of the border gives many sizes; the one it comes to rest at is
// written once, a moment later; full screen sizes never are.
TEST(RunSettings, AWindowSizeIsWrittenOnceItHasStoodAMoment) {
  const std::string path = makeTempDir() + "/brastel/settings.ini";
  GameOptions options;
  RunSettings kept;
  Notices notices;
  WriterThread writes;  // not started: each write is done where it is given
  takeSettings(kept, path, options);
  EXPECT_EQ(options.width, 1024);
  struct Step {
    double time;
    int width, height;
    bool fullscreen;
    bool written;  // the file exists after this frame
    int fileWidth;
  };
  const Step steps[] = {
      {0.0, 1024, 768, false, false, 0},   // as it opened: nothing to write
      {1.5, 1024, 768, false, false, 0},
      {2.0, 900, 700, false, false, 0},    // the drag
      {2.1, 850, 650, false, false, 0},
      {2.2, 800, 600, false, false, 0},
      {3.1, 800, 600, false, false, 0},    // still less than a second
      {3.3, 800, 600, false, true, 800},   // it has stood: written
      {4.0, 1280, 1024, true, true, 800},  // full screen: not a window size
      {6.0, 1280, 1024, true, true, 800},
      {6.1, 800, 600, false, true, 800},   // back to the window it was
      {8.0, 800, 600, false, true, 800},
  };
  for (const Step& s : steps) {
    noteWindowSize(kept, notices, writes, s.width, s.height, s.fullscreen, s.time);
    EXPECT_EQ(readFile(path).empty(), !s.written) << "at " << s.time;
    if (s.written) {
      EXPECT_EQ(fileSettings(path).width, s.fileWidth) << "at " << s.time;
    }
  }
  EXPECT_EQ(fileSettings(path).height, 600);
  // A size still moving when the game ends is written at the end.
  noteWindowSize(kept, notices, writes, 700, 500, false, 9.0);
  saveWaitingSize(kept, notices, writes);
  EXPECT_EQ(fileSettings(path).width, 700);
  EXPECT_TRUE(notices.text.empty());
}

// What the command line gives wins for the run and is never written over
// the file's: a change in the game writes the file's own values with it.
TEST(RunSettings, TheCommandLineWinsForTheRunAndIsNotSaved) {
  const std::string path = makeTempDir() + "/settings.ini";
  Settings saved;
  saved.width = 800;
  saved.height = 600;
  saved.fullscreen = true;
  saved.musicVolume = 40;
  std::string error;
  ASSERT_TRUE(writeSettings(path, saved, &error)) << error;

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int width, height;
    bool fullscreen;
  };
  const Case cases[] = {
      {"no options", {}, 800, 600, true},
      {"--window", {"--window", "1280x960"}, 1280, 960, true},
      {"--fullscreen", {"--fullscreen"}, 800, 600, true},
      {"--window and --mute", {"--window", "700x525", "--mute"}, 700, 525, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"brastel"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    GameOptions options;
    std::string text;
    ASSERT_EQ(parseOptions((int)argv.size(), argv.data(), &options, &text), OptionsPlay) << c.what;
    RunSettings kept;
    Notices notices;
    WriterThread writes;
    takeSettings(kept, path, options);
    EXPECT_EQ(options.width, c.width) << c.what;
    EXPECT_EQ(options.height, c.height) << c.what;
    EXPECT_EQ(options.fullscreen, c.fullscreen) << c.what;
    // A volume key in this run writes the file's size, not the run's.
    kept.file.musicVolume = steppedVolume(kept.file.musicVolume, -1);
    saveSettings(kept, notices, writes);
    const Settings now = fileSettings(path);
    EXPECT_EQ(now.width, 800) << c.what;
    EXPECT_EQ(now.height, 600) << c.what;
    EXPECT_TRUE(now.fullscreen) << c.what;
    ASSERT_TRUE(writeSettings(path, saved, &error)) << error;
  }
}

// A setting that cannot be written is said on screen; the game goes on
// with it changed for the run. Written by the game's writer thread, it is
// said once the thread is done and the next frame collects what it found;
// the settings of a later change are written after the earlier ones.
TEST(RunSettings, ASettingThatCannotBeWrittenIsSaidOnScreen) {
  for (const bool onThread : {false, true}) {
    SCOPED_TRACE(onThread ? "on the writer thread" : "at once");
    const std::string dir = makeTempDir();
    // A file where the configuration folder should be.
    const std::string blocker = dir + "/brastel";
    ASSERT_TRUE(writeWholeFile(blocker, "x", 1, nullptr));
    RunSettings kept;
    Notices notices;
    WriterThread writes;
    if (onThread) startWriterThread(writes);
    GameOptions options;
    takeSettings(kept, blocker + "/settings.ini", options);
    kept.file.sound = false;
    saveSettings(kept, notices, writes);
    if (onThread) {
      EXPECT_TRUE(notices.text.empty()) << "said before the frame that collects it";
      finishWrites(writes);
    }
    EXPECT_EQ(notices.text.rfind("The settings could not be saved: ", 0), 0u) << notices.text;
    EXPECT_NE(notices.text.find(blocker), std::string::npos) << notices.text;
    EXPECT_FALSE(kept.file.sound);

    // Once the folder can be written, the last change is the file's.
    ASSERT_EQ(unlink(blocker.c_str()), 0);
    notices = Notices();
    for (int volume : {90, 80, 70}) {
      kept.file.musicVolume = volume;
      saveSettings(kept, notices, writes);
    }
    finishWrites(writes);
    EXPECT_TRUE(notices.text.empty()) << notices.text;
    EXPECT_EQ(fileSettings(blocker + "/settings.ini").musicVolume, 70);
    EXPECT_FALSE(fileSettings(blocker + "/settings.ini").sound);
  }
}
