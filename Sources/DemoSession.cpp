/*
 * Plays a recorded demo back or records one, a tick at a time, and checks by digest that playback
 * stays in step. For tick n, playDemoActions applies the stored actions and returns the tick's
 * record; followDemoTick takes that record and compares digests, or in Record mode writes the
 * tick. Either can end the playback by setting finished and exitStatus: frame polls the first to
 * stop the loop, and runGame returns the second.
 */
#include "DemoSession.h"

#include <cstdio>

#include <Tesk/System.h>

#include "Session.h"

using namespace Tesk;

namespace {

void finishDemo(DemoSession& demo, const char* line, int status) {
  demo.finished = true;
  demo.exitStatus = status;
  std::fputs(line, status == 0 ? stdout : stderr);
  std::fflush(status == 0 ? stdout : stderr);
}

// A played-back war whose digest after the tick differs from the demo's.
void outOfStep(DemoSession& demo, int64_t tick) {
  char line[128];
  std::snprintf(line, sizeof line, "the demo went out of step at tick %lld\n", (long long)tick);
  finishDemo(demo, line, 1);
}

// After the last tick of a demo played back: the final check and the closing line.
void endPlayback(Session& session) {
  DemoSession& demo = session.demo;
  char line[256];
  const uint64_t digest = gameDigest(session);
  if (digest != demo.demo.finalDigest) {
    outOfStep(demo, session.ticks);
    return;
  }
  if (demo.mode == DemoSession::TimeDemo) {
    const double seconds = System::monotonicTime() - demo.startedAt;
    std::snprintf(line, sizeof line, "%lld frames, %.2f seconds, %.1f frames per second\n", (long long)demo.frames,
                  seconds, seconds > 0 ? demo.frames / seconds : 0.0);
  } else {
    std::snprintf(line, sizeof line, "played %lld ticks in step, final digest %016llx\n", (long long)session.ticks,
                  (unsigned long long)digest);
  }
  finishDemo(demo, line, 0);
}

}  // namespace

bool playingDemo(const DemoSession& demo) {
  return demo.mode == DemoSession::Play || demo.mode == DemoSession::TimeDemo;
}

// Ticks count from 1: n = 1 reads ticks[0], and n must not be lower. Past the last one, as at tick
// 1 of an empty demo, playback ends and the result is null, which followDemoTick ignores outside
// Record mode.
const DemoTick* playDemoActions(Session& session, View& view, int64_t n) {
  DemoSession& demo = session.demo;
  if (n > (int64_t)demo.demo.ticks.size()) {
    endPlayback(session);
    return nullptr;
  }
  const DemoTick* recorded = &demo.demo.ticks[n - 1];
  for (uint32_t i = 0; i < recorded->actionCount; ++i)
    applyAction(session, view, demo.demo.actions[recorded->firstAction + i]);
  return recorded;
}

void followDemoTick(Session& session, View& view, const DemoTick* recorded, int64_t n) {
  DemoSession& demo = session.demo;
  if (recorded != nullptr) {
    // The camera as it was recorded, whatever the pointer does now.
    view.cameraPosition.x = recorded->cameraX;
    view.cameraPosition.z = recorded->cameraZ;
    view.zoom = recorded->zoom;
    // A mismatch returns at once, so on the last tick endPlayback cannot print a second line.
    if (recorded->hasDigest && recorded->digest != gameDigest(session)) {
      outOfStep(demo, n);
      return;
    }
    if (n == (int64_t)demo.demo.ticks.size()) endPlayback(session);
  } else if (demo.mode == DemoSession::Record) {
    demo.writer.tick(view.cameraPosition.x, view.cameraPosition.z, view.zoom);
    // With firstTick 100, digests are written at ticks 160, 220 and so on.
    if ((n - demo.firstTick) % DIGEST_INTERVAL_TICKS == 0) demo.writer.digest(gameDigest(session));
  }
}

void reportPartialTimeDemo(const Session& session) {
  const DemoSession& demo = session.demo;
  // The first frame sets startedAt; without one the difference would be the clock's whole reading,
  // so zero frames give 0 seconds and a rate of 0.0.
  const double seconds = demo.frames > 0 ? System::monotonicTime() - demo.startedAt : 0;
  std::printf("%lld frames, %.2f seconds, %.1f frames per second (partial: stopped at tick %lld of %lld)\n",
              (long long)demo.frames, seconds, seconds > 0 ? demo.frames / seconds : 0.0, (long long)session.ticks,
              (long long)demo.demo.ticks.size());
  std::fflush(stdout);
}
