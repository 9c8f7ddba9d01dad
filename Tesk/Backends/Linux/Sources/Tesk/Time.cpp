#include <Tesk/System.h>
#include <sys/time.h>

namespace Tesk {

uint64_t System::timestamp() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return (uint64_t)tv.tv_sec * 1000000ULL + (uint64_t)tv.tv_usec;
}

}  // namespace Tesk
