// loadObj against tinyobjloader on the same large mesh: a rolling grid of
// 240 x 240 cells, two triangles each (115 200 faces), every corner with a
// texture coordinate and a normal, as the game's mesh files are written.
#include <benchmark/benchmark.h>

#include "Draw/ObjLoader.h"

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const int CELLS = 240;

const std::string& meshFile() {
  static std::string name;
  if (!name.empty()) return name;
  name = "/tmp/brastel-objbench-" + std::to_string(getpid()) + ".obj";
  FILE* f = std::fopen(name.c_str(), "w");
  const int n = CELLS + 1;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) std::fprintf(f, "v %.5f %.5f %.5f\n", i * 0.5f, std::sin(i * 0.1f) * std::cos(j * 0.13f), j * 0.5f);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) std::fprintf(f, "vt %.5f %.5f\n", float(i) / CELLS, float(j) / CELLS);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) std::fprintf(f, "vn %.5f %.5f %.5f\n", 0.1f * std::sin(i * 0.1f), 0.99f, 0.1f * std::cos(j * 0.1f));
  for (int j = 0; j < CELLS; ++j)
    for (int i = 0; i < CELLS; ++i) {
      int a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", b, b, b, d, d, d, c, c, c);
    }
  std::fclose(f);
  std::atexit([] { unlink(meshFile().c_str()); });
  return name;
}

void ours() {
  std::unique_ptr<Mesh> mesh(loadObj(meshFile().c_str()));
  benchmark::DoNotOptimize(mesh->vertices);
}

void tiny() {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, meshFile().c_str(), nullptr, true);
  benchmark::DoNotOptimize(ok);
  benchmark::DoNotOptimize(shapes.data());
}

void BM_LoadObj(benchmark::State& state) {
  meshFile();
  for (auto _ : state) ours();
  state.counters["faces"] = CELLS * CELLS * 2;
}
BENCHMARK(BM_LoadObj)->Unit(benchmark::kMillisecond);

void BM_TinyObjLoader(benchmark::State& state) {
  meshFile();
  for (auto _ : state) tiny();
}
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond);

// Both loaders in turns within one run, so that drift of the shared machine
// touches both alike: the counter is loadObj's time over tinyobjloader's.
void BM_LoadObjOverTinyObjLoader(benchmark::State& state) {
  meshFile();
  double oursSeconds = 0, tinySeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ours();
    auto t1 = std::chrono::steady_clock::now();
    tiny();
    auto t2 = std::chrono::steady_clock::now();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    tinySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = oursSeconds / tinySeconds;
}
BENCHMARK(BM_LoadObjOverTinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
