// Preloaded into the game by AllocationBench: counts the heap allocations
// (malloc, calloc, realloc, the aligned ones, and so operator new) made
// between buffer swaps, and tells the game's own from the rest by the
// first caller outside the C and C++ libraries: an allocation whose first
// such caller lies in the program itself is the game's or its engine's,
// one from libGL, Mesa, X11, ALSA or PulseAudio is the driver's.
//
// Environment:
//   BRASTEL_ALLOC_REPORT   the file the report is written to (required)
//   BRASTEL_ALLOC_AFTER    seconds from the start before counting (default 20)
//   BRASTEL_ALLOC_FRAMES   frames counted, then the report is written and the
//                          game is sent SIGTERM (default: counted to the exit)
//
// The report is plain lines: "frames N", "allocations ALL MAIN_THREAD",
// "ours N", "frames-with-ours N", "most-ours-in-a-frame N", one
// "library COUNT PATH" for each library that allocated, and one
// "stack COUNT THREAD PATH+OFFSET..." for each distinct call stack of the
// game's own allocations (the benchmark resolves the offsets to functions).
//
// Frames are counted at each glXSwapBuffers, through the benchmarks' swap hook.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "../Support/SwapHook.h"

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

enum { STACK_DEPTH = 24, KEPT_FRAMES = 10, MAX_STACKS = 512, MAX_LIBRARIES = 64 };

typedef struct {
  uintptr_t frames[KEPT_FRAMES];
  int depth;
  int mainThread;
  long count;
} Stack;

typedef struct {
  const char* path;
  long count;
} Library;

static __thread int busy;
static int ready, reported, counting;
static double countFrom = 20;
static long framesToCount = -1;
static struct timespec started;
static uintptr_t programLow, programHigh, shimBase;
static const char* reportPath;

static long frames, allocations, mainAllocations, ours, oursThisFrame, framesWithOurs, mostOursInAFrame;
static Stack stacks[MAX_STACKS];
static int stackCount;
static long stacksDropped;
static Library libraries[MAX_LIBRARIES];
static int libraryCount;
static volatile int tableLock;

static void lock(void) {
  while (__atomic_test_and_set(&tableLock, __ATOMIC_ACQUIRE)) {
  }
}
static void unlock(void) { __atomic_clear(&tableLock, __ATOMIC_RELEASE); }

static int findProgram(struct dl_phdr_info* info, size_t size, void* data) {
  (void)size;
  (void)data;
  // The first object listed is the program itself.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* p = &info->dlpi_phdr[i];
    if (p->p_type != PT_LOAD) continue;
    uintptr_t low = info->dlpi_addr + p->p_vaddr, high = low + p->p_memsz;
    if (programLow == 0 || low < programLow) programLow = low;
    if (high > programHigh) programHigh = high;
  }
  return 1;
}

static int runtimeLibrary(const char* path) {
  return strstr(path, "/libc.so") || strstr(path, "/libstdc++") || strstr(path, "/libgcc_s");
}

static double secondsSinceStart(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)(now.tv_sec - started.tv_sec) + (double)(now.tv_nsec - started.tv_nsec) * 1e-9;
}

static void note(void) {
  if (!ready || busy || !__atomic_load_n(&counting, __ATOMIC_RELAXED)) return;
  busy = 1;
  const int mainThread = syscall(SYS_gettid) == getpid();
  __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
  if (mainThread) __atomic_add_fetch(&mainAllocations, 1, __ATOMIC_RELAXED);

  void* trace[STACK_DEPTH];
  const int depth = backtrace(trace, STACK_DEPTH);
  int first = depth;  // the first frame outside this shim and the runtime libraries
  const char* owner = "?";
  for (int i = 0; i < depth; ++i) {
    uintptr_t at = (uintptr_t)trace[i];
    if (at >= programLow && at < programHigh) {
      first = i;
      owner = NULL;
      break;
    }
    Dl_info where;
    if (!dladdr(trace[i], &where) || !where.dli_fname) continue;
    if ((uintptr_t)where.dli_fbase == shimBase || runtimeLibrary(where.dli_fname)) continue;
    first = i;
    owner = where.dli_fname;
    break;
  }
  lock();
  if (owner == NULL) {
    ++ours;
    ++oursThisFrame;
    int kept = depth - first < KEPT_FRAMES ? depth - first : KEPT_FRAMES;
    int found = -1;
    for (int s = 0; s < stackCount && found < 0; ++s) {
      if (stacks[s].depth == kept && stacks[s].mainThread == mainThread &&
          memcmp(stacks[s].frames, trace + first, (size_t)kept * sizeof(uintptr_t)) == 0)
        found = s;
    }
    if (found < 0 && stackCount < MAX_STACKS) {
      found = stackCount++;
      memcpy(stacks[found].frames, trace + first, (size_t)kept * sizeof(uintptr_t));
      stacks[found].depth = kept;
      stacks[found].mainThread = mainThread;
    }
    if (found >= 0)
      ++stacks[found].count;
    else
      ++stacksDropped;
  } else {
    int found = -1;
    for (int l = 0; l < libraryCount && found < 0; ++l)
      if (libraries[l].path == owner) found = l;
    if (found < 0 && libraryCount < MAX_LIBRARIES) {
      found = libraryCount++;
      libraries[found].path = owner;
    }
    if (found >= 0) ++libraries[found].count;
  }
  unlock();
  busy = 0;
}

