#pragma once

#include <vector>

#include <Tesk/Math.h>

// What happened in the battle, in the order it happened: the rules append
// one record per event and the game, after each tick, turns them into
// sounds and log lines and empties the list. The battle itself plays and
// writes nothing, so it runs without a sound device or a log.
struct BattleEvent {
  enum Kind {
    ShotFired,    // a shell left a tank at position; pitch drawn for its sound
    Explosion,    // a tank without health blew up at position; pitch drawn
    Hit,          // a shell that ended far from its target counted as a hit
    ShellExpired, // a shell ended near its target without touching it
    OrderAttack,  // a selected tank was ordered to attack the tank at position
    OrderMove,    // a selected tank was ordered to drive to position (as clicked)
    Collision,    // a tank touched something; other is the partner's COLLIDING_OBJECT
    Deserted,     // a tank of side deserted at position; deserters: how many stand on the field now
  };
  Kind kind;
  Tesk::vec3 position;
  float pitch = 1.0f;  // ShotFired and Explosion: the sound's pitch
  int other = 0;       // Collision: the kind of body the tank touched
  int side = 0;        // Deserted: the deserter's side
  int deserters = 0;   // Deserted: the deserters on the field with it
};

typedef std::vector<BattleEvent> BattleEvents;
