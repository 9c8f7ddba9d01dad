#pragma once

// A sound the battle starts: the rules draw its pitch (a random draw in the
// battle's order) and leave the playing to the game, so that a battle runs
// without a sound device.
struct SoundCue {
  enum Kind { Shot, Explosion } kind;
  float pitch;
};
