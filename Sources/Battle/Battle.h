#pragma once

#include <cstdint>
#include <vector>

#include <Tesk/Digest.h>
#include <Tesk/Math.h>

#include "Battle/Projectiles.h"
#include "Battle/BattleEvents.h"
#include "Battle/TankSystem.h"
#include "Engine/PhysicsWorld.h"

struct HeightField;

// The battle advances in ticks of exactly this length, whatever the drawing rate.
const int TICKS_PER_SECOND = 60;
const float TICK_SECONDS = 1.0f / TICKS_PER_SECOND;

const int MAX_PROJECTILES = 1000;
// An expired shell farther than this from its target still counts as a hit.
const float PROJECTILE_DISTANCE_THRESHOLD = 20.0f;
const float SPAWN_INTERVAL = 3.0f;  // seconds between pairs of tanks
// Side 0 spawns on the segment from SPAWN_A to SPAWN_B, side 1 on SPAWN_C to SPAWN_D.
const Tesk::vec3 SPAWN_A(-100, 6, -100), SPAWN_B(-100, 6, 100);
const Tesk::vec3 SPAWN_C(100, 6, -100), SPAWN_D(100, 6, 100);

// The events a battle makes room for at its start.
const int EVENTS_RESERVED = 256;

// One battle: the physics world, the shells' pool and the tank system, with
// the tick count, the tick the war ended at, and the events since the game
// last took them. Plain state and rules: it needs no window, no GL context
// and no sound device.
// Drawing reads it; the random generator (seeded by whoever makes the
// battle) is the one source of chance.
struct Battle {
  PhysicsWorld world;
  Projectiles projectiles;
  TankSystem tankSystem;
  HeightField* ground;  // not owned
  int64_t ticks = 0;    // steps taken
  // The tick after which more than DESERTERS_ALLOWED deserters first stood
  // on the field together, or -1 while the war goes on; step records it.
  int64_t endTick = -1;
  // What happened since the game last emptied the list, in order.
  BattleEvents events;

  // A battle on the given ground with the game's pool, spawn points and interval.
  explicit Battle(HeightField* ground);
  // Takes every tank and shell out of the world before the world goes.
  ~Battle();
  Battle(const Battle&) = delete;
  Battle& operator=(const Battle&) = delete;

  // One step: the shells first (the world then integrates them once more
  // and reports their contacts), the physics world, then the tanks, which
  // read the hits and damage of this step's contacts; then the war's end
  // is looked for. The game steps TICK_SECONDS.
  void step(float dt);
  // The poses drawn for "the tick before": every tank's and shell's pose as
  // it stands now. step calls it first; a drawing between two ticks blends
  // from these to the current poses.
  void rememberPoses();
  // A 64-bit digest of everything that decides the battle's future: the
  // tick count, the counters and spawn timer, every tank, shell and
  // explosion, and the random generator's state. Two battles with the same
  // digest play on alike.
  uint64_t digest() const;
};

// The war is over once more than this many deserters stand on the field
// together; the HUD counts the deserters against one more than this.
const int DESERTERS_ALLOWED = 4;

// Whether the war is over: the end step recorded, or more than
// DESERTERS_ALLOWED deserters on the field now (a battle whose counts were
// set by hand). *tick, when given, is set to the tick the war ended at (the
// battle's tick count now, when unrecorded), or -1 while it goes on. The
// game's end screen, the overlay and the war-length tool all ask this.
bool warOver(const Battle& battle, int64_t* tick = nullptr);

// The digests of the battle's state and of the game's are the engine's.
using Tesk::Digest;
