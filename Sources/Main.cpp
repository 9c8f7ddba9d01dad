#include <cstdio>
#include <string>

#include "DataFiles.h"
#include "EventLog.h"
#include "Game.h"
#include "Options.h"
#include "PlayerFiles/Settings.h"

int main(int argc, char** argv) {
  std::string text;
  const OptionsStatus status = parseOptions(argc, argv, &gameOptions, &text);
  if (status != OptionsPlay) {
    std::fputs(text.c_str(), status == OptionsDone ? stdout : stderr);
    return status;
  }
  quietEvents = gameOptions.quiet;
  // The game's state lives until the process ends: the sound thread mixes
  // the music to the last moment.
  Game* game = new Game();
  DemoSession& demo = game->session.demo;
  // The player's file names are taken from the folder the game was started
  // in; then the game's own files are read from its data folder.
  resolveDemoFiles(&gameOptions);
  if (!gameOptions.record.empty()) {
    demo.mode = DemoSession::Record;
    demo.path = gameOptions.record;
  } else if (!gameOptions.play.empty() || !gameOptions.timedemo.empty()) {
    // A demo is read whole before anything else: a bad one starts no game.
    demo.mode = gameOptions.play.empty() ? DemoSession::TimeDemo : DemoSession::Play;
    demo.path = gameOptions.play.empty() ? gameOptions.timedemo : gameOptions.play;
    std::string message;
    if (!loadDemo(demo.path.c_str(), demo.demo, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
  }
  // The player's settings fill in what the command line left open.
  takeSettings(game->settings, settingsPath(), gameOptions);
  enterDataFolder();
  return runGame(*game);
}
