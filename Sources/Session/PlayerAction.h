#pragma once

#include <cstdint>

#include <Tesk/Math.h>

// What the player did between two ticks. The ray kinds carry the ray from
// the eye through the pointer, as the battle picks with it; the box kinds
// the directions from the eye through a box's four corners (the box dragged,
// or the window's for a double click), in order around it.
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
    // Since format version 2:
    BoxSelect = 9,     // a box dragged with the left button: the tanks in it
    SelectSide = 10,   // a double click: the clicked tank's side in view
    KeepGroup = 11,    // Ctrl and a number: the selection kept as that group
    RecallGroup = 12,  // a number: that group selected again
    Help = 13,         // F1: the help shown (the war paused) or hidden
  };
  Kind kind;
  Tesk::vec3 origin;
  Tesk::vec3 direction;
  int32_t seed = 0;  // a new war's
  Tesk::vec3 corners[4] = {};
  int32_t group = 0;  // KeepGroup, RecallGroup: 1 to 9
};

// Whether the kind carries a ray.
bool actionHasRay(PlayerAction::Kind kind);
// Whether the kind carries a box's four corner directions (after its origin
// and, for SelectSide, its ray).
bool actionHasBox(PlayerAction::Kind kind);
// The demo format version that introduced the kind.
uint32_t actionFormatVersion(PlayerAction::Kind kind);
