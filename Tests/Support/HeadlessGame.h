#pragma once

// A game's session run by its own ticks without a window, sound or GL: a
// seeded battle on the game's terrain as the start-up makes it, and a demo
// played back to its end.

#include <string>

struct Game;

// A fresh game's battle on the terrain of the seed, as the start-up makes
// it (the stones' random draws come first), without a window. The ground
// stays until the next call, or until endHeadless.
void startHeadless(Game& game, int seed);
// Deletes the ground of the last startHeadless; the game's battle on it
// goes first.
void endHeadless();

// Plays the session's demo to its end with the game's ticks; returns the
// closing line the game prints (its standard output and error).
std::string playToTheEnd(Game& game);
