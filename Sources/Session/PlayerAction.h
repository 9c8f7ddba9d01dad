#pragma once

#include <cstdint>

#include <Tesk/Math.h>

// What the player did between two ticks. The ray kinds carry the ray from
// the eye through the pointer, as the battle picks with it.
struct PlayerAction {
  enum Kind : uint8_t {
    Hover = 1,       // the pointer moved: marks the tank under it
    Select = 2,      // left click
    Command = 3,     // right click
    ControlOn = 4,   // A pressed: clicks add to the selection
    ControlOff = 5,  // A released
    Pause = 6,       // P: pause or resume
    SkipIntro = 7,   // a left click during the intro ends it
    NewWar = 8,      // Enter on the end screen: a new war from the seed
  };
  Kind kind;
  Tesk::vec3 origin;
  Tesk::vec3 direction;
  int32_t seed = 0;  // a new war's
};

// Whether the kind carries a ray.
bool actionHasRay(PlayerAction::Kind kind);
