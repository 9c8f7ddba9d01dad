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
// use; the engine's callbacks reach the running game through runningGame.
// Its end frees them all, the session (and its battle) first.
struct Game {
  Assets assets;
  View view;
  Input input;
  Session session;
  KeptSettings settings;
  Notices notices;

  Game() = default;
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
};

// The game the engine's frame, key and mouse callbacks act on: the engine
// hands them no pointer of the game's, so the start-up sets this one when
// it registers them, and the game's end clears it.
extern Game* runningGame;
