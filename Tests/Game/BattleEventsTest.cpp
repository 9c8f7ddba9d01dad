// What the game makes of the battle's events: the per-event log lines (and,
// with the sound output running, the shots and explosions, heard in the
// shell-drawing tests), after every tick and every order.
#include <gtest/gtest.h>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <unistd.h>

#include <string>

#include "Battle/Battle.h"
#include "Session/Session.h"
#include "Support/Processes.h"
#include "World/Terrain.h"

using Tesk::vec3;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

BattleEvent event(BattleEvent::Kind kind, vec3 position, float pitch = 1.0f, int other = 0) {
  BattleEvent e{kind, position};
  e.pitch = pitch;
  e.other = other;
  return e;
}

BattleEvent deserted(int side, int deserters) {
  BattleEvent e{BattleEvent::Deserted, vec3(10, 2, 20)};
  e.side = side;
  e.deserters = deserters;
  return e;
}

// What a sound player was handed, one "kind pitch" entry per event.
void noteSound(const BattleEvent& e, void* user) {
  static_cast<std::string*>(user)->append(std::to_string(e.kind) + " " + std::to_string(e.pitch) + "\n");
}

}  // namespace

TEST(BattleEvents, EachKindHasItsLineOrItsSound) {
  struct Case {
    BattleEvent event;
    const char* line;  // "" for none
    bool heard;        // handed to the sound player
  };
  const Case cases[] = {
      {event(BattleEvent::ShotFired, vec3(1, 2, 3), 1.5f), "", true},
      {event(BattleEvent::Explosion, vec3(1, 2, 3), 0.5f), "", true},
      {event(BattleEvent::Hit, vec3(1, 2, 3)), "Hit, killing\n", false},
      {event(BattleEvent::ShellExpired, vec3(1, 2, 3)), "ttl over, killing.\n", false},
      {event(BattleEvent::OrderAttack, vec3(-40, 2, 0.5f)), "Attack at -40.000000, 2.000000, 0.500000\n", false},
      {event(BattleEvent::OrderMove, vec3(150, 2, -250)), "Moving to 150.000000, 2.000000, -250.000000\n", false},
      {event(BattleEvent::Collision, vec3(1, 2, 3), 1.0f, 1), "Tank collided with 1\n", false},
      {event(BattleEvent::Collision, vec3(1, 2, 3), 1.0f, 2), "Tank collided with 2\n", false},
      {deserted(1, 2), "A red tank deserted: 2 of 5\n", true},
      {deserted(0, 5), "A blue tank deserted: 5 of 5\n", true},
  };
  for (const Case& c : cases) {
    BattleEvents events{c.event};
    std::string heard;
    CaptureStdout();
    reportBattleEvents(events, noteSound, &heard);
    EXPECT_EQ(GetCapturedStdout(), c.line) << c.event.kind;
    EXPECT_EQ(heard, c.heard ? std::to_string(c.event.kind) + " " + std::to_string(c.event.pitch) + "\n" : "")
        << c.event.kind;
    EXPECT_TRUE(events.empty());
    // Without a sound player the shots and explosions write nothing (a
    // desertion still its line).
    events = {c.event};
    CaptureStdout();
    reportBattleEvents(events);
    EXPECT_EQ(GetCapturedStdout(), c.line) << c.event.kind;
  }
}

TEST(BattleEvents, ReportedInTheirOrderAndNotAtAllWhenQuiet) {
  const BattleEvents all = {event(BattleEvent::OrderMove, vec3(0, 0, 0)), event(BattleEvent::ShotFired, vec3()),
                            event(BattleEvent::Collision, vec3(), 1.0f, 2), event(BattleEvent::Hit, vec3())};
  BattleEvents events = all;
  CaptureStdout();
  reportBattleEvents(events);
  EXPECT_EQ(GetCapturedStdout(), "Moving to 0.000000, 0.000000, 0.000000\nTank collided with 2\nHit, killing\n");

  events = all;
  Tesk::setLogLevel(Tesk::Warning);
  CaptureStdout();
  reportBattleEvents(events);
  Tesk::setLogLevel(Tesk::Info);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(events.empty());
}

// A tick reports what was left in the list before it (an order given
// between two ticks) and then what the battle did in it; the list is empty
// after every tick.
TEST(BattleEvents, ATickReportsAndEmptiesTheBattlesEvents) {
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  static HeightField* ground = loadGround(TERRAIN_SIZE, STONE_COUNT);
  Session session;
  View view;
  Input input;
  std::string heard;
  session.playBattleSound = noteSound;
  session.battleSoundUser = &heard;
  Tesk::Random::restart(99);
  newBattle(session, ground);
  skipIntro(session, view);
  session.battle->events.push_back(event(BattleEvent::ShellExpired, vec3()));
  CaptureStdout();
  tick(session, view, input);
  const std::string first = GetCapturedStdout();
  EXPECT_EQ(first.rfind("ttl over, killing.\n", 0), 0u) << first;
  EXPECT_TRUE(session.battle->events.empty());
  // Shells meet tanks within 30 s of battle; each contact is logged at its
  // tick, and the shots are heard.
  CaptureStdout();
  for (int k = 0; k < 30 * TICKS_PER_SECOND; ++k) {
    tick(session, view, input);
    ASSERT_TRUE(session.battle->events.empty()) << "tick " << k;
  }
  const std::string later = GetCapturedStdout();
  EXPECT_NE(later.find("Tank collided with 1\n"), std::string::npos) << later.substr(0, 300);
  EXPECT_NE(heard.find(std::to_string(BattleEvent::ShotFired) + " "), std::string::npos);
}
