// Preloaded into a program started by StartupBench or WarEndBench: at the
// program's first glXSwapBuffers (at every one when BRASTEL_SWAP_ALL is set)
// it writes the CLOCK_MONOTONIC time in nanoseconds, as a decimal line, to
// the file descriptor named by BRASTEL_SWAP_FD, and then, when
// BRASTEL_EXIT_AT_SWAP is set, ends the process at once (the frame has been
// presented; nothing after it is measured).
//
// The swap is caught through the benchmarks' swap hook.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "../Support/SwapHook.h"

static int swapped;

static void reportSwap(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  const char* fd = getenv("BRASTEL_SWAP_FD");
  if (fd) {
    char line[64];
    int n = snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    if (write(atoi(fd), line, (size_t)n) != n) perror("SwapShim");
  }
  if (getenv("BRASTEL_EXIT_AT_SWAP")) _exit(0);
}

static void atSwap(void) {
  static int every = -1;
  if (every < 0) every = getenv("BRASTEL_SWAP_ALL") != NULL;
  if (!swapped || every) {
    swapped = 1;
    reportSwap();
  }
}
