#pragma once

#include <string>

struct PlayerFolders;
struct Session;
struct View;

// The player's wars kept: every war the player fights is recorded as it is
// played into last.demo in the demos folder (the longest one is also kept
// as longest.demo), and every war that reaches its end screen is added to
// the record of wars (wars.tsv in the player's data folder). A demo played
// back keeps nothing.

extern const char* const LAST_DEMO;     // "last.demo"
extern const char* const LONGEST_DEMO;  // "longest.demo"

// Makes the session record every war into `demosFolder`/last.demo, from
// the start-up's war on (the start-up opens the first recording).
void recordEveryWar(Session& session, const std::string& demosFolder);

// After the tick the war ended on: its line in the record of wars, and the
// end screen's line about the player's longest war. A failure is logged
// and said on the end screen; the game plays on. Does nothing for a demo
// played back, or once the war is kept.
void keepWar(Session& session, const PlayerFolders& folders);

// Ends the recording of the war so far (the aftermath under the end screen
// included): it becomes last.demo, and longest.demo too when the war was
// the longest yet. A failure is logged; the earlier demos stay as they were.
void finishWarDemo(Session& session);

// Enter on the end screen: the war's demo is finished, and the new war
// from `seed` starts with a demo of its own, which begins with that new war
// so that it plays back from a game's start.
void startNextWar(Session& session, View& view, int seed);
