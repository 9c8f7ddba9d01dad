#include <cstdio>
#include <string>

#include <Tesk/Log.h>

#include "Game/DataFolder.h"
#include "Game/DemoPaths.h"
#include "Game/Game.h"
#include "Game/Options.h"
#include "Game/Signals.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "Session/WarRecording.h"

namespace {
// --records: the longest wars as a table; needs no display.
int printRecords() {
  WarRecords records;
  const bool read = readWarRecords(warRecordsPath(playerFolders()), &records);
  for (const std::string& warning : records.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  if (!read) return 1;
  std::fputs(formatWarTable(records.wars).c_str(), stdout);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  GameOptions given;
  std::string text;
  const OptionsStatus status = parseOptions(argc, argv, &given, &text);
  if (status != OptionsPlay) {
    std::fputs(text.c_str(), status == OptionsDone ? stdout : stderr);
    return status;
  }
  // Quiet, the log keeps its warnings and errors only.
  if (given.quiet) Tesk::setLogLevel(Tesk::Warning);
  if (given.records) return printRecords();
  catchEndingSignals();
  // The game's state lives until the process ends: the sound thread mixes
  // the music to the last moment. Held static, it stays reachable to the end,
  // so a leak checker does not count it as lost.
  static Game* const game = new Game();
  GameOptions& options = game->options;
  options = given;
  DemoSession& demo = game->session.demo;
  // Where the player's files go, said once when it is not the usual folder.
  const std::string folderLine = choosePlayerDataFolder(game->folders);
  if (!folderLine.empty()) Tesk::log(Tesk::Warning, "%s", folderLine.c_str());
  // The player's file names are taken from the folder the game was started
  // in; then the game's own files are read from its data folder.
  resolveDemoFiles(&options, game->folders);
  if (!options.record.empty()) {
    demo.mode = DemoSession::Record;
    demo.path = options.record;
  } else if (!options.play.empty() || !options.timedemo.empty()) {
    // A demo is read whole before anything else: a bad one starts no game.
    demo.mode = options.play.empty() ? DemoSession::TimeDemo : DemoSession::Play;
    demo.path = options.play.empty() ? options.timedemo : options.play;
    std::string message;
    if (!loadDemo(demo.path.c_str(), demo.demo, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
  } else if (!game->folders.off) {
    // Every war the player fights is kept as a demo.
    const std::string demos = makeUserFolder(game->folders, "demos");
    if (!demos.empty()) recordEveryWar(game->session, demos, warRecordsPath(game->folders));
  }
  // The player's settings fill in what the command line left open.
  takeSettings(game->settings, settingsPath(game->folders), options);
  enterDataFolder();
  const int exitStatus = runGame(*game);
  endBySignal();
  return exitStatus;
}
