#pragma once

#include <string>

#include "GameState.h"

class PhysicsWorld;

// The physics world of the battle: constructed before anything else and
// kept for the whole process.
extern PhysicsWorld physicsWorld;

// The frame callback: reads the clock, moves the camera, advances the battle
// after the intro and draws.
void frame();
// Advances the battle by dt seconds: the projectile pool, the physics world
// and the tank system, in that order. Tests and benchmarks call it with a
// fixed dt.
void stepBattle(float dt);
// Draws one frame at the given elapsed time with the camera as it stands:
// the scene, the overlay, then presents it.
void drawFrame(double elapsed);

// The frame's elapsed time at the clock time now: the time since the start,
// less the intro skip and the pauses; it stands still during a pause.
double elapsedAt(double now);
// P: pauses the battle, or resumes it with the clock shifted by the pause's
// length. During a pause nothing is simulated or spawned; the camera moves.
void togglePause(double now);
// The unit direction from the eye through the last pointer position.
Tesk::vec3 pointerDirection();

// The input handlers the start-up registers.
void keyDown(int key, int character);
void keyUp(int key, int character);
void mouseMove(int window, int x, int y, int dx, int dy);
void mousePress(int window, int button, int x, int y);
void mouseRelease(int window, int button, int x, int y);
void mouseScroll(int window, int delta);

// Reads a seed given as text (the BRASTEL_SEED environment variable): true
// with *seed set when the whole text is a decimal integer in int's range.
bool parseSeed(const char* text, int* seed);
// The run's seed: BRASTEL_SEED when set, else the clock's hundredths of a
// second modulo 2147483647. A BRASTEL_SEED that is not an integer ends the
// program with a message and exit status 1.
int chooseSeed(double now);

// Loads the four fonts into the game state and makes the text renderer for
// the 1024 x 768 screen with the size-44 font selected.
void loadText();

// Opens the window, loads everything and registers the callbacks, in the
// game's fixed order; the main loop has not started yet. The same as
// startUpIntro and then startUpBattle.
void startUp();
// The start-up up to what the intro's first frame shows: the window, the
// sound, the shaders, the level with its stones, the text and the music.
void startUpIntro();
// The rest, which the battle needs after the intro: the shells' pool, the
// explosions' renderer, the tanks' meshes and the tank system. Does nothing
// once they exist; the game calls it after presenting its first frame.
void startUpBattle();
// Starts the game: the start-up, then the main loop.
// Returns the process exit status once the loop ends.
int runGame();
