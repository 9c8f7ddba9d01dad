// A new war is a whole new battlefield: Enter on the end screen places the
// stones its seed gives and starts the battle its seed gives, exactly as the
// game's start-up with that seed does, and the frame draws the new stones.
// The stones stand on the heights the height field keeps, which outlives the
// grid they were once read from.
#include "TerrainFixture.h"

#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"
#include "Session/Session.h"
#include "Support/TestSupport.h"
#include "World/InstanceData.h"
#include "World/Terrain.h"

namespace {

// Long enough for several pairs of tanks to meet and fire: the battle draws
// from the generator all along.
const int BATTLE_TICKS = 40 * TICKS_PER_SECOND;

std::vector<float> drawnStones(const Level& level) {
  const float* records = level.stones->vertexBuffers[1]->lock();
  return std::vector<float>(records, records + level.stoneCount * INSTANCE_FLOATS);
}

// The stone's place: its model matrix's translation.
Tesk::vec3 stonePlace(const std::vector<float>& records, int k) {
  const float* M = &records[(size_t)k * INSTANCE_FLOATS];
  return Tesk::vec3(M[12], M[13], M[14]);
}

// The game's terrain from the run folder, with a window for its drawing.
class WarStones : public WindowFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    openWindow(160, 120);
    if (HasFatalFailure()) return;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    loadGameProgram();
  }
  void TearDown() override { dropLevel(); }

  // The level as the start-up makes it with `seed`, and a session's first
  // battle on it.
  void startWith(int seed) {
    dropLevel();
    createLevel(level, structures, unit, seed, &stones, &field);
    newBattle(session, field);
  }
  // The battle goes before its ground, which the level owns.
  void dropLevel() {
    delete session.battle;
    session.battle = nullptr;
    if (stones != nullptr) releaseLevel(level);
    delete stones;
    stones = nullptr;
    field = nullptr;
  }
  // Battle ticks as the game takes them after the intro.
  void fight(int ticks) {
    for (int t = 0; t < ticks; ++t) {
      stepBattle(session, TICK_SECONDS);
      session.battle->events.clear();
    }
  }

  Session session;
  View view;
  MeshObject* stones = nullptr;
  HeightField* field = nullptr;
};

TEST_P(WarStones, ANewWarHasTheStonesAndTheBattleOfAStartWithItsSeed) {
  const int seed = GetParam();
  // A start with the seed: its stones and its battle some way in.
  startWith(seed);
  const std::vector<float> startStones = drawnStones(level);
  ASSERT_EQ(startStones.size(), (size_t)STONE_COUNT * INSTANCE_FLOATS);
  fight(BATTLE_TICKS);
  ASSERT_GT(session.battle->tankSystem.tanks.size(), 2u);
  const uint64_t startDigest = session.battle->digest();

  // A game started with another seed, its war some way in, then Enter.
  startWith(seed ^ 0x5a5a5a);
  ASSERT_NE(drawnStones(level), startStones) << "the other seed's stones are the same";
  fight(10 * TICKS_PER_SECOND);
  const int placedBefore = session.stonesPlaced;
  testing::internal::CaptureStdout();
  startNewWar(session, view, seed);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(session.stonesPlaced, placedBefore + 1);
  EXPECT_EQ(session.stones, startStones);
  fight(BATTLE_TICKS);
  EXPECT_EQ(session.battle->digest(), startDigest);

  // The frame draws them from then on.
  showWarStones(level, session.stones, session.stonesPlaced);
  EXPECT_EQ(drawnStones(level), startStones);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WarStones, ::testing::Values(1, 7, 4711, -123456789, INT_MAX));

// Each stone stands on a grid vertex at the vertex's height as the grid has
// it, read now from the height field; the field keeps no height for the
// grid's last column, where a stone takes the height of the vertex beside it,
// a little off the ground drawn there.
TEST(StonePlaces, OnTheGridsVerticesAtTheHeightsTheFieldKeeps) {
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  Ground* ground = takeGround(TERRAIN_SIZE);
  const std::vector<float> vertices = ground->vertices;
  std::unique_ptr<HeightField> field(newHeightField(*ground));
  freeGround(ground);
  auto vertex = [&](int i, int j) { return &vertices[((size_t)j * TerrainGrid::GRID + i) * 8]; };

  int onLastColumn = 0;
  for (int seed : {1, 2, 3, 7, 99, 4711}) {
    SCOPED_TRACE(seed);
    Tesk::Random::restart(seed);
    std::vector<float> records((size_t)STONE_COUNT * INSTANCE_FLOATS);
    placeStones(records.data(), STONE_COUNT, *field);
    for (int k = 0; k < STONE_COUNT; ++k) {
      SCOPED_TRACE(k);
      const Tesk::vec3 p = stonePlace(records, k);
      const int i = (int)std::lround((p.x + 150) / 1.2f), j = (int)std::lround((p.z + 150) / 1.2f);
      ASSERT_TRUE(i >= 0 && i < TerrainGrid::GRID && j >= 0 && j < TerrainGrid::GRID);
      EXPECT_EQ(p.x, vertex(i, j)[0]);
      EXPECT_EQ(p.z, vertex(i, j)[2]);
      if (i < TerrainGrid::GRID - 1 || j == TerrainGrid::GRID - 1) {
        EXPECT_EQ(p.y, vertex(i, j)[1]);
      } else {
        ++onLastColumn;
        EXPECT_EQ(p.y, vertex(i - 1, j)[1]);
        EXPECT_NEAR(p.y, vertex(i, j)[1], 0.4f);
      }
    }
  }
  // The seeds put a stone or more on the last column.
  EXPECT_GT(onLastColumn, 0);
}

}  // namespace
