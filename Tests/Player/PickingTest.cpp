// Picking tanks with a ray, and what left and right clicks make of the pick.
#include <cmath>
#include <cstdio>
#include <limits>

#include "PlayerFixture.h"
#include "Session/Session.h"

using namespace Tesk;

namespace {
const vec3 DOWN(0, -1, 0);
const vec3 X(1, 0, 0);
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Log lines match when their words are the same and their three numbers lie
// within a thousandth of each other.
void expectSameLines(const std::vector<std::string>& got, const std::vector<std::string>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    const size_t split = want[i].find_first_of("-0123456789");
    ASSERT_EQ(got[i].substr(0, split), want[i].substr(0, split)) << what;
    float a[3], b[3];
    ASSERT_EQ(std::sscanf(got[i].c_str() + split, "%f, %f, %f", &a[0], &a[1], &a[2]), 3) << what << ": " << got[i];
    ASSERT_EQ(std::sscanf(want[i].c_str() + split, "%f, %f, %f", &b[0], &b[1], &b[2]), 3) << what;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-3) << what << ": " << got[i];
  }
}
// The lines logged for a right click's ray: the orders the tank system gives,
// as the game reports them.
std::vector<std::string> orderLines(TankSystem* tanks, vec3 origin, vec3 direction) {
  return loggedLines([&] {
    tanks->command(origin, direction);
    reportBattleEvents(*tanks->events);
  });
}
}  // namespace

TEST_F(PlayerTest, PickTakesTheFirstListedTankThatTheRayMeets) {
  struct Case {
    const char* what;
    std::vector<vec3> tanks;
    vec3 origin, direction;
    int picked;  // index in the list, -1 for none
  };
  const Case cases[] = {
      {"straight down onto the tank", {vec3(0, 2, 0)}, vec3(0, 100, 0), DOWN, 0},
      {"the farther tank is listed first", {vec3(50, 2, 0), vec3(20, 2, 0)}, vec3(0, 2, 0), X, 0},
      {"the nearer tank is listed first", {vec3(20, 2, 0), vec3(50, 2, 0)}, vec3(0, 2, 0), X, 0},
      {"a miss first, then a hit", {vec3(0, 2, 30), vec3(40, 2, 0)}, vec3(0, 2, 0), X, 1},
      {"the sphere is wholly behind the origin", {vec3(-20, 2, 0)}, vec3(0, 2, 0), X, -1},
      {"the ray starts inside the sphere", {vec3(3, 2, 0)}, vec3(0, 2, 0), X, 0},
      {"the ray starts inside, pointing away", {vec3(-3, 2, 0)}, vec3(0, 2, 0), X, 0},
      {"grazing at the radius", {vec3(20, 2, 6)}, vec3(0, 2, 0), X, 0},
      {"passing just outside the radius", {vec3(20, 2, 6.01f)}, vec3(0, 2, 0), X, -1},
      {"no tanks", {}, vec3(0, 100, 0), DOWN, -1},
      {"a ray with a NaN in it", {vec3(0, 2, 0)}, vec3(0, 100, 0), vec3(NaN, NaN, NaN), -1},
  };
  for (const Case& c : cases) {
    removeAllTanks();
    std::vector<Tank*> made;
    for (vec3 p : c.tanks) made.push_back(addTank(0, p));
    Tank* expected = c.picked < 0 ? nullptr : made[(size_t)c.picked];
    EXPECT_EQ(tanks->pick(c.origin, c.direction), expected) << c.what;
    tanks->hover(c.origin, c.direction);
    EXPECT_EQ(tanks->hovered, expected) << c.what;
  }
}

TEST_F(PlayerTest, ExplodingAndDesertedTanksCanBePickedAndHovered) {
  Tank* exploding = addTank(0, vec3(0, 2, 0));
  exploding->health = 0;
  Tank* deserter = addTank(1, vec3(40, 2, 0));
  deserter->deserted = true;
  EXPECT_EQ(tanks->pick(vec3(0, 100, 0), DOWN), exploding);
  tanks->hover(vec3(40, 100, 0), DOWN);
  EXPECT_EQ(tanks->hovered, deserter);
}

