// The math hot paths and the random generator.
#include <Tesk/Math.h>
#include <Tesk/Random.h>
#include <benchmark/benchmark.h>

using namespace Tesk;

static void Mat4Product(benchmark::State& state) {
  mat4 a = mat4::rotation(0.3f, 0.2f, 0.1f);
  mat4 b = mat4::translation(1, 2, 3);
  for (auto _ : state) {
    // Passing the operand through DoNotOptimize makes the compiler assume it may have changed, so
    // the product is computed anew in each pass instead of being folded or moved out of the loop.
    benchmark::DoNotOptimize(a);
    mat4 c = a * b;
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(Mat4Product);

static void Mat4Inverse(benchmark::State& state) {
  // Rotation and translation keep volume and the scale multiplies it by 2 * 2 * 2 = 8, so the
  // matrix is invertible.
  mat4 a = mat4::translation(1, 2, 3) * mat4::rotation(0.3f, 0.2f, 0.1f) * mat4::scale(2, 2, 2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    mat4 c = a.inverse();
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(Mat4Inverse);

static void Mat4TimesVec4(benchmark::State& state) {
  mat4 a = mat4::rotation(0.3f, 0.2f, 0.1f);
  vec4 v(1, 2, 3, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    vec4 r = a * v;
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(Mat4TimesVec4);

static void RandomGet(benchmark::State& state) {
  // Seeded before the loop, so the timing covers only the draws.
  Random::init(5489);
  for (auto _ : state) benchmark::DoNotOptimize(Random::get());
}
BENCHMARK(RandomGet);

static void RandomGetRange(benchmark::State& state) {
  Random::init(5489);
  // Same seed as RandomGet, so the two times can be compared for what the bounds add.
  for (auto _ : state) benchmark::DoNotOptimize(Random::get(-100, 100));
}
BENCHMARK(RandomGetRange);
