#include "GameState.h"

GameState game;

void resetGame() { game = GameState(); }
