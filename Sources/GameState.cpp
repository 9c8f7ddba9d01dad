/*
 * Clears the running-game pointer when the game it names is destroyed.
 */
#include "GameState.h"

Game* runningGame = nullptr;

Game::~Game() {
  if (runningGame == this) runningGame = nullptr;
}
