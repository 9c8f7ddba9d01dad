#include "Session/WarRecording.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include <Tesk/Log.h>

#include "Battle/Battle.h"
#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/ReadPlayerFile.h"
#include "PlayerFiles/WriterThread.h"
#include "Session/Session.h"
#include "Session/Version.h"

using namespace Tesk;

const char* const LAST_DEMO = "last.demo";
const char* const LONGEST_DEMO = "longest.demo";

namespace {

// What the end screen says when the records could not be read at the war's
// end: nothing is known of the player's longest war.
const char* const RECORDS_UNREAD_LINE = "Your record of wars could not be read.";
const char* const NOT_ADDED_LINE = "This war could not be added to your record.";

// What keeping a war's demo found, for the main thread: the lines to log,
// and what the end screen adds.
struct DemoKept {
  std::vector<std::string> warnings;
  bool demoKept = false;     // last.demo (or the run's demo) was written
  bool longestLost = false;  // the war was the longest, but longest.demo could not be written
};

// last.demo copied whole to longest.demo; false with *problem when it could
// not be.
bool copyToLongest(const std::string& last, std::string* problem) {
  std::string bytes, why;
  if (readPlayerFile(last, DEMO_MAX_BYTES, &bytes, &why) != PlayerFileRead::Read) {
    *problem = last + " could not be read" + (why.empty() ? std::string() : " (" + why + ")");
    return false;
  }
  return writeWholeFile(folderOf(last) + "/" + LONGEST_DEMO, bytes.data(), bytes.size(), problem);
}

// On the writer thread, once a demo is written (as `demo`; empty when it
// was not): the wars in it, whose lines were added naming no demo, name it
// now, and the earlier wars whose demo is one of the names `replaced` say
// so.
void nameDemo(const std::string& recordsPath, const std::vector<std::shared_ptr<KeptWar>>& wars,
              const std::string& demo, const std::vector<std::string>& replaced, DemoKept* kept) {
  if (recordsPath.empty()) return;
  WarRecordsUpdate update;
  update.replaced = replaced;
  if (!demo.empty())
    for (const std::shared_ptr<KeptWar>& war : wars) {
      if (!war->added) continue;
      WarRecord named = war->war;
      named.demo = demo;
      update.named.push_back(named);
    }
  if (update.replaced.empty() && update.named.empty()) return;
  std::vector<std::string> messages;
  std::string problem;
  if (!updateWarRecords(recordsPath, update, &messages, &problem))
    kept->warnings.push_back("The war's line in the record of wars could not name its demo: " + problem + ".");
}

// On the main thread, once the demo's writes are done: the warnings
// logged, and the end screen of the war that is still on it told what
// became of its demo.
void sayWhatWasKept(Session& session, const std::vector<std::shared_ptr<KeptWar>>& wars, const DemoKept& kept) {
  for (const std::string& warning : kept.warnings) log(Warning, "%s", warning.c_str());
  if (!session.keptWar || std::find(wars.begin(), wars.end(), session.keptWar) == wars.end()) return;
  if (!kept.demoKept) session.recordLine += " Its demo could not be kept.";
  else if (kept.longestLost) session.recordLine += " Its demo could not be kept as longest.demo.";
}

}  // namespace

void recordEveryWar(Session& session, const std::string& demosFolder, const std::string& recordsPath) {
  DemoSession& demo = session.demo;
  demo.mode = DemoSession::Record;
  demo.warDemos = true;
  demo.path = demosFolder + "/" + LAST_DEMO;
  demo.recordsPath = recordsPath;
}

void keepWar(Session& session, const PlayerFolders& folders, WriterThread& writes) {
  DemoSession& demo = session.demo;
  // The aftermath is over: the war's demo ends here.
  if (demo.warDemoEndsAt >= 0 && session.ticks >= demo.warDemoEndsAt) finishWarDemo(session, writes);

  if (!session.gameOver || session.warKept) return;
  session.warKept = true;
  if (playingDemo(demo) || folders.off) return;

  const std::shared_ptr<KeptWar> kept = std::make_shared<KeptWar>();
  kept->recordsPath = warRecordsPath(folders);
  WarRecord& war = kept->war;
  war.seconds = session.warDuration;
  war.destroyed = session.killed;
  war.seed = session.warSeed;
  war.orders = session.warOrders;
  war.date = isoDateTime(std::time(nullptr));
  session.keptWar = kept;

  // Added as the war ends, naming no demo yet: what was read decides the
  // end screen's line and whether the war is a record.
  queueWrite(
      writes,
      [kept] {
        WarRecords earlier;
        std::vector<std::string> messages;
        std::string problem;
        WarRecordsUpdate update;
        update.add = &kept->war;
        kept->added =
            updateWarRecords(kept->recordsPath, update, &messages, &problem, &earlier, &kept->recordsRead);
        kept->warnings = messages;
        if (!kept->added) kept->problem = problem;
        kept->longestBefore = longestWarSeconds(earlier.wars);
        kept->longest = kept->recordsRead && kept->war.seconds > kept->longestBefore;
      },
      [&session, kept] {
        for (const std::string& warning : kept->warnings) log(Warning, "%s", warning.c_str());
        if (!kept->recordsRead)
          log(Warning, "Could not read the record of wars %s. This war is not added to it, and longest.demo stays as "
              "it is.", kept->problem.c_str());
        else if (!kept->added)
          log(Warning, "The war could not be added to the record of wars: %s.", kept->problem.c_str());
        if (session.keptWar != kept) return;
        session.recordLine = !kept->recordsRead ? RECORDS_UNREAD_LINE
                             : !kept->added     ? NOT_ADDED_LINE
                                                : warRecordLine(kept->longestBefore, kept->war.seconds);
      });

  // Its demo, when it is recorded, gives the line its name once written; a
  // war's own demo goes on a few seconds into the end screen.
  if (demo.mode == DemoSession::Record && demo.writer.recording()) {
    session.warsAwaitingDemo.push_back(kept);
    if (demo.warDemos) demo.warDemoEndsAt = session.ticks + (int64_t)(AFTERMATH_SECONDS * TICKS_PER_SECOND);
  }
}

