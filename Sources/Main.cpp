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
  if (!gameOptions.record.empty()) {
    demoSession.mode = DemoSession::Record;
    demoSession.path = gameOptions.record;
  } else if (!gameOptions.play.empty() || !gameOptions.timedemo.empty()) {
    // A demo is read whole before anything else: a bad one starts no game.
    demoSession.mode = gameOptions.play.empty() ? DemoSession::TimeDemo : DemoSession::Play;
    demoSession.path = gameOptions.play.empty() ? gameOptions.timedemo : gameOptions.play;
    std::string message;
    if (!loadDemo(demoSession.path.c_str(), demoSession.demo, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
  }
  enterDataFolder();
  return runGame();
}
