#pragma once

#include "Game/Assets.h"
#include "Game/KeptPrograms.h"
#include "Game/Notices.h"
#include "Game/Options.h"
#include "Game/RunSettings.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WriterThread.h"
#include "Session/Camera.h"
#include "Session/Session.h"

// The game's state for one run, by how long each part lives: what the
// command line asked for and where the player's files go (for the whole
// run, from its start); the assets the start-up loads (the terrain's GL
// objects among them) and the programs it keeps for later starts; the view
// and the input that steers it, and the session of wars (clock, battle, end
// screen, demo); the settings the player keeps and what the screen says the
// game did. Functions take the parts they use; the engine hands the game to
// its callbacks as their user pointer. Its end frees them all, the session
// (and its battle) before the assets.
struct Game {
  GameOptions options;
  PlayerFolders folders = playerFolders();  // as the environment names them
  KeptPrograms programs;
  Assets assets;
  View view;
  Input input;
  Session session;
  RunSettings settings;
  Notices notices;
  WriterThread writes;
  // When the frame last handed the free heap back to the system (the
  // monotonic clock's time; -1 before the first frame).
  double heapHandedBackAt = -1;

  Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
};

