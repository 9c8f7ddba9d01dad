#pragma once

#include "Assets.h"
#include "Camera.h"
#include "KeptSettings.h"
#include "Notices.h"
#include "Session.h"

// The game's state for one run, by how long each part lives: the assets the
// start-up loads, the view and the input that steers it, and the session of
// wars (clock, battle, end screen, demo); the settings the player keeps and
// what the screen says the game did. Functions take the parts they
// use; the engine hands the game to its callbacks as their user pointer.
// Its end frees them all, the session (and its battle) first.
struct Game {
  Assets assets;
  View view;
  Input input;
  Session session;
  KeptSettings settings;
  Notices notices;

  Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
};

