/*
 * Ends a demo's playback and prints its outcome. The final digest is compared first, and a
 * mismatch there takes the same path as one found during a tick. Either outcome sets finished,
 * which stops the session's clock from taking further ticks; the partial report only prints and
 * leaves the demo's state alone.
 */
#include "Session/DemoSession.h"

#include <cstdio>

#include <Tesk/System.h>

using namespace Tesk;

namespace {

void finishDemo(DemoSession& demo, const char* line, int status) {
  demo.finished = true;
  demo.exitStatus = status;
  std::fputs(line, status == 0 ? stdout : stderr);
  std::fflush(status == 0 ? stdout : stderr);
}

}  // namespace

bool playingDemo(const DemoSession& demo) {
  return demo.mode == DemoSession::Play || demo.mode == DemoSession::TimeDemo;
}

void demoOutOfStep(DemoSession& demo, int64_t tick) {
  char line[128];
  std::snprintf(line, sizeof line, "the demo went out of step at tick %lld\n", (long long)tick);
  finishDemo(demo, line, 1);
}

void endPlayback(DemoSession& demo, uint64_t digest, int64_t ticks) {
  // Compared before the mode is looked at, so a time demo out of step prints no frame rate.
  if (digest != demo.demo.finalDigest) {
    demoOutOfStep(demo, ticks);
    return;
  }
  char line[256];
  if (demo.mode == DemoSession::TimeDemo) {
    const double seconds = System::monotonicTime() - demo.startedAt;
    std::snprintf(line, sizeof line, "%lld frames, %.2f seconds, %.1f frames per second\n", (long long)demo.frames,
                  seconds, seconds > 0 ? demo.frames / seconds : 0.0);
  } else {
    std::snprintf(line, sizeof line, "played %lld ticks in step, final digest %016llx\n", (long long)ticks,
                  (unsigned long long)digest);
  }
  finishDemo(demo, line, 0);
}

void reportPartialTimeDemo(const DemoSession& demo, int64_t ticks) {
  // With no frame played startedAt holds no start time yet, so the elapsed time counts as 0 and
  // the rate prints as 0.0.
  const double seconds = demo.frames > 0 ? System::monotonicTime() - demo.startedAt : 0;
  std::printf("%lld frames, %.2f seconds, %.1f frames per second (partial: stopped at tick %lld of %lld)\n",
              (long long)demo.frames, seconds, seconds > 0 ? demo.frames / seconds : 0.0, (long long)ticks,
              (long long)demo.demo.ticks.size());
  std::fflush(stdout);
}
