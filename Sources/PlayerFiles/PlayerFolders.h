#pragma once

#include <string>

// Where the game writes for the player, as the run holds it: the data
// folder (screenshots, demos, the record of wars), the configuration folder
// (the settings) and the cache (what is kept only to start faster, the
// linked shader programs). Made once at the start from the environment and
// handed to whatever writes there.
struct PlayerFolders {
  // $XDG_DATA_HOME/brastel, or ~/.local/share/brastel when the variable is
  // unset, empty or relative; the folder choosePlayerDataFolder took instead
  // when that one cannot be written.
  std::string data;
  // $XDG_CONFIG_HOME/brastel, or ~/.config/brastel.
  std::string config;
  // $XDG_CACHE_HOME/brastel, or ~/.cache/brastel.
  std::string cache;
  // Set once choosePlayerDataFolder found no folder to write in: no
  // screenshots, demos or records are kept.
  bool off = false;
};

// The player's folders as the environment names them now (a relative
// variable is invalid and ignored, as the base directory convention asks).
PlayerFolders playerFolders();

// Checks, once at start-up, that the player's data folder can be written.
// When it cannot, the player's files go to $XDG_RUNTIME_DIR/brastel
// instead, or, where that cannot be written either, they are off; returns
// the line that says so (empty when all is well).
std::string choosePlayerDataFolder(PlayerFolders& folders);

// folders.data/name, made (with its parents) when missing. When it cannot be
// made: "", and the folder's name and what is wrong in *problem when that is
// given, else in a warning.
std::string makeUserFolder(const PlayerFolders& folders, const char* name, std::string* problem = nullptr);

// The settings file: config/settings.ini.
std::string settingsPath(const PlayerFolders& folders);
// The record of wars: data/wars.tsv.
std::string warRecordsPath(const PlayerFolders& folders);
