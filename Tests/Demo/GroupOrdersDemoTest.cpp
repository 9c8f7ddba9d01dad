// The demo format's second version: the box, double-click, group and help
// actions are written and read back whole and play back in step, while a
// demo of the first version (the shipped ones) still plays.
#include <gtest/gtest.h>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Session/Camera.h"
#include "Session/Version.h"
#include "Support/HeadlessGame.h"
#include "Support/Processes.h"
#include "Support/TempDirs.h"
#include "World/Terrain.h"

using Tesk::vec3;

namespace {

// The offset moves the origin's x and the corners' z, so two boxes with different offsets differ
// in both. No two corners are alike, which lets a lost or swapped one show: with 0.5, corner 0 is
// (0, -1, 0.5) and corner 3 is (0.3, -1, 0.2).
PlayerAction boxAction(PlayerAction::Kind kind, float offset) {
  PlayerAction a{kind, vec3(1 + offset, 150, -2), vec3(0, -1, 0.25f)};
  for (int i = 0; i < 4; ++i) a.corners[i] = vec3(0.1f * i, -1, offset - 0.1f * i);
  return a;
}

// The group is taken unchecked, so the refusal test can pass 0 and 10.
PlayerAction groupAction(PlayerAction::Kind kind, int group) {
  PlayerAction a{kind, vec3(), vec3()};
  a.group = group;
  return a;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Compares exactly, with no tolerance. A direction or corners count only for kinds that have them,
// as told by actionHasRay and actionHasBox, so a difference in a field the kind doesn't use is no
// failure.
bool sameAction(const PlayerAction& a, const PlayerAction& b) {
  if (a.kind != b.kind || a.seed != b.seed || a.group != b.group) return false;
  if (!(a.origin == b.origin)) return false;
  if (actionHasRay(a.kind) && !(a.direction == b.direction)) return false;
  if (actionHasBox(a.kind))
    for (int i = 0; i < 4; ++i)
      if (!(a.corners[i] == b.corners[i])) return false;
  return true;
}

TEST(DemoFormat2, TheNewActionsAreReadBackWhole) {
  const std::string path = makeTempDir() + "/groups.demo";
  // The two groups are the ends of the accepted range, 1 and 9.
  const PlayerAction written[] = {
      boxAction(PlayerAction::BoxSelect, 0.5f), boxAction(PlayerAction::SelectSide, -0.5f),
      groupAction(PlayerAction::KeepGroup, 1),  groupAction(PlayerAction::RecallGroup, 9),
      PlayerAction{PlayerAction::Help, vec3(), vec3()},
  };
  DemoWriter writer;
  ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 3));
  for (const PlayerAction& a : written) writer.action(a);
  writer.tick(0, 0, 1);
  // One tick was written, so the count is 1. The 42 takes the place of a game digest; no battle is
  // played here, so it need not match one.
  ASSERT_TRUE(writer.finish(1, 42)) << writer.error;
  Demo demo;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), demo, message)) << message;
  EXPECT_EQ(demo.formatVersion, DEMO_FORMAT_VERSION);
  // Must stop the test on a mismatch, as the loop below indexes five actions.
  ASSERT_EQ(demo.actions.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(sameAction(demo.actions[i], written[i])) << "action " << i;
}

