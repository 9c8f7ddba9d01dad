// What a frame of the game costs on this machine, and how far its picture
// stands from the truth, with the terrain drawn in each of several ways: as
// f9914e8 drew it, before its detail followed the size on screen
// ("F9914e8": cells thinned to 8 pixels, the sand sampled without mipmaps,
// every tile textured, nothing beyond the battlefield's edges), with the
// sand's mipmap chain ("CpuMipmaps"), thinned to 16 or 32 pixels as well
// ("Thinned16", "Thinned32"), with the far ground lit per vertex and its
// cells thinned by their width alone ("Unslanted"), as a6478f7 drew it
// ("A6478f7": the near tiles' sand from the nearest mipmap level, the far
// ones lit per vertex and thinned to 12 pixels a cell by the area they
// cover, the stones under 24 pixels across and the tanks under 48 with
// their far meshes, still nothing beyond the edges), and as the game draws
// it now ("New": the far ground lit from its baked light and thinned by the
// relief it loses, each tile to the coarsest step whose height error moves
// it by at most 2.5 pixels on screen, steps up to 16, the faces turned away
// left out, the desert beyond the edges and the sky), the camera moving as
// every frame; as e77ea8c drew it ("ByCells": the same, but the far
// ground thinned to 48 pixels a cell by its foreshortened area); and, in
// the battle's views, as the game draws a frame whose camera stands still
// since the last one ("Still": the ground kept from an earlier frame, the
// battle drawn over it). The views: the intro's rising camera at 2,
// 4 and 6 seconds (no tanks yet, the intro's text), a seeded battle 20
// seconds after the intro seen through a camera lowered with the wheel
// (zoom 0.5: oblique, the far side of the battlefield in view), and the same
// battle straight from above as after the intro; and a bare clear-and-swap.
//
// First, for every view, the truth: the view drawn at --truth=8 times the
// window's width and height with the full grid, the desert beyond and the
// sky, and box-filtered down (Tools/Truth). Every way of drawing is printed
// with its mean absolute difference per channel from the truth, over the
// ground (the sky and the overlay left out; where a way draws nothing, its
// black counts) and over the far band below the horizon. Then the frames
// are timed, interleaved in random order in one run, and the ratios of their
// medians against F9914e8's printed: "time" is the wall clock (what the
// frame rate is made of), "CPU" the CPU time of all of the process's
// threads, the software renderer's included, which drifts less when other
// work shares the machine. Only F9914e8, A6478f7, ByCells, New and Still are timed
// unless --all-ways is given (Still in the battle's views alone: the intro's
// camera never stands).
//
// Every frame is drawn as drawFrame draws it (the battle between the same two
// ticks, the overlay, the swap); only the terrain's drawing differs. With
// --pictures=DIR it also writes, for each view, the whole view as A6478f7
// and New draw it and the truth, side by side at half size, as VIEW.png
// (docs/world-*.png come from there), and a part of the far ground of each
// at full size, as VIEW-far.png.
//
// With --parts it weighs the battle's drawing instead: the two battle views
// are timed whole and with one part left out at a time (the tanks' meshes,
// their bars, the shells, their trails, the explosions, the whole battle, the
// overlay, the terrain), interleaved, and each part is printed as the share
// of the whole frame that leaving it out saves; with --pictures=DIR the two
// whole frames, overlay included, are written first as DIR/VIEW.png, to be
// compared before and after a change.
//
// Needs an X display, a sound server and the run folder's assets:
//   source scripts/services.sh && start_services
//   (cd build/run && ../Benchmarks/FrameBench [--pictures=DIR] [--battle-seconds=N] [--truth=F] [--all-ways])
//   (cd build/run && ../Benchmarks/FrameBench --parts [--pictures=DIR] [--battle-seconds=N])
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/System.h>
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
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
#include "Draw/BattleRenderer.h"
#include "Draw/Overlay.h"
#include "Draw/TerrainRenderer.h"
#include "Game/Game.h"
#include "Game/GameState.h"
#include "Game/Hud.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"
#include "Truth.h"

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
// The game the frames are drawn from, kept for the whole run.
Game& game = *new Game();
// The terrain's drawing, which the ways change.
Level& level = game.assets.level;

