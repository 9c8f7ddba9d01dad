#pragma once

#include <string>

#include "Session/Camera.h"
#include "Session/Session.h"

// What a run without a window steps, as the game holds it: the session of
// wars, the camera it moves and the input that steers it.
struct HeadlessGame {
  Session session;
  View view;
  Input input;
};

// A fresh game's battle on the terrain of the seed, as the start-up makes
// it (the stones' random draws come first), without a window. The ground
// stays until the next call, or until endHeadless.
void startHeadless(HeadlessGame& game, int seed);
// Deletes the ground of the last startHeadless; the game's battle on it
// goes first.
void endHeadless();

// Plays the session's demo to its end with the game's ticks; returns the
// closing line the game prints (its standard output and error).
std::string playToTheEnd(HeadlessGame& game);
