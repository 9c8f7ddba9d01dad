#include <cstdio>
#include <string>

#include "DataFiles.h"
#include "EventLog.h"
#include "Game.h"
#include "Options.h"

int main(int argc, char** argv) {
  std::string text;
  const OptionsStatus status = parseOptions(argc, argv, &gameOptions, &text);
  if (status != OptionsPlay) {
    std::fputs(text.c_str(), status == OptionsDone ? stdout : stderr);
    return status;
  }
  quietEvents = gameOptions.quiet;
  // The player's file names are taken from the folder the game was started
  // in; then the game's own files are read from its data folder.
  resolveDemoFiles(&gameOptions);
  enterDataFolder();
  return runGame();
}