void ensureStarted() {
  if (started) return;
  setenv("BRASTEL_SEED", std::to_string(SEED).c_str(), 1);
  startUp(game);
  for (int k = 0; k < (int)(battleSeconds / STEP); ++k) {
    stepBattle(game.session, STEP);
    game.session.battle->events.clear();
  }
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

// A way of drawing the terrain: the detail settings of the level.
struct Way {
  const char* name;
  float coarseCellPixels;
  bool mipmappedSand;
  bool sandBetweenLevels;  // trilinear
  float farCellPixels;
  float farCoarseCellPixels;
  bool farCellsBySlant;  // far cells measured by their foreshortened area
  bool timed;  // timed without --all-ways
  float farStonePixels = 0;  // 0: every stone with its full mesh
  float farTankPixels = 0;   // 0: every tank with its full meshes
  bool surround = false;     // the desert beyond the edges and the sky
  bool bakedFarLight = false;  // the far ground lit from its baked light, else per vertex
  int farCoarsestStep = Level::COARSEST_STEP;
  bool cullTerrain = false;  // the ground's faces turned away left out
  bool antialiased = false;  // the scene multisampled and resolved
  bool keepStillGround = false;  // the ground kept while the camera stands still
  float farErrorPixels = 0;  // the baked far ground thinned by its height error on screen, else by its cells
};

Way ways[] = {
    {"F9914e8", 8.0f, false, false, 0.0f, 8.0f, false, true},
    {"CpuMipmaps", 8.0f, true, true, 0.0f, 8.0f, false, false},
    {"Thinned16", 16.0f, true, true, 0.0f, 16.0f, false, false},
    {"Thinned32", 32.0f, true, true, 0.0f, 32.0f, false, false},
    {"Unslanted", 16.0f, true, true, 16.0f, 12.0f, false, false},
    {"A6478f7", 16.0f, true, false, 16.0f, 12.0f, true, true, 24.0f, BattleRenderer::FAR_TANK_PIXELS},
    {"LitPerVertex", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS,
     true, false, Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, true, false, Level::FAR_COARSEST_STEP, true},
    {"NoSurround", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS, true,
     false, Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, false, true, Level::FAR_COARSEST_STEP, true,
     false, false, Level::FAR_ERROR_PIXELS},
    {"Antialiased", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS,
     true, true, Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, true, true, Level::FAR_COARSEST_STEP, true,
     true, false, Level::FAR_ERROR_PIXELS},
    {"Still", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS, true,
     true, Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, true, true, Level::FAR_COARSEST_STEP, true, false,
     true, Level::FAR_ERROR_PIXELS},
    {"ByCells", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS, true,
     true, Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, true, true, Level::FAR_COARSEST_STEP, true},
    {"New", Level::COARSE_CELL_PIXELS, true, false, Level::FAR_CELL_PIXELS, Level::FAR_COARSE_CELL_PIXELS, true, true,
     Level::FAR_STONE_PIXELS, BattleRenderer::FAR_TANK_PIXELS, true, true, Level::FAR_COARSEST_STEP, true, false,
     false, Level::FAR_ERROR_PIXELS},
};

void useWay(const Way& way) {
  ensureStarted();
  level.coarseCellPixels = way.coarseCellPixels;
  level.mipmappedSand = way.mipmappedSand;
  level.sandBetweenLevels = way.sandBetweenLevels;
  level.farCellPixels = way.farCellPixels;
  level.farCoarseCellPixels = way.farCoarseCellPixels;
  level.farCellsBySlant = way.farCellsBySlant;
  level.farErrorPixels = way.farErrorPixels;
  level.coarsestStep = Level::COARSEST_STEP;
  level.farCoarsestStep = way.farCoarsestStep;
  level.surround = way.surround;
  level.bakedFarLight = way.bakedFarLight;
  level.cullTerrain = way.cullTerrain;
  game.assets.multisampled = way.antialiased;
  game.assets.keepStillGround = way.keepStillGround;
  level.farStonePixels = way.farStonePixels;
  ++level.revision;
  if (game.assets.battleRenderer) game.assets.battleRenderer->farTankPixels = way.farTankPixels;
}

// The truth's way: the full grid, the sand mipmapped trilinearly, no far
// ground.
void useTruth() {
  ensureStarted();
  level.coarseCellPixels = 0;
  level.mipmappedSand = true;
  level.sandBetweenLevels = true;
  level.farCellPixels = 0;
  level.coarsestStep = 1;
  level.surround = true;
  level.cullTerrain = false;
  game.assets.multisampled = false;
  game.assets.keepStillGround = false;
  level.farStonePixels = 0;
  ++level.revision;
  if (game.assets.battleRenderer) game.assets.battleRenderer->farTankPixels = 0;
}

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
    {"LoweredBattle", 0, 0.5f, false},
    {"TopDownBattle", 0, 1.0f, false},
};

