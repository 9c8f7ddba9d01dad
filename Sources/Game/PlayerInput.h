#pragma once

#include <Tesk/Math.h>

struct Game;

// The player's keys, buttons and pointer. What the battle acts on goes
// through applyAction (so that a demo records it), unless a demo plays,
// whose recorded actions stand in for the player's; the rest (the camera's
// keys, the help, the screenshot, the sound, full screen) is the input's own.

void keyDown(Game& game, int key, int character);
void keyUp(Game& game, int key, int character);
// The pointer moved: the tank under it is marked.
void mouseMove(Game& game, int x, int y);
// Button 0 (left) ends the intro and selects (a second press soon after on
// the same spot selects the clicked tank's side in view), button 1 (right)
// orders.
void mousePress(Game& game, int button, int x, int y);
// Button 0 released after a drag: the tanks in the dragged box are selected.
void mouseRelease(Game& game, int button, int x, int y);
// One wheel notch: -1 lowers the camera, +1 raises it.
void mouseScroll(Game& game, int delta);
// The unit direction from the eye of the last frame through the last pointer position.
Tesk::vec3 pointerDirection(const Game& game);

// The same, as the engine calls them, handed the game they were registered
// with (runGame registers them).
void keyDown(void* game, int key, int character);
void keyUp(void* game, int key, int character);
void mouseMove(void* game, int window, int x, int y, int dx, int dy);
void mousePress(void* game, int window, int button, int x, int y);
void mouseRelease(void* game, int window, int button, int x, int y);
void mouseScroll(void* game, int window, int delta);