// Refusal comes at two places: an action too new for the demo's version fails in the writer, while
// a bad value is written without complaint and fails in the reader.
TEST(DemoFormat2, ActionsTheFormatCannotHoldAreRefused) {
  const std::string path = makeTempDir() + "/odd.demo";
  struct Case {
    const char* what;
    uint32_t version;
    PlayerAction action;
    const char* expected;  // the reader's complaint, or "" for a writer that fails
  };
  PlayerAction nanBox = boxAction(PlayerAction::BoxSelect, 0);
  // Just one coordinate of the third corner is spoilt, so a reader that looked at the first corner
  // alone would miss it.
  nanBox.corners[2].y = std::nanf("");
  const Case cases[] = {
      {"a box in a demo of version 1", 1, boxAction(PlayerAction::BoxSelect, 0), ""},
      {"a group in a demo of version 1", 1, groupAction(PlayerAction::KeepGroup, 2), ""},
      {"group 0", 2, groupAction(PlayerAction::RecallGroup, 0), "a group that is not 1 to 9"},
      {"group 10", 2, groupAction(PlayerAction::KeepGroup, 10), "a group that is not 1 to 9"},
      {"a box that is not a number", 2, nanBox, "a box that is not a number"},
  };
  for (const Case& c : cases) {
    DemoWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 1, c.version));
    writer.action(c.action);
    writer.tick(0, 0, 0);
    const bool finished = writer.finish(1, 0);
    // The writer's failure is looked for at finish, not at action(). Such a demo is never loaded,
    // hence the continue.
    if (c.expected[0] == '\0') {
      EXPECT_FALSE(finished) << c.what;
      EXPECT_NE(writer.error.find("an action of format version 2 in a demo of version 1"), std::string::npos)
          << c.what << ": " << writer.error;
      continue;
    }
    ASSERT_TRUE(finished) << c.what;
    Demo demo;
    std::string message;
    EXPECT_FALSE(loadDemo(path.c_str(), demo, message)) << c.what;
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
  }
}

// A demo of version 1 that holds a later version's action is damaged.
TEST(DemoFormat2, AFirstVersionDemoWithALaterActionIsDamaged) {
  const std::string path = makeTempDir() + "/old.demo";
  DemoWriter writer;
  // Opened without a version: asked for version 1, the writer would refuse the group action, so
  // the mismatch has to be made in the bytes afterwards.
  ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 1));
  writer.action(groupAction(PlayerAction::KeepGroup, 2));
  writer.tick(0, 0, 0);
  ASSERT_TRUE(writer.finish(1, 0));
  // The header's version set to 1, the checksum (FNV-1a of every byte before
  // it, as docs/demo-format.md gives it) made anew.
  std::string bytes = readBytes(path);
  bytes[8] = 1;
  uint32_t sum = 2166136261u;
  // The last four bytes hold the sum and are left out of it. The cast keeps a byte such as 0xFF
  // from being sign-extended and flipping the sum's upper bits too.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) sum = (sum ^ (uint8_t)bytes[i]) * 16777619u;
  // Lowest byte first: a sum of 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = (char)(sum >> (8 * i));
  Demo demo;
  std::string problem;
  EXPECT_FALSE(parseDemo((const uint8_t*)bytes.data(), bytes.size(), demo, problem));
  EXPECT_NE(problem.find("an action of a later format"), std::string::npos) << problem;
}

TEST(DemoFormat2, TheShippedDemosAreOfTheFirstVersion) {
  // The demo names below are relative to this folder. The change lasts for the whole process, not
  // just this test.
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  for (const char* name : {"Data/Demos/war.demo", "Data/Demos/low.demo"}) {
    Demo demo;
    std::string message;
    ASSERT_TRUE(loadDemo(name, demo, message)) << message;
    EXPECT_EQ(demo.formatVersion, 1u) << name;
  }
}

