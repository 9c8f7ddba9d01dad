#pragma once

// Starts the game: opens the window, loads everything, runs the main loop.
// Returns the process exit status once the loop ends.
int runGame();