void finishWarDemo(Session& session, WriterThread& writes) {
  DemoSession& demo = session.demo;
  if (!demo.warDemos || !demo.writer.recording()) return;
  demo.warDemoEndsAt = -1;
  const int64_t ticks = session.ticks - demo.firstTick;
  demo.writer.finish((uint64_t)ticks, recordedDigest(session));

  // After the finish, on the same thread: what it found, the copy to
  // longest.demo, the war's line.
  const std::shared_ptr<DemoOnDisk> disk = demo.writer.disk;
  std::vector<std::shared_ptr<KeptWar>> wars;
  wars.swap(session.warsAwaitingDemo);
  const std::shared_ptr<DemoKept> kept = std::make_shared<DemoKept>();
  const std::string last = demo.path, records = demo.recordsPath;
  queueWrite(
      writes,
      [disk, wars, kept, last, records] {
        std::string name;
        std::vector<std::string> replaced;
        if (disk == nullptr || !disk->committed) {
          kept->warnings.push_back("The war's demo could not be kept: " +
                                   (disk != nullptr ? disk->error : last + ": it was not recorded") + ".");
        } else {
          kept->demoKept = true;
          name = LAST_DEMO;
          replaced.push_back(LAST_DEMO);
          const bool longest = std::any_of(wars.begin(), wars.end(), [](const auto& w) { return w->longest; });
          std::string problem;
          if (longest && copyToLongest(last, &problem)) {
            name = LONGEST_DEMO;
            replaced.push_back(LONGEST_DEMO);
          } else if (longest) {
            kept->warnings.push_back("The longest war's demo could not be kept: " + problem + ".");
            kept->longestLost = true;
          }
        }
        nameDemo(records, wars, name, replaced, kept.get());
      },
      [&session, wars, kept] { sayWhatWasKept(session, wars, *kept); });
}

bool finishRunDemo(Session& session, WriterThread& writes) {
  DemoSession& demo = session.demo;
  // Every write given before goes first, then the demo is finished here.
  finishWrites(writes);
  demo.writer.thread = nullptr;
  const bool written = demo.writer.finish((uint64_t)session.ticks, recordedDigest(session));
  std::vector<std::shared_ptr<KeptWar>> wars;
  wars.swap(session.warsAwaitingDemo);
  if (wars.empty()) return written;
  DemoKept kept;
  kept.demoKept = written;
  nameDemo(wars[0]->recordsPath, wars, written ? nameOf(demo.path) : "", {}, &kept);
  sayWhatWasKept(session, wars, kept);
  return written;
}

void startNextWar(Session& session, View& view, int seed, WriterThread& writes) {
  DemoSession& demo = session.demo;
  if (demo.warDemos) {
    finishWarDemo(session, writes);
    demo.firstTick = session.ticks;
    // The level's seed heads the demo, as it starts the game that plays it
    // back; the new war's seed comes with its first action, which places the
    // war's stones and makes its battle.
    if (!demo.writer.open(demo.path.c_str(), gameVersion(), session.levelSeed))
      log(Warning, "This war is not recorded: %s.", demo.writer.error.c_str());
    // On the writer thread, a demo that cannot be begun is known there.
    const std::shared_ptr<DemoOnDisk> disk = demo.writer.disk;
    if (disk != nullptr && writerThreadRuns(writes)) {
      const std::shared_ptr<std::string> problem = std::make_shared<std::string>();
      queueWrite(
          writes, [disk, problem] { *problem = disk->failed ? disk->error : ""; },
          [problem] {
            if (!problem->empty()) log(Warning, "This war is not recorded: %s.", problem->c_str());
          });
    }
  }
  applyAction(session, view, PlayerAction{PlayerAction::NewWar, Tesk::vec3(), Tesk::vec3(), seed});
}
