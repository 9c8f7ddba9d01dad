#pragma once

#include <string>
#include <vector>

#include "PlayerFiles/WarRecordsFile.h"

struct PlayerFolders;
struct Session;
struct View;
struct WriterThread;

// The player's wars kept: every war the player fights is recorded as it is
// played into last.demo in the demos folder, up to a few seconds after its
// end (the longest one is also kept as longest.demo), and every war that
// reaches its end screen is added to the record of wars (wars.tsv in the
// player's data folder) as it ends, its line naming the demo it was kept
// as once that demo is written. A demo played back keeps nothing. The
// files are written by the game's writer thread, never in the frame.

extern const char* const LAST_DEMO;     // "last.demo"
extern const char* const LONGEST_DEMO;  // "longest.demo"

// How long a war's demo goes on after the war's end: the first seconds of
// the end screen, with the battle under it, and no more.
const double AFTERMATH_SECONDS = 5.0;

// A war that reached its end screen, on its way into the record of wars:
// its line, and what the writer thread found in the records as it added
// the line at the war's end. Shared by the session and the writes that
// keep it; what the writes find is read on the writer thread, or on the
// main thread once they are done.
struct KeptWar {
  WarRecord war;
  std::string recordsPath;  // wars.tsv
  bool recordsRead = false;   // a war is a record only against records read
  bool added = false;         // its line is in them, naming no demo until its demo is written
  double longestBefore = 0;   // the longest war among them
  bool longest = false;       // longer than all of them: its demo becomes longest.demo
  std::vector<std::string> warnings;  // what adding it found (lines kept unread, a damaged file kept aside)
  std::string problem;        // why it could not be added
};

// Makes the session record every war into `demosFolder`/last.demo, from
// the start-up's war on (the start-up opens the first recording); each
// war's line goes into the record of wars at `recordsPath`.
void recordEveryWar(Session& session, const std::string& demosFolder, const std::string& recordsPath);

// Once a frame, after its ticks. At the end of a war: its line is added to
// the records, naming no demo yet, and what was read there gives the end
// screen's line about the player's longest war ("A new record!", "Your
// longest war: 52 seconds", or that the records could not be read, and then
// the war is no record), shown once the write is done. AFTERMATH_SECONDS
// after it: the war's demo is finished (finishWarDemo). Does nothing for a
// demo played back, or while the player's files are off.
void keepWar(Session& session, const PlayerFolders& folders, WriterThread& writes);

// Ends the recording of the war so far (the aftermath under the end screen
// included): it becomes last.demo, and longest.demo too when the war was
// longer than every war in the records read. Then the war's line names the
// demo it was kept as (it stays "-" when it could not be kept), and the
// earlier wars whose demo's name it took say "replaced". A failure is
// logged and said on the end screen; the earlier demos stay as they were.
void finishWarDemo(Session& session, WriterThread& writes);

// The end of a run recorded whole (--record): waits for the writes given,
// then finishes the demo at once (false, with the writer's error, when it
// could not be kept), and the lines of the wars that ended in it name it.
bool finishRunDemo(Session& session, WriterThread& writes);

// Enter on the end screen: the war's demo is finished, and the new war
// from `seed` starts with a demo of its own, which begins with that new war
// so that it plays back from a game's start.
void startNextWar(Session& session, View& view, int seed, WriterThread& writes);
