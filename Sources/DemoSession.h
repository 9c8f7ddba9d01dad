#pragma once

#include <cstdint>
#include <string>

#include "Demo.h"

struct Session;
struct View;

// What the game records or plays back, for one run.
struct DemoSession {
  enum Mode { None, Record, Play, TimeDemo } mode = None;
  std::string path;
  DemoWriter writer;
  Demo demo;
  bool finished = false;
  int exitStatus = 0;
  double startedAt = 0;  // the monotonic time of the time demo's first frame
  int64_t frames = 0;
};

// How often a demo stores the battle's digest: once a second.
const int DIGEST_INTERVAL_TICKS = 60;

// A demo plays back (at its pace or as a time demo): its recorded actions
// stand in for the player's.
bool playingDemo(const DemoSession& demo);

// Before tick n (counted from 1) of a demo played back: applies the actions
// recorded before it and returns its record, or, past the last tick, ends the
// playback and returns nullptr.
const DemoTick* playDemoActions(Session& session, View& view, int64_t n);
// After tick n: a played-back tick (`recorded`; nullptr otherwise) puts the
// camera where it was recorded and checks the digest (a difference ends the
// run, "out of step"), the last one ends the playback; a recording stores
// the camera and, once a second, the digest.
void followDemoTick(Session& session, View& view, const DemoTick* recorded, int64_t n);