// Left clicks, one after the other, on tanks 0 and 1 (side 0), the deserter
// 2, or open ground (-1), each with or without the control key held.
TEST_F(PlayerTest, LeftClicksSelectWithAndWithoutTheControlKey) {
  struct Click {
    bool control;
    int on;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    std::vector<int> selection;
  };
  const Case cases[] = {
      {"a click makes the tank the only one", {{false, 0}}, {0}},
      {"clicking the selected tank again keeps it alone", {{false, 0}, {false, 0}}, {0}},
      {"another tank replaces it", {{false, 0}, {false, 1}}, {1}},
      {"open ground empties the selection", {{false, 0}, {false, -1}}, {}},
      {"with the key, tanks are added in click order", {{false, 0}, {true, 1}}, {0, 1}},
      {"with the key, a selected tank is listed twice", {{false, 0}, {true, 0}}, {0, 0}},
      {"with the key, open ground changes nothing", {{false, 0}, {true, 1}, {true, -1}}, {0, 1}},
      {"a deserter is never selected", {{false, 2}}, {}},
      {"clicking a deserter without the key empties the selection", {{false, 0}, {false, 2}}, {}},
      {"clicking a deserter with the key changes nothing", {{false, 0}, {true, 2}}, {0}},
      {"without the key after adding, one tank is left", {{false, 0}, {true, 1}, {false, 1}}, {1}},
  };
  const vec3 spots[3] = {vec3(0, 2, 0), vec3(40, 2, 0), vec3(-40, 2, 0)};
  Tank* listed[3] = {addTank(0, spots[0]), addTank(0, spots[1]), addTank(1, spots[2])};
  listed[2]->deserted = true;
  for (const Case& c : cases) {
    tanks->setControlMode(false);
    tanks->select(vec3(0, 100, 80), DOWN);  // open ground: a fresh start
    for (const Click& click : c.clicks) {
      tanks->setControlMode(click.control);
      const vec3 above = click.on < 0 ? vec3(0, 100, 80) : spots[click.on] + vec3(0, 98, 0);
      tanks->select(above, DOWN);
    }
    EXPECT_EQ(selectionIndices(), c.selection) << c.what;
    for (int i = 0; i < 3; ++i) {
      bool listedNow = false;
      for (int s : c.selection) listedNow |= s == i;
      EXPECT_EQ(listed[i]->selected, listedNow) << c.what << ": tank " << i;
    }
  }
}

// Right clicks with a selection on a tank or on open ground: who is ordered
// to do what, and the log lines.
TEST_F(PlayerTest, RightClicksOrderEverySelectedTank) {
  // 0 and 1 are of side 0, 2 of side 1, 3 a side-0 deserter.
  const vec3 spots[4] = {vec3(0, 2, 0), vec3(40, 5, 0), vec3(-40, 2, 0), vec3(0, 2, -40)};
  struct Case {
    const char* what;
    std::vector<int> selection;
    int on;  // the tank clicked, -1 for open ground at (20, 2, 60)
    std::vector<TankState> states;  // of tanks 0 to 2 afterwards
    std::vector<int> targets;       // of tanks 0 to 2 afterwards, -1 for none
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"an enemy is attacked", {0}, 2, {Chase, Patrol, Patrol}, {2, -1, -1},
       {"Attack at -40.000000, 2.000000, 0.000000"}},
      {"a tank listed twice is ordered twice", {0, 0}, 2, {Chase, Patrol, Patrol}, {2, -1, -1},
       {"Attack at -40.000000, 2.000000, 0.000000", "Attack at -40.000000, 2.000000, 0.000000"}},
      {"a friend is left alone, the other side attacks it", {0, 2}, 1, {Patrol, Patrol, Chase}, {-1, -1, 1},
       {"Attack at 40.000000, 5.000000, 0.000000"}},
      {"a tank clicked on itself is left alone", {0}, 0, {Patrol, Patrol, Patrol}, {-1, -1, -1}, {}},
      {"a deserter is attacked even by its own side", {0, 1, 2}, 3, {Chase, Chase, Chase}, {3, 3, 3},
       {"Attack at 0.000000, 2.000000, -40.000000", "Attack at 0.000000, 2.000000, -40.000000",
        "Attack at 0.000000, 2.000000, -40.000000"}},
      {"an empty selection does nothing", {}, 2, {Patrol, Patrol, Patrol}, {-1, -1, -1}, {}},
      {"a selected deserter takes no orders", {3}, 2, {Patrol, Patrol, Patrol}, {-1, -1, -1}, {}},
      {"open ground: each drives to the point at its own height", {0, 1}, -1, {MoveTo, MoveTo, Patrol},
       {-1, -1, -1}, {"Moving to 20.000000, 2.000000, 60.000000", "Moving to 23.000000, 5.000000, 60.000000"}},
  };
  for (const Case& c : cases) {
    removeAllTanks();
    std::vector<Tank*> made;
    for (int i = 0; i < 4; ++i) made.push_back(addTank(i == 2 ? 1 : 0, spots[i]));
    made[3]->deserted = true;
    tanks->selection.clear();
    for (int s : c.selection) tanks->selection.push_back(made[(size_t)s]);

    // Rays down a slope of 1 in -x per unit of height: the ground point at
    // height 2 is (20, 2, 60), at height 5 it is (23, 5, 60).
    const vec3 direction = normalize(vec3(-1, -1, 0));
    const vec3 origin = c.on < 0 ? vec3(120, 102, 60) : spots[c.on] + vec3(30, 30, 0);
    expectSameLines(orderLines(tanks, origin, direction), c.lines, c.what);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(made[(size_t)i]->state, c.states[(size_t)i]) << c.what << ": tank " << i;
      Tank* target = c.targets[(size_t)i] < 0 ? nullptr : made[(size_t)c.targets[(size_t)i]];
      EXPECT_EQ(made[(size_t)i]->target, target) << c.what << ": tank " << i;
    }
    if (c.on < 0) {
      EXPECT_NEAR(made[0]->waypoint.x, 20, 1e-3) << c.what;
      EXPECT_NEAR(made[0]->waypoint.y, 2, 1e-3) << c.what;
      EXPECT_NEAR(made[1]->waypoint.x, 23, 1e-3) << c.what;
      EXPECT_NEAR(made[1]->waypoint.y, 5, 1e-3) << c.what;
    }
  }
}

