// What a frame of the game costs on this machine with the terrain drawn in
// tiles whose detail falls with the distance from the camera, against the
// same frame with the terrain drawn the way it was before (three whole grids,
// one chosen per frame, whole rows out of view left out: see
// Frame/FormerTerrain.h), interleaved in random order in one run. The views:
// the intro's rising camera at 2, 4 and 6 seconds (no tanks yet, the intro's
// text), a seeded battle 20 seconds after the intro seen through a camera
// lowered with the wheel (zoom 0.5: oblique, the far side of the battlefield
// in view), and the same battle straight from above as after the intro, which
// is also compared with the terrain as it was first drawn (the full grid,
// blended), and a bare clear-and-swap. The ratios of the medians, and the
// frame rates, are printed at the end. "time" is the wall clock (what the
// frame rate is made of); "CPU" is the CPU time of all of the process's
// threads, the software renderer's included, which drifts less when other
// work shares the machine.
//
// Every frame is drawn as drawFrame draws it (the battle between the same two
// ticks, the overlay, the swap); only the terrain's drawing differs.
//
// Before the timings it draws every view once each way and prints the mean
// absolute difference of the two pictures' colour bytes; with
// --pictures=DIR it also writes, for each view, the frame as before and as
// now side by side at half size (before on the left) as VIEW-side-by-side.png
// (docs/terrain-intro.png, docs/terrain-zoomed-out.png and
// docs/terrain-lod.png come from there).
//
// Needs an X display, a sound server and the run folder's assets:
//   source scripts/services.sh && start_services
//   (cd build/run && ../Benchmarks/FrameBench [--pictures=DIR] [--battle-seconds=N])
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/System.h>
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"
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
#include "StartUp.h"
#include "BattleRenderer.h"
#include "Camera.h"
#include "Frame/FormerTerrain.h"
#include "GameState.h"
#include "Level.h"
#include "Overlay.h"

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
// The game, kept to the end of the process as the game keeps it.
Game& game = *new Game();

void ensureStarted() {
  if (started) return;
  setenv("BRASTEL_SEED", std::to_string(SEED).c_str(), 1);
  startUp(game);
  for (int k = 0; k < (int)(battleSeconds / STEP); ++k) stepBattle(game.session, STEP);
  started = true;
  const Projectiles& projectiles = game.session.battle->projectiles;
  const TankSystem& tanks = game.session.battle->tankSystem;
  int shells = 0;
  for (int i = 0; i < projectiles.capacity; ++i) shells += projectiles.bodies[i]->active ? 1 : 0;
  int burning = 0;
  for (const Explosion* explosion : tanks.explosions) burning += explosion != nullptr ? 1 : 0;
  printf("battle after %.0f s (seed %d): %d tanks, %d of them exploding, %d shells in flight, %d destroyed, %d deserted\n",
         battleSeconds, SEED, (int)tanks.tanks.size(), burning, shells, tanks.destroyed, tanks.deserted);
}

// Waits for the GL work of a frame so that its cost is counted in it.
void finish() { glFinish(); }

// How the terrain is drawn: as now, as before, or as first (the full grid,
// blended).
enum Terrain { Now, Before, First };

struct ViewCase {
  const char* name;
  double elapsed;  // the time the frame is drawn at: the intro's, or the battle's
  float zoom;
  bool intro;  // no tanks are drawn in the intro
};

ViewCase views[] = {
    {"Intro2s", 2.0, 2.0f * 0.125f, true},
    {"Intro4s", 4.0, 4.0f * 0.125f, true},
    {"Intro6s", 6.0, 6.0f * 0.125f, true},
    {"ZoomedOutBattle", 0, 0.5f, false},
    {"TopDownBattle", 0, 1.0f, false},
};

