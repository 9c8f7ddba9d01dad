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
// With antialiasing the scene is drawn into the assets' multisampled target,
// made of the window's size when missing or of another size; endScene shows
// it in the window. Without, a camera that stands still since the last frame
// has the scene drawn in the window over the kept ground.
void beginSceneFrame(Assets& assets, View& view, float blend);
// The ground of the level as the frame's scene has it: drawn (and kept, when
// the camera stands still since the last frame), or nothing where the scene
// began with the kept picture of it.
void drawGround(Assets& assets);
// The scene drawn, the overlay not yet: a multisampled scene is shown in the
// window, where the overlay is drawn after it.
void endScene(Assets& assets);
// The scene of a frame, shown in the window, the overlay not yet drawn over
// it: the ground, then the battle blended by `blend`.
void drawScene(Game& game, float blend);
// What drawScene draws once beginSceneFrame has begun the scene: the ground
// (drawGround), the battle, and endScene.
void drawSceneContents(Game& game, float blend);
// Draws one frame at the given elapsed time with the camera as it stands,
// everything blended between the last two ticks by `blend`: the scene, the
// overlay, then presents it (saving it first when F12 asked for it).
void drawFrame(Game& game, double elapsed, float blend = 1.0f);

// Starts the game: the start-up, the callbacks registered on this game, then
// the main loop. Returns the process exit status once the loop ends.
int runGame(Game& game);