// One frame of a view, drawn as drawFrame draws it, with the projection
// multiplied on the left by `piece` (identity for the whole view). The
// overlay and the swap are left out when `compared`: the pictures are read
// from the back buffer before it is presented, and judged over the ground.
// What drawView draws beside the battle; the parts' table leaves them out
// one at a time.
bool terrainDrawn = true;
bool overlayDrawn = true;

void drawView(const ViewCase& view, const mat4& piece, bool compared) {
  ensureStarted();
  game.view.zoom = game.view.previousZoom = view.zoom;
  game.view.cameraPosition = game.view.previousCameraPosition = vec3(0, 0, 0);
  const double elapsed = view.intro ? view.elapsed : elapsedAtBattle();
  const int height = System::windowHeight(0);
  beginSceneFrame(game.assets, game.view, 1.0f);
  // A piece of the view (the truth draws it piece by piece): its projection
  // narrowed to the piece; the identity for the whole view.
  game.view.projection = piece * game.view.projection;
  Graphics::setMatrix(game.assets.scene.pLocation, game.view.projection);
  setLevelView(level, game.view.projection, game.view.view, height);
  if (game.assets.battleRenderer) game.assets.battleRenderer->setCamera(game.view.projection, height);
  if (terrainDrawn) drawGround(game.assets);
  if (!view.intro && game.assets.battleRenderer && game.session.battle)
    game.assets.battleRenderer->render(*game.session.battle, 1.0f, game.assets.scene.texUnit, game.view.view);
  // A multisampled scene is shown in the window, to be read or drawn over.
  endScene(game.assets);
  if (compared) return;
  if (overlayDrawn) drawOverlay(game.assets, game.view, overlayModel(game.session, game.input, elapsed));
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

void viewFrame(benchmark::State& state, const ViewCase* view, const Way* way) {
  useWay(*way);
  for (auto _ : state) {
    drawView(*view, mat4::identity(), false);
    finish();
  }
  state.counters["triangles"] = level.indexCount / 3;
  state.counters["far"] = (level.indexCount - level.nearIndexCount) / 3;
}

// A part of the frame left out, to weigh it against the whole frame.
struct LeftOut {
  const char* name;
  void (*leaveOut)(BattleRenderer::Parts& parts);
};

LeftOut leftOuts[] = {
    {"whole", [](BattleRenderer::Parts&) {}},
    {"no tanks", [](BattleRenderer::Parts& p) { p.tanks = false; }},
    {"no bars", [](BattleRenderer::Parts& p) { p.bars = false; }},
    {"no shells", [](BattleRenderer::Parts& p) { p.shells = false; }},
    {"no trails", [](BattleRenderer::Parts& p) { p.trails = false; }},
    {"no explosions", [](BattleRenderer::Parts& p) { p.explosions = false; }},
    {"no battle", [](BattleRenderer::Parts& p) { p = BattleRenderer::Parts{false, false, false, false, false}; }},
    {"no overlay", nullptr},
    {"no terrain", nullptr},
};

void partsFrame(benchmark::State& state, const ViewCase* view, const LeftOut* leftOut) {
  useWay(ways[sizeof ways / sizeof ways[0] - 1]);
  BattleRenderer::Parts& parts = game.assets.battleRenderer->parts;
  if (leftOut->leaveOut) leftOut->leaveOut(parts);
  overlayDrawn = std::string(leftOut->name) != "no overlay";
  terrainDrawn = std::string(leftOut->name) != "no terrain";
  for (auto _ : state) {
    drawView(*view, mat4::identity(), false);
    finish();
  }
  parts = BattleRenderer::Parts();
  overlayDrawn = terrainDrawn = true;
}

Truth::Picture picture(const ViewCase& view) {
  drawView(view, mat4::identity(), true);
  Truth::Picture p = Truth::readPicture(System::windowWidth(0), System::windowHeight(0));
  Graphics::end(0);
  return p;
}

// Parts of the far ground of three pictures side by side, each `w` × `h`
// pixels from the middle of the window, its top at the highest row of ground.
void writeFarParts(const std::string& path, const std::vector<const Truth::Picture*>& pictures,
                   const Truth::Picture& truth) {
  const int width = truth.width, height = truth.height, w = 400, h = 240;
  int top = 0;  // from the top of the window
  while (top < height - h && truth.coverage[(size_t)(height - 1 - top) * width + width / 2] < 0.999f) ++top;
  const int count = (int)pictures.size();
  std::vector<uint8_t> out((size_t)w * count * h * 3);
  for (int k = 0; k < count; ++k) {
    const std::vector<uint8_t> bytes = Truth::topDownBytes(*pictures[k]);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          out[((size_t)y * w * count + k * w + x) * 3 + c] =
              bytes[((size_t)(top + y) * width + (width - w) / 2 + x) * 3 + c];
  }
  if (stbi_write_png(path.c_str(), w * count, h, 3, out.data(), w * count * 3)) printf("Wrote %s\n", path.c_str());
}

// The distance from the truth over the edges of the tanks and the stones,
// with and without antialiasing: the pixels that the tanks and the stones
// change (and those beside them) where the antialiased picture differs from
// the other.
void printEdges(const ViewCase& view, const std::vector<Truth::Picture>& drawn, const Truth::Picture& truth) {
  const Truth::Picture *plain = nullptr, *smooth = nullptr;
  for (size_t k = 0; k < drawn.size(); ++k) {
    if (std::string(ways[k].name) == "New") plain = &drawn[k];
    if (std::string(ways[k].name) == "Antialiased") smooth = &drawn[k];
  }
  if (plain == nullptr || smooth == nullptr) return;
  useWay(ways[sizeof ways / sizeof ways[0] - 1]);
  BattleRenderer::Parts& parts = game.assets.battleRenderer->parts;
  parts.tanks = false;
  const int stones = level.stoneCount;
  level.stoneCount = 0;
  const Truth::Picture bare = picture(view);
  level.stoneCount = stones;
  parts = BattleRenderer::Parts();
  const int w = truth.width, h = truth.height;
  auto differs = [&](const Truth::Picture& a, const Truth::Picture& b, size_t i, float by) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]) > by) return true;
    return false;
  };
  std::vector<uint8_t> objects((size_t)w * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (differs(*plain, bare, (size_t)y * w + x, 2))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) objects[(size_t)(y + dy) * w + x + dx] = 1;
  double off = 0, on = 0;
  long count = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i] || !differs(*plain, *smooth, i, 1)) continue;
    for (int c = 0; c < 3; ++c) {
      off += std::fabs(plain->rgb[i * 3 + c] - truth.rgb[i * 3 + c]);
      on += std::fabs(smooth->rgb[i * 3 + c] - truth.rgb[i * 3 + c]);
    }
    ++count;
  }
  if (count == 0) return;
  printf("  %-14s edges of tanks and stones (%ld pixels): %.2f without antialiasing, %.2f with (%.0f %% closer)\n",
         view.name, count, off / (3.0 * count), on / (3.0 * count), 100 * (1 - on / off));
}

