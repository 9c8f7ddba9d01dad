#include "Session/WarRecording.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include <Tesk/Log.h>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "Session/Session.h"
#include "Session/Version.h"

using namespace Tesk;

const char* const LAST_DEMO = "last.demo";
const char* const LONGEST_DEMO = "longest.demo";

namespace {

// last.demo copied whole to longest.demo.
void keepAsLongest(const std::string& last) {
  const std::string longest = folderOf(last) + "/" + LONGEST_DEMO;
  std::ifstream in(last, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string problem;
  if (!in.good() && !in.eof()) {
    log(Warning, "The longest war's demo could not be kept: %s could not be read.", last.c_str());
  } else if (!writeWholeFile(longest, bytes.data(), bytes.size(), &problem)) {
    log(Warning, "The longest war's demo could not be kept: %s.", problem.c_str());
  }
}

}  // namespace

void recordEveryWar(Session& session, const std::string& demosFolder) {
  DemoSession& demo = session.demo;
  demo.mode = DemoSession::Record;
  demo.warDemos = true;
  demo.path = demosFolder + "/" + LAST_DEMO;
}

void keepWar(Session& session, const PlayerFolders& folders) {
  if (!session.gameOver || session.warKept) return;
  session.warKept = true;
  DemoSession& demo = session.demo;
  if (playingDemo(demo) || folders.off) return;

  const std::string path = warRecordsPath(folders);
  WarRecords earlier;
  readWarRecords(path, &earlier);
  const double longestBefore = longestWarSeconds(earlier.wars);

  WarRecord war;
  war.seconds = session.warDuration;
  war.destroyed = session.killed;
  war.seed = session.warSeed;
  war.orders = session.warOrders;
  war.date = isoDateTime(std::time(nullptr));
  const bool longest = war.seconds > longestBefore;
  if (demo.warDemos && demo.writer.recording())
    war.demo = longest ? LONGEST_DEMO : LAST_DEMO;
  else if (demo.mode == DemoSession::Record && demo.writer.recording())
    war.demo = nameOf(demo.path);
  demo.longestWar = longest && demo.warDemos;

  std::vector<std::string> messages;
  std::string problem;
  if (!addWarRecord(path, war, &messages, &problem)) {
    log(Warning, "The war could not be added to the record of wars: %s.", problem.c_str());
    session.recordLine = "This war could not be added to your record.";
    return;
  }
  for (const std::string& message : messages) log(Warning, "%s", message.c_str());
  session.recordLine = warRecordLine(longestBefore, war.seconds);
}

void finishWarDemo(Session& session) {
  DemoSession& demo = session.demo;
  if (!demo.warDemos || !demo.writer.recording()) return;
  const int64_t ticks = session.ticks - demo.firstTick;
  if (!demo.writer.finish((uint64_t)ticks, gameDigest(session))) {
    log(Warning, "The war's demo could not be kept: %s.", demo.writer.error.c_str());
    return;
  }
  if (demo.longestWar) keepAsLongest(demo.path);
  demo.longestWar = false;
}

void startNextWar(Session& session, View& view, int seed) {
  DemoSession& demo = session.demo;
  if (demo.warDemos) {
    finishWarDemo(session);
    demo.firstTick = session.ticks;
    // The level's seed heads the demo, as it starts the game that plays it
    // back; the new war's seed comes with its first action, which places the
    // war's stones and makes its battle.
    if (!demo.writer.open(demo.path.c_str(), gameVersion(), session.levelSeed))
      log(Warning, "This war is not recorded: %s.", demo.writer.error.c_str());
  }
  applyAction(session, view, PlayerAction{PlayerAction::NewWar, Tesk::vec3(), Tesk::vec3(), seed});
}
