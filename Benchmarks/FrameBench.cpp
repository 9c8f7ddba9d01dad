// Where a frame's time goes: the whole game frame during and after the intro,
// and its parts, each against a bare clear-and-swap frame measured in the
// same run. Needs an X display, a sound server and the run folder's assets:
//   source scripts/services.sh && start_services
//   (cd build/run && ../Benchmarks/FrameBench)
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/System.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "Camera.h"
#include "Game.h"
#include "Level.h"
#include "Overlay.h"
#include "ParticleRenderer.h"

using namespace Tesk;

namespace {
bool started = false;

void ensureStarted() {
  if (started) return;
  startUp();
  started = true;
}

// Waits for the GL work of a step so that its cost is counted where it is issued.
void finish() { glFinish(); }

void bareFrame() {
  Graphics::begin(0);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  Graphics::end(0);
  Graphics::swapBuffers(0);
  finish();
}

void BareClearAndSwap(benchmark::State& state) {
  ensureStarted();
  for (auto _ : state) bareFrame();
}
BENCHMARK(BareClearAndSwap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void GameFrameDuringIntro(benchmark::State& state) {
  ensureStarted();
  for (auto _ : state) {
    game.startTime = System::time() - 4.0;  // always 4 s into the intro
    frame();
    finish();
  }
}
BENCHMARK(GameFrameDuringIntro)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void GameFrameAfterIntro(benchmark::State& state) {
  ensureStarted();
  game.startTime = System::time() - 20.0;
  for (auto _ : state) {
    frame();
    finish();
  }
}
BENCHMARK(GameFrameAfterIntro)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts of a frame, each drawn alone with the frame's set-up around it.
void part(benchmark::State& state, void (*draw)()) {
  ensureStarted();
  game.zoom = 0.5f;
  for (auto _ : state) {
    Graphics::begin(0);
    Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
    game.program->set();
    Graphics::setRenderState(DepthTest, true);
    poseCamera();
    Graphics::setMatrix(game.pLocation, game.projection);
    Graphics::setMatrix(game.vLocation, game.view);
    draw();
    Graphics::end(0);
    Graphics::swapBuffers(0);
    finish();
  }
}

void LevelAndStones(benchmark::State& state) {
  part(state, [] { renderLevel(game.texUnit); });
}
BENCHMARK(LevelAndStones)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void Particles(benchmark::State& state) {
  part(state, [] { game.particleRenderer->render(game.texUnit, game.view, game.vLocation); });
}
BENCHMARK(Particles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void IntroText(benchmark::State& state) {
  part(state, [] { drawOverlay(1.0); });
}
BENCHMARK(IntroText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace
