// Preloaded into a program started by StartupBench: at the program's first
// glXSwapBuffers it writes the CLOCK_MONOTONIC time in nanoseconds, as a
// decimal line, to the file descriptor named by BRASTEL_SWAP_FD, and then,
// when BRASTEL_EXIT_AT_SWAP is set, ends the process at once (the frame has
// been presented; nothing after it is measured).
//
// libepoxy looks glXSwapBuffers up with dlsym on the GL library's handle,
// which a preloaded definition does not interpose, so dlsym is wrapped too
// and hands out the timing wrapper for that one name.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFunction)(void*, unsigned long);
typedef void* (*DlsymFunction)(void*, const char*);

static SwapFunction realSwap;
static DlsymFunction realDlsym;
static int swapped;

static DlsymFunction dlsymFunction(void) {
  if (!realDlsym) {
    realDlsym = (DlsymFunction)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
    if (!realDlsym) realDlsym = (DlsymFunction)dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
  }
  return realDlsym;
}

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

void glXSwapBuffers(void* display, unsigned long drawable) {
  if (!realSwap) realSwap = (SwapFunction)dlsymFunction()(RTLD_NEXT, "glXSwapBuffers");
  if (realSwap) realSwap(display, drawable);
  if (!swapped) {
    swapped = 1;
    reportSwap();
  }
}

void* dlsym(void* handle, const char* name) {
  DlsymFunction next = dlsymFunction();
  if (strcmp(name, "glXSwapBuffers") == 0) {
    // Remember the library's own function for the wrapper to call.
    if (!realSwap) realSwap = (SwapFunction)next(handle, name);
    return (void*)glXSwapBuffers;
  }
  return next(handle, name);
}
