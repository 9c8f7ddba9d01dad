// The player's group orders as the battle takes them: the tanks in a dragged
// box, a double click's side in view, and the groups kept and recalled.
#include "Support/BattleWorld.h"

#include <vector>

#include "Battle/Explosion.h"

using Tesk::vec3;

namespace {

using SelectionTest = BattleTest;

// Looking straight down from 150 over the middle, as after the intro.
const vec3 EYE(0, 150, 0);

// The box whose corners the eye sees at the ground points (x0, z0) to (x1,
// z1), at the height of the tanks' centres, in order around it (or the other
// way round).
ScreenBox groundBox(float x0, float z0, float x1, float z1, bool reversed = false) {
  ScreenBox box{EYE, {}};
  const vec3 points[4] = {vec3(x0, 2, z0), vec3(x1, 2, z0), vec3(x1, 2, z1), vec3(x0, 2, z1)};
  for (int i = 0; i < 4; ++i) box.corners[i] = Tesk::normalize(points[reversed ? 3 - i : i] - EYE);
  return box;
}

vec3 rayTo(vec3 p) { return Tesk::normalize(p - EYE); }

std::vector<int> selectionIndices(const TankSystem& s) {
  std::vector<int> indices;
  for (const Tank* t : s.selection) {
    int found = -1;
    for (size_t i = 0; i < s.tanks.size(); ++i)
      if (s.tanks[i] == t) found = (int)i;
    indices.push_back(found);
  }
  return indices;
}

// A tank without health whose explosion has started, as the tank system
// leaves it until the explosion burns out.
void explode(TankSystem& s, int i) {
  s.tanks[i]->health = 0;
  s.dyingStep(i);
}

TEST_F(SelectionTest, ABoxSelectsTheTanksWhoseCentresItHolds) {
  struct TankCase {
    int side;
    vec3 at;
    bool deserted = false, exploding = false, selected = false;
  };
  struct Case {
    const char* what;
    std::vector<TankCase> tanks;
    ScreenBox box;
    bool controlMode;
    std::vector<int> expected;  // the selection after the box, as indices
  };
  const ScreenBox box = groundBox(-10, -10, 10, 10);
  const Case cases[] = {
      {"a tank inside", {{0, vec3(0, 2, 0)}}, box, false, {0}},
      {"a tank outside", {{0, vec3(30, 2, 0)}}, box, false, {}},
      {"its sphere partly inside, its centre out", {{0, vec3(13, 2, 0)}}, box, false, {}},
      {"its centre inside, its sphere partly out", {{0, vec3(9, 2, -9)}}, box, false, {0}},
      {"both sides, in list order", {{1, vec3(5, 2, 5)}, {0, vec3(-5, 2, 0)}}, box, false, {0, 1}},
      {"a deserter inside", {{0, vec3(0, 2, 0), true}, {1, vec3(3, 2, 3)}}, box, false, {1}},
      {"an exploding tank inside", {{0, vec3(0, 2, 0), false, true}, {1, vec3(3, 2, 3)}}, box, false, {1}},
      {"the corners the other way round", {{0, vec3(0, 2, 0)}}, groundBox(-10, -10, 10, 10, true), false, {0}},
      {"a box drawn from its bottom right", {{0, vec3(0, 2, 0)}}, groundBox(10, 10, -10, -10), false, {0}},
      {"an earlier selection replaced", {{0, vec3(50, 2, 0), false, false, true}, {0, vec3(0, 2, 0)}}, box, false, {1}},
      {"A held: added to it", {{0, vec3(50, 2, 0), false, false, true}, {0, vec3(0, 2, 0)}}, box, true, {0, 1}},
      {"A held: a selected tank in the box is not listed again",
       {{0, vec3(0, 2, 0), false, false, true}, {0, vec3(4, 2, 0)}}, box, true, {0, 1}},
      {"an empty box empties the selection", {{0, vec3(50, 2, 0), false, false, true}}, box, false, {}},
      {"A held, an empty box changes nothing", {{0, vec3(50, 2, 0), false, false, true}}, box, true, {0}},
      {"a box of no area holds nothing", {{0, vec3(0, 2, 0)}}, groundBox(-10, 0, 10, 0), false, {}},
  };
  for (const Case& c : cases) {
    battle.reset(new TestBattle(flatGround()));
    TankSystem& s = *system();
    for (size_t i = 0; i < c.tanks.size(); ++i) {
      const TankCase& t = c.tanks[i];
      Tank* tank = battle->addTank(t.side, t.at);
      tank->deserted = t.deserted;
      if (t.exploding) explode(s, (int)i);
      if (t.selected) {
        tank->selected = true;
        s.selection.push_back(tank);
      }
    }
    s.setControlMode(c.controlMode);
    s.selectInBox(c.box);
    EXPECT_EQ(selectionIndices(s), c.expected) << c.what;
    for (size_t i = 0; i < s.tanks.size(); ++i) {
      const bool listed = std::find(c.expected.begin(), c.expected.end(), (int)i) != c.expected.end();
      EXPECT_EQ(s.tanks[i]->selected, listed) << c.what << ": tank " << i;
    }
  }
}

TEST_F(SelectionTest, ADoubleClickSelectsTheClickedTanksSideInView) {
  TankSystem& s = *system();
  Tank* clicked = battle->addTank(0, vec3(0, 2, 0));
  Tank* inView = battle->addTank(0, vec3(40, 2, 20));
  battle->addTank(0, vec3(90, 2, 0));             // of its side, out of view
  Tank* enemy = battle->addTank(1, vec3(10, 2, 10));
  Tank* deserter = battle->addTank(0, vec3(-20, 2, 0));
  deserter->deserted = true;
  Tank* exploding = battle->addTank(0, vec3(-30, 2, 30));
  explode(s, 5);
  const ScreenBox view = groundBox(-60, -60, 60, 60);

  s.selectSide(EYE, rayTo(clicked->position), view);
  EXPECT_EQ(s.selection, (std::vector<Tank*>{clicked, inView}));
  EXPECT_FALSE(exploding->selected);

  // The other side's tank: its side alone.
  s.selectSide(EYE, rayTo(enemy->position), view);
  EXPECT_EQ(s.selection, std::vector<Tank*>{enemy});
  EXPECT_FALSE(clicked->selected);

  // A deserter, or open ground, cannot be clicked into a selection: nothing changes.
  s.selectSide(EYE, rayTo(deserter->position), view);
  s.selectSide(EYE, rayTo(vec3(-50, 2, -50)), view);
  EXPECT_EQ(s.selection, std::vector<Tank*>{enemy});

  // With A held the side is added.
  s.setControlMode(true);
  s.selectSide(EYE, rayTo(inView->position), view);
  EXPECT_EQ(s.selection, (std::vector<Tank*>{enemy, clicked, inView}));
}

TEST_F(SelectionTest, AGroupIsKeptAndSelectedAgainUntilItsTanksAreGone) {
  TankSystem& s = *system();
  Tank* first = battle->addTank(0, vec3(0, 2, 0));
  Tank* second = battle->addTank(1, vec3(5, 2, 5));
  Tank* other = battle->addTank(0, vec3(60, 2, 0));
  for (Tank* t : s.tanks) t->sightRange = 0;  // nobody fights

  // The selection as a group, each tank once (a tank clicked twice with A
  // held is listed twice in the selection).
  s.selectInBox(groundBox(-10, -10, 10, 10));
  s.selection.push_back(first);
  s.keepGroup(3);
  EXPECT_EQ(s.groups[3], (std::vector<Tank*>{first, second}));

  s.selectInBox(groundBox(50, -10, 70, 10));
  EXPECT_EQ(s.selection, std::vector<Tank*>{other});
  s.recallGroup(3);
  EXPECT_EQ(s.selection, (std::vector<Tank*>{first, second}));
  EXPECT_TRUE(first->selected && second->selected);
  EXPECT_FALSE(other->selected);

  // A held: the group joins the selection.
  s.selectInBox(groundBox(50, -10, 70, 10));
  s.setControlMode(true);
  s.recallGroup(3);
  s.setControlMode(false);
  EXPECT_EQ(s.selection, (std::vector<Tank*>{other, first, second}));

  // A group never kept, and numbers outside 1 to 9, change nothing.
  s.recallGroup(5);
  s.recallGroup(0);
  s.recallGroup(10);
  s.keepGroup(-1);
  EXPECT_EQ(s.selection, (std::vector<Tank*>{other, first, second}));

  // A deserter leaves its group; a destroyed tank leaves it once removed.
  second->deserted = true;
  s.selectInBox(groundBox(50, -10, 70, 10));
  s.recallGroup(3);
  EXPECT_EQ(s.selection, std::vector<Tank*>{first});
  EXPECT_EQ(s.groups[3], std::vector<Tank*>{first});
  first->health = 0;
  for (int step = 0; step < 60 * 20 && !s.groups[3].empty(); ++step) battle->step(1 / 60.0f);
  EXPECT_TRUE(s.groups[3].empty());
  EXPECT_TRUE(s.selection.empty());

  // The group whose tanks are all gone: recalling it keeps the selection.
  s.selectInBox(groundBox(50, -10, 70, 10));
  s.recallGroup(3);
  EXPECT_EQ(s.selection, std::vector<Tank*>{other});

  // An empty selection kept empties the group.
  s.keepGroup(4);
  s.selectInBox(groundBox(-5, -5, 5, 5));
  s.keepGroup(4);
  EXPECT_TRUE(s.groups[4].empty());
}

// The groups are part of the battle's state, once one is kept.
TEST_F(SelectionTest, AKeptGroupIsInTheDigest) {
  TankSystem& s = *system();
  battle->addTank(0, vec3(0, 2, 0));
  battle->addTank(0, vec3(5, 2, 0));
  s.selectInBox(groundBox(-10, -10, 10, 10));
  const uint64_t before = battle->battle->digest();
  s.keepGroup(2);
  const uint64_t kept = battle->battle->digest();
  EXPECT_NE(kept, before);
  s.keepGroup(7);
  EXPECT_NE(battle->battle->digest(), kept);
}

}  // namespace
