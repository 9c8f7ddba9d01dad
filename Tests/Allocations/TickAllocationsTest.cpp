// The game's ticks make no heap allocation once a war is under way: the
// shells, tanks, explosions and events all live in room made before, so
// that no frame depends on how the C library trims and grows its heap.
// Counted here through the global operator new and delete of this test
// program (every container and every `new` of the game goes through them),
// for seeded wars stepped headless by the game's own tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Session/Camera.h"
#include "Session/Session.h"
#include "Support/HeadlessGame.h"
#include "Support/Processes.h"
#include "World/Terrain.h"

namespace {
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

const int64_t WARM_UP_TICKS = 90 * TICKS_PER_SECOND;  // the field full, tanks dead and spawned, the war over
const int64_t COUNTED_TICKS = 120 * TICKS_PER_SECOND;

// The seed of the war.
class TickAllocations : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0); }
};

TEST_P(TickAllocations, NoTickAllocatesOnceTheWarIsUnderWay) {
  static HeightField* ground = loadGround(TERRAIN_SIZE, STONE_COUNT);
  // The per-event log lines would fill the test's output; what is counted is
  // the battle, its events and the session around them.
  Tesk::setLogLevel(Tesk::Warning);
  std::unique_ptr<HeadlessGame> game(new HeadlessGame());
  Tesk::Random::restart(GetParam());
  newBattle(game->session, ground);
  skipIntro(game->session, game->view);
  for (int64_t i = 0; i < WARM_UP_TICKS; ++i) tick(game->session, game->view, game->input);
  ASSERT_GT(game->session.battle->tankSystem.destroyed, 0);

  const int destroyedBefore = game->session.battle->tankSystem.destroyed;
  long total = 0;
  int64_t firstTick = -1;
  for (int64_t i = 0; i < COUNTED_TICKS; ++i) {
    const long before = allocations.load();
    tick(game->session, game->view, game->input);
    const long made = allocations.load() - before;
    if (made > 0 && firstTick < 0) firstTick = game->session.battle->ticks;
    total += made;
  }
  EXPECT_EQ(total, 0) << "the first at battle tick " << firstTick;
  // The counted ticks were a war's: tanks died and were made again in them.
  EXPECT_GT(game->session.battle->tankSystem.destroyed, destroyedBefore);
  Tesk::setLogLevel(Tesk::Info);
}

// A test's own allocation is seen, so that a count of zero means something.
TEST(AllocationCount, AVectorGrowingIsCounted) {
  const long before = allocations.load();
  std::unique_ptr<std::vector<int>> grown(new std::vector<int>());
  grown->push_back(1);
  EXPECT_EQ(allocations.load() - before, 2);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TickAllocations, ::testing::Values(7, 42, 20261215),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
