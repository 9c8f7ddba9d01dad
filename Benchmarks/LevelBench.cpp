// Costs of the terrain: building the level from the generated assets (set
// against decoding its two maps alone), and the two ground queries per call
// (heightAt for every tank every frame, normalAt for every tank drawn).
// initLevel makes textures and GL buffers, so this needs an X display (see
// scripts/services.sh) and the generated Data/ of the run folder: it runs in
// the folder it is started in when that has Data/, else in ../run beside the
// benchmark's own folder.
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"

#include <Tesk/Display.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Random.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"

namespace {

Tesk::VertexStructure meshStructure, instanceStructure;
Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
MeshObject* stones = nullptr;
HeightField* heightField = nullptr;
Level level;

// Releases what initLevel made (the height field included), so that it can
// run again.
void rebuildable() {
  releaseLevel(level);
  heightField = nullptr;
}

void BM_InitLevel(benchmark::State& state) {
  // The level built last stays for the queries below.
  for (auto _ : state) {
    state.PauseTiming();
    rebuildable();
    state.ResumeTiming();
    Tesk::Random::init(1);
    initLevel(level, structures, stones, STONE_COUNT, &heightField, TERRAIN_SIZE);
  }
}
BENCHMARK(BM_InitLevel)->Unit(benchmark::kMillisecond);

// The two PNG decodes that initLevel starts with.
void BM_DecodeMaps(benchmark::State& state) {
  for (auto _ : state) {
    Tesk::Image heights("Data/Textures/map.png", true);
    Tesk::Image normals("Data/Textures/mapnormals.png", true, Tesk::Image::StraightAlpha);
    benchmark::DoNotOptimize(heights.data);
    benchmark::DoNotOptimize(normals.data);
  }
}
BENCHMARK(BM_DecodeMaps)->Unit(benchmark::kMillisecond);

// Points spread over the terrain and a little beyond it.
std::vector<float> points() {
  std::vector<float> p(2 * 4096);
  unsigned s = 12345;
  for (float& v : p) {
    s = s * 1103515245u + 12345u;
    v = ((s >> 8) % 31000) / 100.0f - 155.0f;
  }
  return p;
}

void BM_HeightAt(benchmark::State& state) {
  const std::vector<float> p = points();
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(heightField->heightAt(p[k], p[k + 1]));
    k = (k + 2) % p.size();
  }
}
BENCHMARK(BM_HeightAt);

void BM_NormalAt(benchmark::State& state) {
  const std::vector<float> p = points();
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(heightField->normalAt(p[k], p[k + 1]));
    k = (k + 2) % p.size();
  }
}
BENCHMARK(BM_NormalAt);


bool haveData() {
  struct stat s;
  return stat("Data/Textures/map.png", &s) == 0;
}


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!getenv("DISPLAY")) {
    fprintf(stderr, "LevelBench needs an X display (source scripts/services.sh; start_services)\n");
    return 1;
  }
  if (!haveData()) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      exe[n] = 0;
      std::string dir(exe);
      dir = dir.substr(0, dir.rfind('/')) + "/../run";
      if (chdir(dir.c_str()) != 0) perror(dir.c_str());
    }
  }
  if (!haveData()) {
    fprintf(stderr, "LevelBench needs the generated Data/ (run it in build/run)\n");
    return 1;
  }
  Tesk::initDisplays();
  Tesk::WindowOptions options;
  options.title = "LevelBench";
  options.width = 1024;
  options.height = 768;
  Tesk::System::createWindow(options);
  meshStructure.add("pos", Tesk::Float3);
  meshStructure.add("tex", Tesk::Float2);
  meshStructure.add("nor", Tesk::Float3);
  instanceStructure.add("M", Tesk::Float4x4);
  instanceStructure.add("N", Tesk::Float4x4);
  instanceStructure.add("tint", Tesk::Float4);
  stones = makeMesh(STONE_MESH, structures);
  // The queries need a level to ask.
  Tesk::Random::init(1);
  initLevel(level, structures, stones, STONE_COUNT, &heightField, TERRAIN_SIZE);

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatio(reporter, "initLevel / decoding its two maps", "BM_InitLevel", "BM_DecodeMaps");
  printRatio(reporter, "normalAt / heightAt per call", "BM_NormalAt", "BM_HeightAt");
  benchmark::Shutdown();
  return 0;
}
