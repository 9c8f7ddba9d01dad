/*
 * Picks a war's seed from the first source present: the caller's, the environment's, then the
 * clock's.
 */
#include "Session/Seeds.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <Tesk/Log.h>

using namespace Tesk;

bool parseSeed(const char* text, int* seed) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // "12x" leaves end at the x and is refused; errno, cleared above, catches what overflows long
  // long.
  if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return false;
  *seed = (int)value;
  return true;
}

// The remainder is taken in long long, so the result fits int: 12.5 seconds gives 1250.
int clockSeed(double now) { return (int)((long long)(now * 100) % 2147483647LL); }

int chooseSeed(double now, const int* given) {
  const char* text = std::getenv("BRASTEL_SEED");
  int seed = 0;
  if (given != nullptr) {
    seed = *given;
  } else if (text == nullptr) {
    seed = clockSeed(now);
  } else if (!parseSeed(text, &seed)) {
    error("BRASTEL_SEED must be a whole number between %d and %d, not \"%s\".", INT_MIN, INT_MAX, text);
  }
  log(Info, "Random seed %d", seed);
  return seed;
}
