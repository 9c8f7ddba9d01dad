// The world step as the game runs it: 1000 registered projectile bodies, a
// few of them flying, and 20 tanks. Each step is reported as a share of a
// 60 Hz frame (16.7 ms); a bare walk over the same bodies runs beside it so
// that the ratio of the two can be read from one run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/PhysicsWorld.h"

namespace {

const int PROJECTILES = 1000;
const int TANKS = 20;
const double FRAME_SECONDS = 16.7e-3;

struct Battle {
  PhysicsWorld world;
  std::vector<std::unique_ptr<PhysicsObject>> bodies;
  int hits = 0;

  explicit Battle(int activeProjectiles) {
    // The pool registers its bodies first, the tanks come later.
    for (int i = 0; i < PROJECTILES; ++i) {
      auto p = std::make_unique<PhysicsObject>(PROJECTILE, true, true, false, 0.01f);
      p->collider.radius = 0.05f;
      // Shells sit on a grid across the field.
      p->position = p->collider.center = Tesk::vec3((float)(i % 40) * 7 - 140, 3, (float)(i / 40) * 11 - 140);
      p->active = i < activeProjectiles;
      p->callback = [this](COLLIDING_OBJECT, void*) { ++hits; };
      world.AddDynamicObject(p.get());
      bodies.push_back(std::move(p));
    }
    for (int i = 0; i < TANKS; ++i) {
      auto t = std::make_unique<PhysicsObject>(TANK, true, true, true, 10.0f);
      t->collider.radius = 6;
      t->position = t->collider.center = Tesk::vec3((float)(i % 5) * 60 - 120, 2, (float)(i / 5) * 60 - 90);
      t->callback = [this](COLLIDING_OBJECT, void*) { ++hits; };
      world.AddDynamicObject(t.get());
      bodies.push_back(std::move(t));
    }
  }
};

// CPU time of this thread: the figures do not grow when other work shares
// the machine.
std::chrono::nanoseconds threadCpuTime() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// CPU time per step over the frame time, in percent.
void reportFrameShare(benchmark::State& state, std::chrono::nanoseconds elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  state.counters["frame%"] = 100.0 * seconds / (double)state.iterations() / FRAME_SECONDS;
}

void BM_WorldUpdate(benchmark::State& state) {
  Battle battle((int)state.range(0));
  const auto start = threadCpuTime();
  for (auto _ : state) {
    battle.world.Update(0.0167f);
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_WorldUpdate)->Arg(20)->Arg(PROJECTILES);

// The floor: one pass over the same registered bodies reading each body's
// flag and position, as any per-body loop must.
void BM_BareLoop(benchmark::State& state) {
  Battle battle((int)state.range(0));
  const auto start = threadCpuTime();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < battle.world.currentDynamicObjects; ++i) {
      const PhysicsObject* b = battle.world.dynamicObjects[i];
      if (b->active) sum += b->position.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_BareLoop)->Arg(20)->Arg(PROJECTILES);

}  // namespace
