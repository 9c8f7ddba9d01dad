/*
 * Reads wall-clock time in whole microseconds and, separately, a monotonic clock in seconds that
 * suits measuring intervals.
 */
#include <Tesk/System.h>
#include <sys/time.h>
#include <time.h>

namespace Tesk {

uint64_t System::timestamp() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (uint64_t)tv.tv_sec * 1000000ULL + (uint64_t)tv.tv_usec;
}

double System::monotonicTime() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + ts.tv_nsec * 1e-9;
}

}  // namespace Tesk