// A war of 40 seconds recorded with every new way of selecting (a box, a
// group kept and recalled, a double click) and the help, played back by the
// game's own ticks to the same state.
TEST(DemoFormat2, AWarWithBoxesGroupsAndDoubleClicksPlaysBackInStep) {
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  // Declared ahead of both games so that it is destroyed after them: each battle is handed only a
  // raw pointer to it.
  std::unique_ptr<HeightField> ground;
  const std::string path = makeTempDir() + "/groups.demo";
  Tesk::setLogLevel(Tesk::Warning);
  uint64_t recorded = 0;
  size_t selectedAfterRecall = 0;
  {
    HeadlessGame game;
    Session& session = game.session;
    View& view = game.view;
    session.demo.mode = DemoSession::Record;
    ASSERT_TRUE(session.demo.writer.open(path.c_str(), gameVersion(), 21));
    // Same seed as the writer was given, and restarted before the ground and the battle are made.
    // Playback repeats this order, so whatever these steps draw comes out the same.
    Tesk::Random::restart(21);
    ground.reset(loadGround(TERRAIN_SIZE, STONE_COUNT));
    newBattle(session, ground.get());
    applyAction(session, view, PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
    // The test never calls the writer's action() or tick() here; in Record mode that is left to
    // applyAction and tick.
    const auto act = [&](PlayerAction a) { applyAction(session, view, a); };
    // 60 ticks to the second, so 2400 in all, the number the playback's line must name.
    while (session.ticks < 40 * 60) {
      // Posed before the tick's actions, since their rays start at view.eye and the box corners
      // are worked out from the view.
      poseCamera(view);
      if (session.ticks == 15 * 60) {
        // The left half of the window, dragged as a box.
        PlayerAction box{PlayerAction::BoxSelect, view.eye, vec3()};
        boxCorners(view, 0, 0, 512, 768, box.corners);
        act(box);
        // Follows the box at once, so the group keeps what the box took.
        act(groupAction(PlayerAction::KeepGroup, 1));
        act(PlayerAction{PlayerAction::Command, view.eye, Tesk::normalize(vec3(-80, 4, -60) - view.eye)});
      }
      // The war may have left no tank by now, and back() on an empty list is undefined; the click
      // is then left out.
      if (session.ticks == 20 * 60 && !session.battle->tankSystem.tanks.empty()) {
        // A double click on the last tank: its side in view.
        PlayerAction side{PlayerAction::SelectSide, view.eye,
                          Tesk::normalize(session.battle->tankSystem.tanks.back()->position - view.eye)};
        boxCorners(view, 0, 0, 1024, 768, side.corners);
        // A double click's first click selects as usual, so Select goes ahead of SelectSide, along
        // the same ray.
        act(PlayerAction{PlayerAction::Select, side.origin, side.direction});
        act(side);
        act(PlayerAction{PlayerAction::Command, view.eye, Tesk::normalize(vec3(80, 4, 60) - view.eye)});
      }
      if (session.ticks == 25 * 60) act(PlayerAction{PlayerAction::Help, vec3(), vec3()});
      if (session.ticks == 27 * 60) act(PlayerAction{PlayerAction::Help, vec3(), vec3()});
      if (session.ticks == 30 * 60) {
        act(groupAction(PlayerAction::RecallGroup, 1));
        // Counted right after the recall, before more ticks can cost the group a tank.
        selectedAfterRecall = session.battle->tankSystem.selection.size();
        act(PlayerAction{PlayerAction::Command, view.eye, Tesk::normalize(vec3(0, 4, 0) - view.eye)});
      }
      tick(session, view, game.input);
    }
    // Taken while the recorded game still exists; it goes into the demo and is also kept for the
    // last check below.
    recorded = gameDigest(session);
    ASSERT_TRUE(session.demo.writer.finish(session.ticks, recorded));
  }
  EXPECT_GT(selectedAfterRecall, 1u) << "the box took too few tanks to show a group";

  HeadlessGame game;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), game.session.demo.demo, message)) << message;
  EXPECT_EQ(game.session.demo.demo.formatVersion, 2u);
  game.session.demo.mode = DemoSession::Play;
  // The seed comes from the demo, not from the 21 above, so a seed stored wrongly would show as a
  // different war.
  Tesk::Random::restart(game.session.demo.demo.seed);
  ground.reset(loadGround(TERRAIN_SIZE, STONE_COUNT));
  newBattle(game.session, ground.get());
  game.view.zoom = game.view.previousZoom = introZoom(0);
  // The verdict is printed to standard output. No ASSERT may stand before the capture ends, as its
  // early return would leave the output captured.
  testing::internal::CaptureStdout();
  // No action is given here: they come from the demo. The guard, far above 2400, turns a playback
  // that never finishes into a failed check instead of a hang.
  for (int guard = 0; !game.session.demo.finished && guard < 100000; ++guard)
    tick(game.session, game.view, game.input);
  const std::string line = testing::internal::GetCapturedStdout();
  Tesk::setLogLevel(Tesk::Info);
  EXPECT_EQ(game.session.demo.exitStatus, 0) << line;
  EXPECT_NE(line.find("played 2400 ticks in step"), std::string::npos) << line;
  // Compares the end state directly, apart from the playback's own verdict in the two checks
  // above.
  EXPECT_EQ(gameDigest(game.session), recorded);
}

}  // namespace
