// What a frame of the game costs on this machine, drawn by the game's own
// drawFrame: a seeded battle is advanced with a fixed step to a moment 20
// seconds after the intro and then drawn again and again, straight from above
// as after the intro; beside it the same frame with the terrain drawn as it
// used to be (the full grid, blended), a frame of the intro, and a bare
// clear-and-swap. Frames are interleaved in random order and repeated; the
// ratios of the medians, and the frame rates, are printed at the end.
// "time" is the wall clock (what the frame rate is made of); "CPU" is the CPU
// time of all of the process's threads, the software renderer's included,
// which drifts less when other work shares the machine.
//
// With the battlefield emptied (tanks, shells and explosions not drawn) the
// same top-down frame shows what the army itself costs.
//
// Before the timings it draws the top-down battle frame once each way and
// prints the mean absolute difference of the two pictures' colour bytes;
// with --pictures=DIR it also writes them there as top-down-before.png and
// top-down-now.png, and the middle 512 × 384 pixels of each side by side
// (before on the left) as top-down-side-by-side.png, which is
// docs/terrain-lod.png.
//
// Needs an X display, a sound server and the run folder's assets:
//   source scripts/services.sh && start_services
//   (cd build/run && ../Benchmarks/FrameBench [--pictures=DIR] [--battle-seconds=N])
#include <Tesk/Graphics.h>
#include <Tesk/System.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/Explosion.h"
#include "Battle/Projectiles.h"
#include "Battle/TankSystem.h"
#include "Engine/PhysicsObject.h"
#include "Game.h"
#include "Level.h"

using namespace Tesk;

namespace {

const int SEED = 4711;
const float STEP = TICK_SECONDS;
// How far the seeded battle is advanced before its frames are drawn; 20 s
// unless --battle-seconds=N says otherwise (about 60 s gives the full army of
// 20 tanks with explosions burning).
double battleSeconds = 20;
// The elapsed time the overlay is drawn at.
double elapsedAtBattle() { return INTRO_SECONDS + battleSeconds; }

bool started = false;

void ensureStarted() {
  if (started) return;
  setenv("BRASTEL_SEED", std::to_string(SEED).c_str(), 1);
  startUp();
  for (int k = 0; k < (int)(battleSeconds / STEP); ++k) stepBattle(STEP);
  started = true;
  const Projectiles& projectiles = game.battle->projectiles;
  const TankSystem& tanks = game.battle->tankSystem;
  int shells = 0;
  for (int i = 0; i < projectiles.capacity; ++i) shells += projectiles.bodies[i]->active ? 1 : 0;
  int burning = 0;
  for (const Explosion* explosion : tanks.explosions) burning += explosion != nullptr ? 1 : 0;
  printf("battle after %.0f s (seed %d): %d tanks, %d of them exploding, %d shells in flight, %d destroyed, %d deserted\n",
         battleSeconds, SEED, (int)tanks.tanks.size(), burning, shells, tanks.destroyed, tanks.deserted);
}

// Waits for the GL work of a frame so that its cost is counted in it.
void finish() { glFinish(); }

// The camera over the centre at the given zoom, the same at both ticks that
// a frame blends between.
void placeCamera(float zoom) {
  game.zoom = game.previousZoom = zoom;
  game.cameraPosition = game.previousCameraPosition = vec3(0, 0, 0);
}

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

// The frame of the battle with the camera at `zoom` over the centre, the
// terrain drawn as now or as before.
void battleFrame(benchmark::State& state, float zoom, bool asBefore) {
  ensureStarted();
  level.opaqueTerrain = !asBefore;
  level.coarsestDetail = asBefore ? 0 : Level::DETAILS - 1;
  for (auto _ : state) {
    placeCamera(zoom);
    drawFrame(elapsedAtBattle());
    finish();
  }
  state.counters["detail"] = level.detail;
  level.opaqueTerrain = true;
  level.coarsestDetail = Level::DETAILS - 1;
}

// The top-down battle frame drawn once, as now or as before, read back from
// the back buffer after it was presented (the software renderer presents a
// copy and keeps the buffer): RGBA rows from the bottom.
std::vector<uint8_t> topDownPicture(bool asBefore) {
  ensureStarted();
  level.opaqueTerrain = !asBefore;
  level.coarsestDetail = asBefore ? 0 : Level::DETAILS - 1;
  placeCamera(1.0f);
  drawFrame(elapsedAtBattle());
  level.opaqueTerrain = true;
  level.coarsestDetail = Level::DETAILS - 1;
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  std::vector<uint8_t> rgba((size_t)width * height * 4);
  Graphics::begin(0);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Graphics::end(0);
  return rgba;
}

// Prints the mean absolute difference of the top-down battle frame as now
// and as before, and writes both into `directory` unless it is empty.
void comparePictures(const std::string& directory) {
  const std::vector<uint8_t> before = topDownPicture(true);
  const std::vector<uint8_t> now = topDownPicture(false);
  double sum = 0;
  for (size_t i = 0; i < now.size(); ++i)
    if (i % 4 != 3) sum += std::abs(int(now[i]) - int(before[i]));
  printf("top-down battle frame, now against as before: mean absolute difference %.3f / 255 (terrain detail %d)\n",
         sum / ((double)now.size() * 3 / 4), level.detail);
  if (directory.empty()) return;
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  stbi_flip_vertically_on_write(1);
  for (auto& [name, picture] : {std::pair{"top-down-before.png", &before}, std::pair{"top-down-now.png", &now}}) {
    const std::string path = directory + "/" + name;
    if (stbi_write_png(path.c_str(), width, height, 4, picture->data(), width * 4)) printf("Wrote %s\n", path.c_str());
  }
  // RGB rows from the top: the middle of before, then the middle of now.
  const int w = 512, h = 384, x0 = (width - w) / 2, y0 = (height - h) / 2;
  std::vector<uint8_t> both((size_t)w * 2 * h * 3);
  for (int row = 0; row < h; ++row)
    for (int side = 0; side < 2; ++side)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::vector<uint8_t>& picture = side == 0 ? before : now;
          const size_t from = ((size_t)(height - 1 - y0 - row) * width + x0 + x) * 4 + c;
          both[((size_t)row * w * 2 + side * w + x) * 3 + c] = picture[from];
        }
  stbi_flip_vertically_on_write(0);
  const std::string path = directory + "/top-down-side-by-side.png";
  if (stbi_write_png(path.c_str(), w * 2, h, 3, both.data(), w * 2 * 3)) printf("Wrote %s\n", path.c_str());
}