// Whole pictures side by side, each box-filtered to half its width and height.
void writeHalves(const std::string& path, const std::vector<const Truth::Picture*>& pictures) {
  const int width = pictures[0]->width / 2, height = pictures[0]->height / 2;
  const int count = (int)pictures.size();
  std::vector<uint8_t> out((size_t)width * count * height * 3);
  for (int k = 0; k < count; ++k) {
    const Truth::Picture& p = *pictures[k];
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
          float sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
              sum += p.rgb[((size_t)(p.height - 1 - (2 * y + dy)) * p.width + 2 * x + dx) * 3 + c];
          out[((size_t)y * width * count + k * width + x) * 3 + c] = (uint8_t)std::lround(std::fmin(255.0f, sum / 4));
        }
  }
  if (stbi_write_png(path.c_str(), width * count, height, 3, out.data(), width * count * 3))
    printf("Wrote %s\n", path.c_str());
}

// Prints every way's distance from the truth for every view, and writes the
// far parts into `directory` unless it is empty.
void compareWithTruth(const std::string& directory, int factor) {
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  printf("distance from the truth (%dx, the full grid, box-filtered), mean absolute difference per channel over the "
         "ground / over its far band, in 1/255:\n",
         factor);
  for (const ViewCase& view : views) {
    useTruth();
    const Truth::Picture truth = Truth::drawTruth(width, height, factor, [&](const mat4& piece) {
      drawView(view, piece, true);
    });
    Graphics::end(0);
    std::vector<Truth::Picture> drawn;
    for (const Way& way : ways) {
      useWay(way);
      drawn.push_back(picture(view));
      const Truth::Distance d = Truth::distance(drawn.back(), truth);
      printf("  %-14s %-11s %5.2f / %5.2f  (%d terrain triangles, %d of them far; %d copies of the ground beyond)\n",
             view.name, way.name, d.ground, d.farBand, level.indexCount / 3,
             (level.indexCount - level.nearIndexCount) / 3, level.copyCount);
    }
    if (!view.intro) printEdges(view, drawn, truth);
    if (!directory.empty()) {
      const Truth::Picture* before = &drawn.front();
      for (size_t k = 0; k < drawn.size(); ++k)
        if (std::string(ways[k].name) == "A6478f7") before = &drawn[k];
      std::vector<const Truth::Picture*> all = {before, &drawn.back(), &truth};
      writeFarParts(directory + "/" + view.name + "-far.png", all, truth);
      writeHalves(directory + "/" + view.name + ".png", all);
    }
  }
  fflush(stdout);
}

