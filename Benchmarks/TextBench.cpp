// The text renderer's cost per frame for the HUD: the three lines "Time: %i",
// "Destroyed: %i" and "Deserted: %i / %i" in the 24-pixel font, each drawn as
// a shadow and in white (six strings, one batch) between begin and end. Set
// against a frame that only clears and swaps (the whole frame, and the text
// pass alone), measured in the same run and printed as ratios of the best of
// five repetitions each. Needs an X display (source scripts/services.sh;
// start_services) and the run folder build/run beside this program's folder:
// it reads the shaders and fonts from there.
#include <benchmark/benchmark.h>

#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Draw/Font.h"
#include "Draw/TextRenderer.h"

using namespace Tesk;

namespace {
const int WIDTH = 1024;
const int HEIGHT = 768;

TextRenderer* text = nullptr;
Font* font24 = nullptr;

void clearFrame() {
  Graphics::begin(0);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
}

void presentFrame() {
  Graphics::end(0);
  Graphics::swapBuffers(0);
  glFinish();
}

// The HUD's drawText: a shadow offset by size / 12 pixels, then the text.
void drawText(const char* line, float x, float y) {
  const float offset = float(int(font24->size / 12));
  text->drawString(line, 0x000000AA, mat3::Identity(), x + offset, y + offset);
  text->drawString(line, 0xFFFFFFFF, mat3::Identity(), x, y);
}

void BM_ClearAndSwap(benchmark::State& state) {
  for (auto _ : state) {
    clearFrame();
    presentFrame();
  }
}
BENCHMARK(BM_ClearAndSwap)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The HUD's text pass of frame number `frame`.
void drawHud(int frame) {
  char line[42];
  text->begin();
  text->setFont(font24);
  std::snprintf(line, sizeof line, "Time: %i", frame / 60);
  drawText(line, 15, 15);
  std::snprintf(line, sizeof line, "Destroyed: %i", frame / 500);
  drawText(line, 15, 45);
  std::snprintf(line, sizeof line, "Deserted: %i / %i", frame / 1000 % 5, 5);
  drawText(line, 15, 75);
  text->end();
}

// A whole frame: clear, the HUD, swap.
void BM_HudTextFrame(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    clearFrame();
    drawHud(frame++);
    presentFrame();
  }
}
BENCHMARK(BM_HudTextFrame)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// The text pass alone, until GL has drawn it: no clear, no swap.
void BM_HudTextPass(benchmark::State& state) {
  int frame = 0;
  Graphics::begin(0);
  for (auto _ : state) {
    drawHud(frame++);
    glFinish();
  }
  Graphics::end(0);
}
BENCHMARK(BM_HudTextPass)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Keeps the best time per iteration of every benchmark over its repetitions,
// for the ratio: on a shared machine the best run is the least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      if (times.find(name) == times.end() || time < times[name]) times[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// The game's run folder: build/run beside build/Benchmarks.
std::string runDir() {
  char exe[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string path(exe, n > 0 ? size_t(n) : 0);
  path = path.substr(0, path.find_last_of('/'));
  return path.substr(0, path.find_last_of('/')) + "/run";
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "TextBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  const std::string run = runDir();
  if (chdir(run.c_str()) != 0) {
    fprintf(stderr, "TextBench: cannot enter the run folder %s\n", run.c_str());
    return 1;
  }
  initDisplays();
  WindowOptions options;
  options.title = "TextBench";
  options.width = WIDTH;
  options.height = HEIGHT;
  System::createWindow(options);
  font24 = Font::load("Data/Fonts/arial", FontStyle(), 24);
  text = new TextRenderer();
  text->setProjection(WIDTH, HEIGHT);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto clear = reporter.times.find("BM_ClearAndSwap");
  auto hud = reporter.times.find("BM_HudTextFrame");
  auto pass = reporter.times.find("BM_HudTextPass");
  if (clear != reporter.times.end() && clear->second > 0) {
    if (hud != reporter.times.end())
      printf("Frame with the HUD's six strings / frame with a bare clear and swap: %.2f\n",
             hud->second / clear->second);
    if (pass != reporter.times.end())
      printf("The HUD's text pass alone / frame with a bare clear and swap: %.3f\n", pass->second / clear->second);
  }
  benchmark::Shutdown();
  return 0;
}
