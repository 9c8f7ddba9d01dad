// What the battle costs per frame on this machine, in the game's own state:
// twenty tanks (ten a side, within attack range of each other, firing about once
// a second) advanced by the game's stepBattle with the game's tick, and the
// same twenty tanks with their status bars drawn by the battle's renderer. Beside
// them a bare clear-and-swap frame, measured in the same run with the frames
// in random order; the ratios of the medians are printed at the end, and the
// step's share of a 60 Hz frame (16.7 ms).
//
// Needs an X display, a sound server and the run folder's assets:
//   source scripts/services.sh && start_services
//   (cd build/run && ../Benchmarks/BattleBench)
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/TankSystem.h"
#include "Draw/BattleRenderer.h"
#include "Game/Game.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"

using namespace Tesk;

namespace {

const int SEED = 4711;
const float STEP = TICK_SECONDS;
const double FRAME_MS = 1000.0 / 60;
const int HEALTH = 1000000;  // nobody dies while measured

bool started = false;
// The game, kept to the end of the process as the game keeps it.
Game& game = *new Game();

// The game, then ten tanks a side facing each other 40 apart, fighting.
void ensureStarted() {
  if (started) return;
  setenv("BRASTEL_SEED", std::to_string(SEED).c_str(), 1);
  startUp(game);
  // The scene's frames here draw no ground: none is kept.
  game.assets.keepStillGround = false;
  TankSystem& s = game.session.battle->tankSystem;
  s.spawnTimer = 1e30f;
  for (int i = 0; i < 10; ++i) {
    for (int side = 0; side < 2; ++side) {
      const vec3 p(side == 0 ? -20.0f : 20.0f, 6, -45.0f + 10 * i);
      Tank* tank = s.spawn(side, p, p);
      tank->position = p;
      tank->collider.center = p;
      tank->health = HEALTH;
      // Reloads spread over a second, so that shots do not come in waves.
      tank->reloadTimer = 0.05f * (2 * i + side);
    }
  }
  for (int k = 0; k < 120; ++k) {
    stepBattle(game.session, STEP);
    game.session.battle->events.clear();
  }
  started = true;
}

void finish() { glFinish(); }

void BareClearAndSwap(benchmark::State& state) {
  ensureStarted();
  for (auto _ : state) {
    Graphics::begin(0);
    Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
    Graphics::end(0);
    Graphics::swapBuffers(0);
    finish();
  }
}

void BattleStepTwentyTanks(benchmark::State& state) {
  ensureStarted();
  double attacking = 0, shells = 0;
  for (auto _ : state) {
    stepBattle(game.session, STEP);
    // What the step reported is the game's to hear and log, not the step's
    // cost; emptied as the game's tick empties it, so the list never grows.
    game.session.battle->events.clear();
    // Twenty stores and counts: nothing beside the step.
    for (Tank* tank : game.session.battle->tankSystem.tanks) {
      tank->health = HEALTH;
      tank->hits = 0;
      attacking += tank->state == Attack;
      shells += tank->projectileId >= 0;
    }
  }
  const double steps = (double)state.iterations();
  state.counters["tanks"] = (double)game.session.battle->tankSystem.tanks.size();
  state.counters["attacking"] = attacking / steps;
  state.counters["in_flight"] = shells / steps;
}

// A frame from the game's camera straight above the centre with the scene
// program set up as the game's frame does it, drawing what `draw` draws.
void sceneFrame(benchmark::State& state, bool drawTanks) {
  ensureStarted();
  for (auto _ : state) {
    game.view.zoom = game.view.previousZoom = 1.0f;
    game.view.cameraPosition = game.view.previousCameraPosition = vec3(0, 0, 0);
    beginSceneFrame(game.assets, game.view, 1.0f);
    if (drawTanks) {
      game.assets.battleRenderer->renderTanks(game.session.battle->tankSystem, 1.0f, game.assets.scene.texUnit,
                                              game.view.view);
    }
    Graphics::end(0);
    Graphics::swapBuffers(0);
    finish();
  }
}

// The program and camera set up, nothing drawn.
void SceneSetUpOnly(benchmark::State& state) { sceneFrame(state, false); }
// The twenty tanks and their bars.
void TwentyTanksWithBars(benchmark::State& state) { sceneFrame(state, true); }

void register_(const char* name, void (*function)(benchmark::State&), benchmark::TimeUnit unit) {
  benchmark::RegisterBenchmark(name, function)
      ->Unit(unit)
      ->MinTime(1.0)
      ->Repetitions(5)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}


}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, &interleave[0]);
  int count = (int)args.size();
  benchmark::Initialize(&count, args.data());
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "BattleBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  register_("BareClearAndSwap", BareClearAndSwap, benchmark::kMillisecond);
  register_("BattleStepTwentyTanks", BattleStepTwentyTanks, benchmark::kMicrosecond);
  register_("SceneSetUpOnly", SceneSetUpOnly, benchmark::kMillisecond);
  register_("TwentyTanksWithBars", TwentyTanksWithBars, benchmark::kMillisecond);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  const BenchTimes bare = reporter.times["BareClearAndSwap"];
  const BenchTimes step = reporter.times["BattleStepTwentyTanks"];
  const BenchTimes tanks = reporter.times["TwentyTanksWithBars"];
  const BenchTimes setUp = reporter.times["SceneSetUpOnly"];
  if (bare.real > 0 && step.real > 0 && tanks.real > 0 && setUp.real > 0) {
    printf("battle step with 20 fighting tanks: %.1f us, %.2f %% of a 16.7 ms frame\n", step.real * 1000,
           100 * step.real / FRAME_MS);
    printf("battle step / bare clear and swap: %.3f (time), %.3f (CPU)\n", step.real / bare.real,
           step.cpu / bare.cpu);
    printf("20 tanks with their bars / bare clear and swap: %.2f (time), %.2f (CPU)\n", tanks.real / bare.real,
           tanks.cpu / bare.cpu);
    printf("20 tanks with their bars / the scene set up with nothing drawn: %.2f (time), %.2f (CPU)\n",
           tanks.real / setUp.real, tanks.cpu / setUp.cpu);
  }
  benchmark::Shutdown();
  return 0;
}