// One frame of a view, drawn as drawFrame draws it with the terrain drawn
// the given way.
void drawView(const ViewCase& view, Terrain terrain) {
  ensureStarted();
  game.view.zoom = game.view.previousZoom = view.zoom;
  game.view.cameraPosition = game.view.previousCameraPosition = vec3(0, 0, 0);
  const double elapsed = view.intro ? view.elapsed : elapsedAtBattle();
  const int height = System::windowHeight(0);
  beginSceneFrame(game.assets, game.view, 1.0f);
  if (terrain == Now) {
    setLevelView(game.view.projection, game.view.view, height);
    renderLevel(game.assets.scene.texUnit);
  } else {
    FormerTerrain::setView(game.view.projection, game.view.view, height, terrain == Before ? 2 : 0);
    FormerTerrain::render(game.assets.scene.texUnit, terrain == Before);
  }
  if (!view.intro && game.assets.battleRenderer && game.session.battle)
    game.assets.battleRenderer->render(*game.session.battle, 1.0f, game.assets.scene.texUnit, game.view.view);
  drawOverlay(game.assets, game.view, overlayModel(game.session, game.input, elapsed));
  Graphics::end(0);
  Graphics::swapBuffers(0);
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

void viewFrame(benchmark::State& state, const ViewCase* view, Terrain terrain) {
  for (auto _ : state) {
    drawView(*view, terrain);
    finish();
  }
  state.counters["triangles"] = terrain == Now ? level.indexCount / 3 : FormerTerrain::state().triangles;
}

// A frame of a view drawn once, read back from the back buffer after it was
// presented (the software renderer presents a copy and keeps the buffer):
// RGBA rows from the bottom.
std::vector<uint8_t> picture(const ViewCase& view, Terrain terrain) {
  drawView(view, terrain);
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  std::vector<uint8_t> rgba((size_t)width * height * 4);
  Graphics::begin(0);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  Graphics::end(0);
  return rgba;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / ((double)a.size() * 3 / 4);
}

// The two frames side by side at half size, before on the left, as RGB rows
// from the top.
void writeSideBySide(const std::string& path, const std::vector<uint8_t>& before, const std::vector<uint8_t>& now) {
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  const int w = width / 2, h = height / 2;
  std::vector<uint8_t> both((size_t)w * 2 * h * 3);
  for (int row = 0; row < h; ++row)
    for (int side = 0; side < 2; ++side)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const std::vector<uint8_t>& p = side == 0 ? before : now;
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) sum += p[((size_t)(height - 1 - 2 * row - dy) * width + 2 * x + dx) * 4 + c];
          both[((size_t)row * w * 2 + side * w + x) * 3 + c] = (uint8_t)((sum + 2) / 4);
        }
  if (stbi_write_png(path.c_str(), w * 2, h, 3, both.data(), w * 2 * 3)) printf("Wrote %s\n", path.c_str());
}

// Prints the mean absolute difference of every view as now and as before
// (and, from above, as first drawn), and writes them into `directory`
// unless it is empty.
void comparePictures(const std::string& directory) {
  for (const ViewCase& view : views) {
    const std::vector<uint8_t> before = picture(view, Before);
    const std::vector<uint8_t> now = picture(view, Now);
    printf("%s: now against as before: mean absolute difference %.3f / 255 (%d terrain triangles now)\n", view.name,
           meanDifference(now, before), level.indexCount / 3);
    if (view.zoom == 1.0f) {
      const std::vector<uint8_t> first = picture(view, First);
      printf("%s: now against the full grid blended: mean absolute difference %.3f / 255\n", view.name,
             meanDifference(now, first));
    }
    if (!directory.empty()) writeSideBySide(directory + "/" + view.name + "-side-by-side.png", before, now);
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



void rate(MedianReporter& reporter, const char* label, const char* a) {
  if (const BenchTimes* x = reporter.find(a)) printf("%s: %.1f frames per second\n", label, 1000 / x->real);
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
  ensureStarted();
  FormerTerrain::build(game.assets.structures);
  comparePictures(pictures);
  frameBenchmark("BareClearAndSwap", BareClearAndSwap);
  std::vector<std::string> names;
  for (ViewCase& view : views) {
    for (Terrain terrain : {Now, Before, First}) {
      if (terrain == First && view.zoom != 1.0f) continue;
      const std::string name = std::string(view.name) + (terrain == Now ? "" : terrain == Before ? "AsBefore" : "AsFirst");
      benchmark::RegisterBenchmark(name.c_str(), viewFrame, &view, terrain)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0)
          ->Repetitions(5)
          ->MeasureProcessCPUTime()
          ->UseRealTime();
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  for (const ViewCase& view : views) {
    const std::string now = view.name;
    printRatio(reporter, (now + ", now / as before").c_str(), now.c_str(), (now + "AsBefore").c_str());
    if (view.zoom == 1.0f)
      printRatio(reporter, (now + ", now / as first drawn").c_str(), now.c_str(), (now + "AsFirst").c_str());
  }
  printRatio(reporter, "TopDownBattle / bare clear and swap", "TopDownBattle", "BareClearAndSwap");
  for (const ViewCase& view : views) {
    const std::string now = view.name;
    rate(reporter, now.c_str(), now.c_str());
    rate(reporter, (now + " as before").c_str(), (now + "AsBefore").c_str());
  }
  benchmark::Shutdown();
  return 0;
}
