// The war's end: the tick after which more than four deserters first stand
// on the field together. It stays over when a deserter is destroyed later.
#include <gtest/gtest.h>

#include "Battle/Battle.h"
#include "Support/BattleWorld.h"

using Tesk::vec3;

// Deserters counted by hand (no step taken): over from more than four, at
// the battle's tick count as it stands.
TEST_F(BattleTest, TheWarIsOverWithMoreThanFourDesertersOnTheField) {
  struct Case {
    int deserted;
    bool over;
  };
  const Case cases[] = {{0, false}, {4, false}, {5, true}, {9, true}};
  battle->battle->ticks = 1234;
  for (const Case& c : cases) {
    system()->deserted = c.deserted;
    int64_t tick = 99;
    EXPECT_EQ(warOver(*battle->battle, &tick), c.over) << c.deserted;
    EXPECT_EQ(tick, c.over ? 1234 : -1) << c.deserted;
  }
  EXPECT_EQ(battle->battle->endTick, -1);  // nothing recorded without a step
}

// Five tanks with ten hits each desert in one step: the war ends at that
// tick and stays ended there, although a deserter is destroyed afterwards.
TEST_F(BattleTest, TheStepRecordsTheTickTheWarEndedAt) {
  TankSystem* s = system();
  s->spawnTimer = 1e9f;
  std::vector<Tank*> tanks;
  for (int i = 0; i < 5; ++i) tanks.push_back(battle->addTank(i % 2, vec3(-80.0f + 40 * i, 2, 90)));
  for (int k = 0; k < 3; ++k) battle->step(1 / 60.0f);
  int64_t tick = 0;
  EXPECT_FALSE(warOver(*battle->battle, &tick));
  EXPECT_EQ(tick, -1);

  for (Tank* t : tanks) t->hits = 10;
  battle->step(1 / 60.0f);
  ASSERT_EQ(s->deserted, 5);
  EXPECT_TRUE(warOver(*battle->battle, &tick));
  EXPECT_EQ(tick, 4);
  EXPECT_EQ(battle->battle->endTick, 4);

  tanks[0]->health = 0;
  battle->step(1 / 60.0f);
  ASSERT_EQ(s->deserted, 4);
  EXPECT_TRUE(warOver(*battle->battle, &tick));
  EXPECT_EQ(tick, 4);
}
