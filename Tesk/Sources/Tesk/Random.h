#pragma once

#include <cstdint>

namespace Tesk {

// The engine's pseudo-random generator: a Mersenne-Twister variant computed in
// signed 32-bit arithmetic whose outputs always lie in 0..2147483647.
namespace Random {
void init(int seed);
// Seeds and also rewinds to the start of the state, so that the next draws
// are exactly the seed's first outputs, whatever was drawn before (init
// alone keeps the position). Tests and replays of a seeded battle use it.
void restart(int seed);
int get();
// 0..max (max >= 0).
int get(int max);
// min..max (max >= min).
int get(int min, int max);
// A 64-bit digest of the generator's whole state (its table and position):
// equal digests draw the same numbers next. Replays check it.
uint64_t digest();
}  // namespace Random

}  // namespace Tesk