static void writeReport(void) {
  if (reported || !reportPath) return;
  reported = 1;
  busy = 1;
  FILE* out = fopen(reportPath, "w");
  if (!out) return;
  lock();
  fprintf(out, "frames %ld\nallocations %ld %ld\nours %ld\nframes-with-ours %ld\nmost-ours-in-a-frame %ld\n", frames,
          allocations, mainAllocations, ours, framesWithOurs, mostOursInAFrame);
  if (stacksDropped) fprintf(out, "stacks-dropped %ld\n", stacksDropped);
  for (int l = 0; l < libraryCount; ++l) fprintf(out, "library %ld %s\n", libraries[l].count, libraries[l].path);
  for (int s = 0; s < stackCount; ++s) {
    fprintf(out, "stack %ld %s", stacks[s].count, stacks[s].mainThread ? "main" : "other");
    for (int f = 0; f < stacks[s].depth; ++f) {
      Dl_info where;
      if (dladdr((void*)stacks[s].frames[f], &where) && where.dli_fname)
        // One byte back: the return address may already be the next line.
        fprintf(out, " %s+0x%lx", stacks[s].frames[f] >= programLow && stacks[s].frames[f] < programHigh
                                      ? "/proc/self/exe" : where.dli_fname,
                (unsigned long)(stacks[s].frames[f] - 1 - (uintptr_t)where.dli_fbase));
    }
    fputc('\n', out);
  }
  unlock();
  fclose(out);
}

static void atSwap(void) {
  if (!__atomic_load_n(&counting, __ATOMIC_RELAXED)) {
    if (!reported && secondsSinceStart() >= countFrom) __atomic_store_n(&counting, 1, __ATOMIC_RELAXED);
    return;
  }
  lock();
  ++frames;
  if (oursThisFrame > 0) ++framesWithOurs;
  if (oursThisFrame > mostOursInAFrame) mostOursInAFrame = oursThisFrame;
  oursThisFrame = 0;
  const int done = framesToCount >= 0 && frames >= framesToCount;
  unlock();
  if (done) {
    __atomic_store_n(&counting, 0, __ATOMIC_RELAXED);
    writeReport();
    kill(getpid(), SIGTERM);
  }
}

__attribute__((constructor)) static void start(void) {
  busy = 1;
  clock_gettime(CLOCK_MONOTONIC, &started);
  reportPath = getenv("BRASTEL_ALLOC_REPORT");
  if (getenv("BRASTEL_ALLOC_AFTER")) countFrom = atof(getenv("BRASTEL_ALLOC_AFTER"));
  if (getenv("BRASTEL_ALLOC_FRAMES")) framesToCount = atol(getenv("BRASTEL_ALLOC_FRAMES"));
  dl_iterate_phdr(findProgram, NULL);
  Dl_info self;
  if (dladdr((void*)start, &self)) shimBase = (uintptr_t)self.dli_fbase;
  void* warm[4];
  backtrace(warm, 4);  // loads the unwinder now, not inside the first count
  ready = 1;
  busy = 0;
}

__attribute__((destructor)) static void finish(void) {
  __atomic_store_n(&counting, 0, __ATOMIC_RELAXED);
  writeReport();
}

void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (size) note();
  return __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
  note();
  void* made = __libc_memalign(alignment, size);
  if (!made) return 12;  // ENOMEM
  *block = made;
  return 0;
}
