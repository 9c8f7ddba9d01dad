// Feeds arbitrary bytes to the demo reader. A malformed demo must be
// refused with a reason, never read out of bounds; an accepted one must be
// whole: every tick's actions lie within the actions read.
#include "Session/DemoFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  Demo demo;
  std::string problem;
  if (parseDemo(data, size, demo, problem)) {
    uint64_t actions = 0;
    for (const DemoTick& tick : demo.ticks) {
      if (tick.firstAction != actions) __builtin_trap();
      actions += tick.actionCount;
    }
    if (actions != demo.actions.size()) __builtin_trap();
  } else if (problem.empty()) {
    __builtin_trap();
  }
  return 0;
}