void rate(const MedianReporter& reporter, const std::string& label) {
  if (const BenchTimes* x = reporter.find(label)) printf("%s: %.1f frames per second\n", label.c_str(), 1000 / x->real);
}

// Writes the whole frame of each battle view, overlay included, as
// DIRECTORY/VIEW.png: the same frames before and after a change of drawing.
void writeBattleFrames(const std::string& directory) {
  useWay(ways[sizeof ways / sizeof ways[0] - 1]);
  const int width = System::windowWidth(0), height = System::windowHeight(0);
  for (const ViewCase& view : views) {
    if (view.intro) continue;
    drawView(view, mat4::identity(), true);
    drawOverlay(game.assets, game.view, overlayModel(game.session, game.input, elapsedAtBattle()));
    const std::vector<uint8_t> bytes = Truth::topDownBytes(Truth::readPicture(width, height));
    Graphics::end(0);
    const std::string path = directory + "/" + view.name + ".png";
    if (stbi_write_png(path.c_str(), width, height, 3, bytes.data(), width * 3)) printf("Wrote %s\n", path.c_str());
  }
}

// Every frame benchmark is timed alike: medians of five runs of at least a
// second, in milliseconds, the process's CPU (the renderer's threads too)
// beside the wall clock.
void timeFrames(benchmark::internal::Benchmark* frames) {
  frames->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->MeasureProcessCPUTime()->UseRealTime();
}

