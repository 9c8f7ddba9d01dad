// The CPU side of the game's particles at the peak of a battle: 20 shell
// trails of 100 particles and 20 explosions of 200. Each figure is a share of
// a 60 Hz frame (16.7 ms); a bare walk over the same particles runs beside
// them so that ratios can be read from one run. The systems and their
// instance records are plain C++: no display is needed.
#include <benchmark/benchmark.h>

#include "Support/BenchReport.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Tesk/Random.h>

#include "Battle/Explosion.h"
#include "Battle/ParticleSystem.h"
#include "Draw/ParticleRenderer.h"
#include "World/InstanceData.h"

namespace {

const int SYSTEMS = 20;
const double FRAME_SECONDS = 16.7e-3;

// CPU time of this thread: the figures do not grow when other work shares
// the machine.
std::chrono::nanoseconds threadCpuTime() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

void reportFrameShare(benchmark::State& state, std::chrono::nanoseconds elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  state.counters["frame%"] = 100.0 * seconds / (double)state.iterations() / FRAME_SECONDS;
}

std::vector<std::unique_ptr<ParticleSystem>> trails() {
  std::vector<std::unique_ptr<ParticleSystem>> systems;
  for (int i = 0; i < SYSTEMS; ++i)
    systems.push_back(std::make_unique<ParticleSystem>(100, Tesk::vec3((float)i, 3, 0), Tesk::vec3(0, 1, 0), 10, 0.3f,
                                                       Tesk::vec4(0.5f, 0.5f, 0.5f, 1), Tesk::vec4(0.5f, 0.5f, 0.5f, 0),
                                                       0));
  return systems;
}

std::vector<std::unique_ptr<Explosion>> explosions() {
  std::vector<std::unique_ptr<Explosion>> systems;
  for (int i = 0; i < SYSTEMS; ++i) {
    systems.push_back(std::make_unique<Explosion>(200, Tesk::vec3((float)i, 8, 0), 3, 10));
    systems.back()->lifetime = 1e9f;  // keep every spark alive while measuring
    systems.back()->update(0.0167f);
  }
  return systems;
}

void BM_TrailUpdate(benchmark::State& state) {
  Tesk::Random::init(1);
  auto systems = trails();
  const auto start = threadCpuTime();
  for (auto _ : state) {
    for (auto& s : systems) s->update(0.0167f);
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_TrailUpdate);

void BM_ExplosionUpdate(benchmark::State& state) {
  Tesk::Random::init(1);
  auto systems = explosions();
  const auto start = threadCpuTime();
  for (auto _ : state) {
    for (auto& s : systems) s->update(0.0167f);
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_ExplosionUpdate);

const Tesk::mat4 VIEW = Tesk::mat4::lookAt(Tesk::vec3(0, 100, -50), Tesk::vec3(0, 0, 0), Tesk::vec3(0, 0, 1));

// The instance records of 20 burning explosions: the quad's matrix and its
// normal matrix per spark, from one inverse per explosion.
void BM_ExplosionInstances(benchmark::State& state) {
  Tesk::Random::init(1);
  auto systems = explosions();
  std::vector<float> records(200 * INSTANCE_FLOATS);
  const auto start = threadCpuTime();
  for (auto _ : state) {
    int written = 0;
    for (auto& s : systems) written += writeParticleRecords(*s, records.data(), VIEW);
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_ExplosionInstances);

// The same records as they used to be written, kept here on purpose as the
// frozen reference the ratio is taken against: the product of three matrices
// and a general inverse for the normal matrix of every spark.
int writeInstancesAsBefore(const ParticleSystem& s, float* records, const Tesk::mat4& V) {
  Tesk::mat4 R = Tesk::inverse(V);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);
  const Tesk::mat4 S = Tesk::mat4::scale(0.2f, 0.2f, 0.2f);
  int written = 0;
  for (int k = 0; k < s.count; ++k) {
    if (!(s.timeToLive[k] > 0)) continue;
    const Tesk::vec3 p = s.positions[k];
    const Tesk::mat4 M = Tesk::mat4::translation(p.x, p.y, p.z) * S * R;
    const float t = s.timeToLive[k] / s.lifetime;
    const Tesk::vec4 tint = s.colorEnd * (1 - t) + s.colorStart * t;
    writeInstance(records, written, M, normalMatrix(M), tint);
    ++written;
  }
  return written;
}

void BM_ExplosionInstancesAsBefore(benchmark::State& state) {
  Tesk::Random::init(1);
  auto systems = explosions();
  std::vector<float> records(200 * INSTANCE_FLOATS);
  const auto start = threadCpuTime();
  for (auto _ : state) {
    int written = 0;
    for (auto& s : systems) written += writeInstancesAsBefore(*s, records.data(), VIEW);
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_ExplosionInstancesAsBefore);

// The floor: one pass over the sparks of the 20 explosions, reading each
// particle's life and moving it.
void BM_BareParticleLoop(benchmark::State& state) {
  Tesk::Random::init(1);
  auto systems = explosions();
  const auto start = threadCpuTime();
  for (auto _ : state) {
    for (auto& s : systems)
      for (int i = 0; i < s->count; ++i)
        if (s->timeToLive[i] > 0) s->positions[i] += s->velocities[i] * 0.0167f;
    benchmark::ClobberMemory();
  }
  reportFrameShare(state, threadCpuTime() - start);
}
BENCHMARK(BM_BareParticleLoop);



}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatio(reporter, "sparks' instance records, now / as before", "BM_ExplosionInstances",
        "BM_ExplosionInstancesAsBefore");
  printRatio(reporter, "sparks' instance records / a bare walk over the sparks", "BM_ExplosionInstances",
        "BM_BareParticleLoop");
  benchmark::Shutdown();
  return 0;
}