TEST_F(PlayerTest, AMoveOrderIsClampedToTheMapButLoggedAsClicked) {
  Tank* tank = addTank(0, vec3(0, 2, 0));
  tanks->selection.push_back(tank);
  const std::vector<std::string> lines =
      orderLines(tanks, vec3(150, 102, -250), DOWN);
  EXPECT_EQ(lines, std::vector<std::string>{"Moving to 150.000000, 2.000000, -250.000000"});
  EXPECT_EQ(tank->state, MoveTo);
  EXPECT_FLOAT_EQ(tank->waypoint.x, 100);
  EXPECT_FLOAT_EQ(tank->waypoint.y, 2);
  EXPECT_FLOAT_EQ(tank->waypoint.z, -100);
}

// Rays that never reach a tank's height in front of the eye give no move
// order: no line, no change, and nothing that is not a number.
TEST_F(PlayerTest, ARayThatNeverReachesTheTanksHeightGivesNoMoveOrder) {
  struct Case {
    const char* what;
    vec3 direction;
  };
  const Case cases[] = {
      {"parallel to the ground", vec3(1, 0, 0)},
      {"parallel to the ground, diagonally", normalize(vec3(1, 0, 1))},
      {"upwards, away from the ground", normalize(vec3(0, 1, 1))},
  };
  for (const Case& c : cases) {
    removeAllTanks();
    Tank* tank = addTank(0, vec3(0, 2, 0));
    tanks->selection.assign(1, tank);
    const std::vector<std::string> lines = orderLines(tanks, vec3(0, 50, 0), c.direction);
    EXPECT_TRUE(lines.empty()) << c.what;
    EXPECT_EQ(tank->state, Patrol) << c.what;
    EXPECT_TRUE(std::isfinite(tank->waypoint.x) && std::isfinite(tank->waypoint.y) && std::isfinite(tank->waypoint.z))
        << c.what;
  }
}

// A selected, hovered tank is destroyed and removed: the hand lets go of it,
// and a later right click orders only the tanks that still exist.
TEST_F(PlayerTest, ARemovedTankLeavesTheSelectionAndTheHover) {
  Tank* doomed = addTank(0, vec3(0, 2, 0));
  Tank* survivor = addTank(0, vec3(40, 2, 0));
  tanks->select(vec3(0, 100, 0), DOWN);
  tanks->setControlMode(true);
  tanks->select(vec3(40, 100, 0), DOWN);
  tanks->setControlMode(false);
  tanks->hover(vec3(0, 100, 0), DOWN);
  ASSERT_EQ(tanks->selection, (std::vector<Tank*>{doomed, survivor}));
  ASSERT_EQ(tanks->hovered, doomed);

  survivor->state = Idle;  // stays where it is while the other burns
  doomed->health = 0;
  bool gone = false;
  for (int step = 0; step < 2000 && !gone; ++step) {
    tanks->update(0.05f);
    gone = true;
    for (Tank* t : tanks->tanks) gone &= t != doomed;
  }
  ASSERT_TRUE(gone) << "the explosion never burnt out";
  EXPECT_EQ(tanks->selection, std::vector<Tank*>{survivor});
  EXPECT_EQ(tanks->hovered, nullptr);

  char expected[64];
  std::snprintf(expected, sizeof expected, "Moving to 0.000000, %f, 30.000000", survivor->position.y);
  EXPECT_EQ(orderLines(tanks, vec3(0, 100, 30), DOWN), std::vector<std::string>{expected});
  EXPECT_EQ(survivor->state, MoveTo);

  // Selected alone and then removed: a right click has no one to order.
  tanks->select(vec3(40, 100, 0), DOWN);
  survivor->health = 0;
  for (int step = 0; step < 2000 && !tanks->tanks.empty(); ++step) tanks->update(0.05f);
  ASSERT_TRUE(tanks->tanks.empty());
  EXPECT_TRUE(tanks->selection.empty());
  EXPECT_TRUE(orderLines(tanks, vec3(0, 100, 30), DOWN).empty());
}
