/*
 * Fights whole battles on the game's terrain from fixed random seeds. One test compares snapshots
 * of the end state to show that the seed decides how a battle goes. The other plays thirty minutes
 * of game time per seed and has broken inspect the lists, counters and pointers between objects
 * after each step. start reseeds the generator before it builds the battle, so that draws made
 * during construction come from the seed too.
 */
#include "Support/BattleWorld.h"

#include <Tesk/Random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Battle/Explosion.h"
#include "Battle/HeightField.h"

using Tesk::vec3;

namespace {

const float DT = 1 / 60.0f;
const int STEPS_PER_MINUTE = 60 * 60;

// What a battle looks like at one moment, for comparing two runs.
struct Snapshot {
  int destroyed = 0, deserted = 0;
  std::vector<int> sides, health, hits;
  std::vector<float> coordinates;  // x, y, z of every tank in list order

  // Coordinates are compared exactly, without a tolerance: two runs from one seed must agree to
  // the last bit, and a single NaN would make them differ.
  bool operator==(const Snapshot& o) const {
    return destroyed == o.destroyed && deserted == o.deserted && sides == o.sides && health == o.health &&
           hits == o.hits && coordinates == o.coordinates;
  }
};

Snapshot snapshot(const TankSystem& s) {
  Snapshot shot;
  shot.destroyed = s.destroyed;
  shot.deserted = s.deserted;
  for (const Tank* tank : s.tanks) {
    shot.sides.push_back(tank->side);
    shot.health.push_back(tank->health);
    shot.hits.push_back(tank->hits);
    shot.coordinates.insert(shot.coordinates.end(), {tank->position.x, tank->position.y, tank->position.z});
  }
  return shot;
}

// Compares addresses only and never follows p, so it can be asked about a pointer whose tank may
// already be deleted.
bool listed(const std::vector<Tank*>& tanks, const void* p) {
  return std::find(tanks.begin(), tanks.end(), p) != tanks.end();
}

// The battle's standing rules; returns what is broken, or nothing.
std::string broken(const TestBattle& battle, int lastDestroyed) {
  const TankSystem& s = *battle.tankSystem;
  std::ostringstream out;
  if (s.tanks.size() > 20) out << s.tanks.size() << " tanks; ";
  if (s.tanks.size() != s.explosions.size()) out << "tanks and explosions differ in length; ";
  // The caller passes the count from the step before, so a drop shows up even if the count rises
  // again later.
  if (s.destroyed < lastDestroyed) out << "destroyed fell; ";
  int liveDeserters = 0;
  for (size_t i = 0; i < s.tanks.size(); ++i) {
    const Tank* tank = s.tanks[i];
    if (tank == nullptr) {
      out << "empty entry " << i << "; ";
      continue;
    }
    // A tank that is out of health or already has an explosion is exempt from the map limits and
    // from the count of deserters.
    const bool live = tank->health > 0 && s.explosions[i] == nullptr;
    if (live && tank->deserted) ++liveDeserters;
    const vec3 p = tank->position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      out << "tank " << i << " at a non-finite position; ";
    if (live && (std::abs(p.x) > 150 || std::abs(p.z) > 150))
      out << "tank " << i << " off the map at " << p.x << ", " << p.z << "; ";
    if (tank->target != nullptr && !listed(s.tanks, tank->target)) out << "tank " << i << " targets a lost tank; ";
  }
  // The counter must follow the living: a deserter that is destroyed has to be taken off it again.
  if (s.deserted != liveDeserters) out << "deserted " << s.deserted << " but " << liveDeserters << " listed; ";
  const Projectiles& pool = *battle.projectiles;
  for (int k = 0; k < pool.capacity; ++k) {
    if (pool.shooters[k] != nullptr && !listed(s.tanks, pool.shooters[k])) out << "slot " << k << " shooter lost; ";
    if (pool.targets[k] != nullptr && !listed(s.tanks, pool.targets[k])) out << "slot " << k << " target lost; ";
  }
  for (const Tank* selected : s.selection)
    if (!listed(s.tanks, selected)) out << "selection holds a lost tank; ";
  if (s.hovered != nullptr && !listed(s.tanks, s.hovered)) out << "hovered is a lost tank; ";
  return out.str();
}

class SeededBattle : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(gameTerrain(), nullptr); }

  // A new battle on the game's terrain from the seed.
  std::unique_ptr<TestBattle> start(int seed) {
    Tesk::Random::restart(seed);
    return std::unique_ptr<TestBattle>(new TestBattle(gameTerrain()));
  }

};

TEST_F(SeededBattle, SameSeedSameBattle) {
  std::vector<Snapshot> runs;
  // The repeated seed must give equal snapshots; the third, different one shows that the
  // comparison can tell two battles apart at all.
  for (int seed : {4242, 4242, 4243}) {
    std::unique_ptr<TestBattle> battle = start(seed);
    for (int step = 0; step < 3 * STEPS_PER_MINUTE; ++step) battle->step(DT);
    runs.push_back(snapshot(*battle->tankSystem));
  }
  EXPECT_GT(runs[0].destroyed, 0);  // the battle was fought
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_FALSE(runs[0] == runs[2]);
}

class LongBattle : public SeededBattle, public ::testing::WithParamInterface<int> {};

TEST_P(LongBattle, HalfAnHourKeepsEveryRule) {
  const int seed = GetParam();
  std::unique_ptr<TestBattle> battle = start(seed);
  // The player's hand holds whatever tanks come along, as a player's would.
  TankSystem& s = *battle->tankSystem;
  int lastDestroyed = 0;
  double gameOverAt = -1;
  float farthest = 0;  // the largest |x| or |z| of a live tank
  for (int step = 1; step <= 30 * STEPS_PER_MINUTE; ++step) {
    battle->step(DT);
    // Every 600 steps, or 10 s, another list position is picked: step 1800 with 7 tanks takes
    // index 3. Nothing is ever deselected here, so when a picked tank leaves the battle, the tank
    // system itself must clear it from hovered and selection, or broken reports it.
    if (step % 600 == 0 && !s.tanks.empty()) {
      Tank* someone = s.tanks[(step / 600) % s.tanks.size()];
      s.hovered = someone;
      s.selection.push_back(someone);
    }
    for (size_t i = 0; i < s.tanks.size(); ++i) {
      if (s.explosions[i] != nullptr) continue;
      farthest = std::max(farthest, std::max(std::abs(s.tanks[i]->position.x), std::abs(s.tanks[i]->position.z)));
    }
    const std::string problem = broken(*battle, lastDestroyed);
    // Stops at the first broken step, as later ones would mostly repeat the same damage.
    ASSERT_EQ(problem, "") << "seed " << seed << ", step " << step;
    lastDestroyed = s.destroyed;
    int64_t endTick = -1;
    // Only the first time the war is over is kept; endTick counts steps, so 7200 becomes 120 s.
    if (gameOverAt < 0 && warOver(*battle->battle, &endTick)) gameOverAt = endTick * DT;
  }
  EXPECT_GT(s.destroyed, 10);
  std::printf("seed %d: destroyed %d, deserted %d after 30 min; more than four deserters from %.1f s; live tanks "
              "up to %.1f from the centre line\n",
              seed, s.destroyed, s.deserted, gameOverAt, farthest);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongBattle, ::testing::Values(1, 20261215));

}  // namespace
