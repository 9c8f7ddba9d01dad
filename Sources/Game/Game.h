#pragma once

#include <vector>

#include "Game/GameState.h"

// The frame callback: feeds the frame's duration to the running game's
// clock, which takes the ticks that are due (camera, then battle after the
// intro, each with the battle's sounds and log lines), and draws, blended
// between the last two ticks.
void frame(void* game);

// The scene's set-up at the start of a frame: begins and clears the window,
// sets the scene's program with alpha blending and the depth test, poses
// the camera blended by `blend` and hands its matrices and the light to the
// program. The game's frame and the benchmarks start their frames with it.
void beginSceneFrame(const Assets& assets, View& view, float blend);
// Draws one frame at the given elapsed time with the camera as it stands,
// everything blended between the last two ticks by `blend`: the scene, the
// overlay, then presents it (saving it first when F12 asked for it).
void drawFrame(Game& game, double elapsed, float blend = 1.0f);

// Starts the game: the start-up, the callbacks registered on this game, then
// the main loop. Returns the process exit status once the loop ends.
int runGame(Game& game);