// Times the battle's two views whole and with each part left out, and
// prints what each part costs as a share of the whole frame.
int weighParts() {
  timeFrames(benchmark::RegisterBenchmark("BareClearAndSwap", BareClearAndSwap));
  for (ViewCase& view : views) {
    if (view.intro) continue;
    for (LeftOut& leftOut : leftOuts) {
      const std::string name = std::string(view.name) + "/" + leftOut.name;
      timeFrames(benchmark::RegisterBenchmark(name.c_str(), partsFrame, &view, &leftOut));
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\nshare of the whole frame, time / CPU (the whole frame less the frame without the part):\n");
  for (const ViewCase& view : views) {
    if (view.intro) continue;
    const BenchTimes* whole = reporter.find(std::string(view.name) + "/whole");
    const BenchTimes* bare = reporter.find("BareClearAndSwap");
    if (!whole || !bare) continue;
    printf("  %s: whole frame %.2f ms, %.2f ms CPU; bare clear and swap %.0f %% / %.0f %%\n", view.name, whole->real,
           whole->cpu, 100 * bare->real / whole->real, 100 * bare->cpu / whole->cpu);
    for (const LeftOut& leftOut : leftOuts) {
      const BenchTimes* without = reporter.find(std::string(view.name) + "/" + leftOut.name);
      if (!without || without == whole) continue;
      printf("    %-14s %5.1f %% / %5.1f %%\n", leftOut.name + 3, 100 * (1 - without->real / whole->real),
             100 * (1 - without->cpu / whole->cpu));
    }
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Random interleaving unless the command line says otherwise: the frames
  // compared share the machine's drift.
  std::vector<char*> args;
  std::string pictures;
  int factor = 8;
  bool allWays = false;
  // The battle's frames with one part left out at a time, in place of the
  // ways and the truth.
  bool partsOnly = false;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "--pictures=", 11) == 0) {
      pictures = argv[i] + 11;
    } else if (strncmp(argv[i], "--battle-seconds=", 17) == 0) {
      battleSeconds = atof(argv[i] + 17);
    } else if (strncmp(argv[i], "--truth=", 8) == 0) {
      factor = atoi(argv[i] + 8);
    } else if (strncmp(argv[i], "--new=", 6) == 0) {
      // The new way's detail, to try others: NEAR,FAR,FAR_COARSE cell pixels
      // and, optionally, the far ground's height error in pixels (0: its
      // cells' size alone).
      Way& way = ways[sizeof ways / sizeof ways[0] - 1];
      sscanf(argv[i] + 6, "%f,%f,%f,%f", &way.coarseCellPixels, &way.farCellPixels, &way.farCoarseCellPixels,
             &way.farErrorPixels);
    } else if (strcmp(argv[i], "--all-ways") == 0) {
      allWays = true;
    } else if (strcmp(argv[i], "--parts") == 0) {
      partsOnly = true;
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
  if (factor < 1) factor = 8;
  ensureStarted();
  if (partsOnly) {
    if (!pictures.empty()) writeBattleFrames(pictures);
    return weighParts();
  }
  compareWithTruth(pictures, factor);
  timeFrames(benchmark::RegisterBenchmark("BareClearAndSwap", BareClearAndSwap));
  for (ViewCase& view : views) {
    for (Way& way : ways) {
      if (!way.timed && !allWays) continue;
      if (view.intro && way.keepStillGround) continue;
      const std::string name = std::string(view.name) + "/" + way.name;
      timeFrames(benchmark::RegisterBenchmark(name.c_str(), viewFrame, &view, &way));
    }
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\nframe time against F9914e8's:\n");
  for (const ViewCase& view : views)
    for (const Way& way : ways) {
      if (std::string(way.name) == "F9914e8") continue;
      const std::string base = std::string(view.name) + "/";
      printRatio(reporter, (base + way.name + " / F9914e8").c_str(), (base + way.name).c_str(),
                 (base + "F9914e8").c_str());
    }
  for (const ViewCase& view : views) {
    const std::string base = std::string(view.name) + "/";
    printRatio(reporter, (base + "Antialiased / New").c_str(), (base + "Antialiased").c_str(), (base + "New").c_str());
    if (!view.intro) printRatio(reporter, (base + "Still / New").c_str(), (base + "Still").c_str(), (base + "New").c_str());
  }
  printRatio(reporter, "TopDownBattle/New / bare clear and swap", "TopDownBattle/New", "BareClearAndSwap");
  for (const ViewCase& view : views)
    for (const Way& way : ways) rate(reporter, std::string(view.name) + "/" + way.name);
  benchmark::Shutdown();
  return 0;
}
