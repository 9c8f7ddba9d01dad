#pragma once

#include <cstdint>
#include <string>

#include "Demo.h"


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
  // The war being recorded is the longest yet: its demo is kept as
  // longest.demo too.
  bool longestWar = false;
  double startedAt = 0;  // the monotonic time of the time demo's first frame
  int64_t frames = 0;
};

// How often a demo stores the battle's digest: once a second.
const int DIGEST_INTERVAL_TICKS = 60;

// A demo plays back (at its pace or as a time demo): its recorded actions
// stand in for the player's.
bool playingDemo(const DemoSession& demo);
