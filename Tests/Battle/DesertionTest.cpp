// A desertion as the battle reports it, the tanks it marks as near one, and
// the words the game says of both.
#include "Support/BattleWorld.h"

using Tesk::vec3;

namespace {

using DesertionReport = BattleTest;

// Desertion is provoked by setting hit counts directly and stepping the battle; the reports are
// then read from its event list.
TEST_F(DesertionReport, EachDesertionIsReportedWithItsSideAndTheDesertersOnTheField) {
  Tank* blue = battle->addTank(0, vec3(-50, 2, 0));
  Tank* red = battle->addTank(1, vec3(50, 2, 0));
  for (Tank* t : system()->tanks) t->sightRange = 0;
  red->hits = 10;
  battle->step(1 / 60.0f);
  std::vector<BattleEvent> deserted;
  // The list can hold other kinds of event, so desertions are picked out, and their number is
  // asserted before the first is indexed.
  for (const BattleEvent& e : battle->battle->events)
    if (e.kind == BattleEvent::Deserted) deserted.push_back(e);
  ASSERT_EQ(deserted.size(), 1u);
  EXPECT_EQ(deserted[0].side, 1);
  EXPECT_EQ(deserted[0].deserters, 1);
  EXPECT_NEAR(deserted[0].position.x, 50, 1);
  // Emptied so that the red tank's report, already checked, cannot be counted again below.
  battle->battle->events.clear();

  // Deserting is reported once; the next deserter counts two.
  battle->step(1 / 60.0f);
  // More than ten hits also makes a tank desert; the count becomes 2 because the red deserter is
  // still on the field.
  blue->hits = 12;
  battle->step(1 / 60.0f);
  deserted.clear();
  for (const BattleEvent& e : battle->battle->events)
    if (e.kind == BattleEvent::Deserted) deserted.push_back(e);
  ASSERT_EQ(deserted.size(), 1u);
  EXPECT_EQ(deserted[0].side, 0);
  EXPECT_EQ(deserted[0].deserters, 2);
}

TEST(NearDesertion, OneOrTwoHitsFromDesertingIsNear) {
  struct Case {
    int hits, health;
    bool deserted, expected;
  };
  // Near means 8 or 9 hits on a tank that has health left and has not deserted: 9 hits with health
  // 1 qualifies, with health 0 not, and 12 is already past the range.
  const Case cases[] = {
      {0, 10, false, false}, {7, 10, false, false}, {8, 10, false, true}, {9, 1, false, true},
      {10, 10, true, false},  {9, 10, true, false},  {9, 0, false, false},  {12, 10, false, false},
  };
  for (const Case& c : cases) {
    Tank tank(0);
    tank.hits = c.hits;
    tank.health = c.health;
    tank.deserted = c.deserted;
    EXPECT_EQ(tank.nearDesertion(), c.expected) << c.hits << " hits, health " << c.health << ", deserted "
                                                << c.deserted;
  }
}

// The notice drops "of 5" once the count passes five. The end line spells out the sum of both
// sides (1 + 5 gives "Six") and says "all" when one side has none.
TEST(DesertionWords, TheNoticeAndTheEndScreenSayWhatHappened) {
  EXPECT_EQ(desertionLine(0, 3), "A blue tank deserted: 3 of 5");
  EXPECT_EQ(desertionLine(1, 5), "A red tank deserted: 5 of 5");
  EXPECT_EQ(desertionLine(1, 6), "A red tank deserted: 6 on the field");
  EXPECT_EQ(warEndLine(3, 2), "Five deserters at once: 3 blue, 2 red");
  EXPECT_EQ(warEndLine(1, 5), "Six deserters at once: 1 blue, 5 red");
  EXPECT_EQ(warEndLine(5, 0), "Five deserters at once, all blue");
  EXPECT_EQ(warEndLine(0, 5), "Five deserters at once, all red");
}

// The end screen's line is taken from the deserters on the field at the
// tick the war ended.
TEST_F(DesertionReport, TheWarsEndSaysWhoDesertedThen) {
  // Tanks 0 to 2 are blue at x = -80, -50 and -20; tanks 3 and 4 are red at 10 and 40.
  for (int i = 0; i < 5; ++i) battle->addTank(i < 3 ? 0 : 1, vec3(-80 + 30 * i, 2, 0));
  for (Tank* t : system()->tanks) {
    t->sightRange = 0;
    t->hits = 10;
  }
  Session& session = battle->session;
  // The step must come first: it turns the hits into desertions, which checkWarOver then finds.
  stepBattle(session, 1 / 60.0f);
  checkWarOver(session);
  ASSERT_TRUE(session.gameOver);
  EXPECT_EQ(session.endLine, "Five deserters at once: 3 blue, 2 red");
}

}  // namespace
