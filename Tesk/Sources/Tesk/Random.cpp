#include "Random.h"

#include <Tesk/Digest.h>

#include <cstdint>

namespace Tesk {

namespace {
const int N = 624;
int32_t mt[N];
int index = 0;

// Two's-complement wrap-around arithmetic, done in unsigned to stay defined.
inline int32_t wrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
inline int32_t wrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
inline int32_t shl(int32_t a, int n) { return (int32_t)((uint32_t)a << n); }
// Arithmetic (sign-copying) right shift.
inline int32_t sar(int32_t a, int n) { return a >> n; }

void regenerate() {
  for (int i = 0; i < N; ++i) {
    int32_t y = wrapAdd(mt[i] & 1, mt[(i + 1) % N]);
    int32_t v = sar(y & 0x7FFFFFFF, 1) ^ mt[(i + 397) % N];
    if (y & 1) v ^= (int32_t)0x9908B0DF;
    mt[i] = v;
  }
}
}  // namespace

void Random::init(int seed) {
  mt[0] = seed;
  for (int i = 1; i < N; ++i) {
    mt[i] = wrapAdd(wrapMul(1812433253, mt[i - 1] ^ sar(mt[i - 1], 30)), i);
  }
}

void Random::restart(int seed) {
  init(seed);
  index = 0;
}

int Random::get() {
  if (index == 0) regenerate();
  int32_t y = mt[index];
  index = (index + 1) % N;
  y ^= sar(y, 11);
  y ^= shl(y, 7) & (int32_t)0x9D2C5680;
  y ^= shl(y, 15) & (int32_t)0xEFC60000;
  y ^= sar(y, 18);
  return y;
}

uint64_t Random::digest() {
  // Over the position and the table, each a 32-bit word's bytes from the
  // lowest, as this machine (little-endian) stores them.
  Digest d;
  d.add((uint32_t)index);
  for (int i = 0; i < N; ++i) d.add((uint32_t)mt[i]);
  return d.value;
}

int Random::get(int max) { return get() % (max + 1); }

int Random::get(int min, int max) { return min + get() % (max - min + 1); }

}  // namespace Tesk