void TopDownBattleFrame(benchmark::State& state) { battleFrame(state, 1.0f, false); }
void TopDownBattleFrameAsBefore(benchmark::State& state) { battleFrame(state, 1.0f, true); }
void ObliqueBattleFrame(benchmark::State& state) { battleFrame(state, 0.5f, false); }
void ObliqueBattleFrameAsBefore(benchmark::State& state) { battleFrame(state, 0.5f, true); }

// The same top-down frame with the battlefield emptied: no tanks, shells,
// trails or explosions drawn, only the terrain, its stones and the counters.
void TopDownEmptyField(benchmark::State& state) {
  ensureStarted();
  // The frame draws the battle through its renderer: without it, nothing of
  // the battle is drawn while the counters still read the battle.
  BattleRenderer* renderer = game.battleRenderer;
  game.battleRenderer = nullptr;
  for (auto _ : state) {
    placeCamera(1.0f);
    drawFrame(elapsedAtBattle());
    finish();
  }
  game.battleRenderer = renderer;
}

// Halfway through the intro: the camera halfway up, the intro's text.
void IntroFrame(benchmark::State& state) {
  ensureStarted();
  for (auto _ : state) {
    placeCamera(0.5f);
    drawFrame(INTRO_SECONDS / 2);
    finish();
  }
}

void frameBenchmark(const char* name, void (*function)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, function)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0)
      ->Repetitions(5)
      ->MeasureProcessCPUTime()
      ->UseRealTime();
}

// Keeps the medians of the repetitions: real and CPU time per frame.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0, cpu = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, Times> times;
};

void ratio(MedianReporter& reporter, const char* label, const char* a, const char* b) {
  auto x = reporter.times.find(a), y = reporter.times.find(b);
  if (x == reporter.times.end() || y == reporter.times.end() || y->second.real <= 0 || y->second.cpu <= 0) return;
  printf("%s: %.2f (time), %.2f (CPU)\n", label, x->second.real / y->second.real, x->second.cpu / y->second.cpu);
}

void rate(MedianReporter& reporter, const char* label, const char* a) {
  auto x = reporter.times.find(a);
  if (x != reporter.times.end() && x->second.real > 0) printf("%s: %.1f frames per second\n", label, 1000 / x->second.real);
}

}  // namespace

int main(int argc, char** argv) {
  // Random interleaving unless the command line says otherwise: the frames
  // compared share the machine's drift.
  std::vector<char*> args;
  std::string pictures;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "--pictures=", 11) == 0) {
      pictures = argv[i] + 11;
    } else if (strncmp(argv[i], "--battle-seconds=", 17) == 0) {
      battleSeconds = atof(argv[i] + 17);
    } else {
      args.push_back(argv[i]);
    }
  }
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, &interleave[0]);
  int count = (int)args.size();
  benchmark::Initialize(&count, args.data());
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "FrameBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  comparePictures(pictures);
  frameBenchmark("BareClearAndSwap", BareClearAndSwap);
  frameBenchmark("TopDownBattleFrame", TopDownBattleFrame);
  frameBenchmark("TopDownBattleFrameAsBefore", TopDownBattleFrameAsBefore);
  frameBenchmark("ObliqueBattleFrame", ObliqueBattleFrame);
  frameBenchmark("ObliqueBattleFrameAsBefore", ObliqueBattleFrameAsBefore);
  frameBenchmark("TopDownEmptyField", TopDownEmptyField);
  frameBenchmark("IntroFrame", IntroFrame);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  ratio(reporter, "top-down battle frame, now / with the terrain as before", "TopDownBattleFrame",
        "TopDownBattleFrameAsBefore");
  ratio(reporter, "oblique battle frame, now / with the terrain as before", "ObliqueBattleFrame",
        "ObliqueBattleFrameAsBefore");
  ratio(reporter, "top-down battle frame / bare clear and swap", "TopDownBattleFrame", "BareClearAndSwap");
  ratio(reporter, "top-down battle frame / the same frame with the battlefield empty", "TopDownBattleFrame",
        "TopDownEmptyField");
  rate(reporter, "top-down battle frame", "TopDownBattleFrame");
  rate(reporter, "top-down battle frame as before", "TopDownBattleFrameAsBefore");
  benchmark::Shutdown();
  return 0;
}
