#pragma once

#include <cstdint>
#include <string>

#include "Session/DemoFile.h"

// What the game records or plays back, for one run.
struct DemoSession {
  enum Mode { None, Record, Play, TimeDemo } mode = None;
  std::string path;
  DemoWriter writer;
  Demo demo;
  bool finished = false;
  int exitStatus = 0;
  // Every war its own demo (last.demo in the demos folder) rather than the
  // whole run in one file (--record); a demo played back records nothing.
  bool warDemos = false;
  // The game's tick before the demo's first (a war's demo starts at its
  // new war): the demo counts its ticks from there.
  int64_t firstTick = 0;
  // The tick at which the war's demo ends, AFTERMATH_SECONDS into its end
  // screen; -1 while the war goes on.
  int64_t warDemoEndsAt = -1;
  // The record of wars (wars.tsv) whose lines name the wars' demos.
  std::string recordsPath;
  // The digest after the last tick recorded: a demo finished between ticks
  // ends with it, whatever the player did after that tick.
  uint64_t lastTickDigest = 0;
  double startedAt = 0;  // the monotonic time of the time demo's first frame
  int64_t frames = 0;
};

// How often a demo stores the battle's digest: once a second.
const int DIGEST_INTERVAL_TICKS = 60;

// A demo plays back (at its pace or as a time demo): its recorded actions
// stand in for the player's.
bool playingDemo(const DemoSession& demo);

// The session asks these as it takes a demo's ticks; they know nothing of
// the session, only of the demo and the figures they are handed.

// After the last tick of a demo played back, with the game's digest and its
// tick count then: the closing line ("played N ticks in step, final digest
// D", or a time demo's frame rate), or, when the digest is not the demo's,
// "the demo went out of step at tick N" and status 1. The run ends.
void endPlayback(DemoSession& demo, uint64_t digest, int64_t ticks);
// A played-back tick whose digest differs from the demo's: the line that
// says so, and the run ends with status 1.
void demoOutOfStep(DemoSession& demo, int64_t tick);
// A time demo stopped before its last tick (Escape, a signal) at the given
// tick: the figure of the frames it played, marked as partial.
void reportPartialTimeDemo(const DemoSession& demo, int64_t ticks);
