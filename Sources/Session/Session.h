#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleEvents.h"
#include "Session/Camera.h"
#include "Session/DemoSession.h"

struct Battle;
struct HeightField;
struct KeptWar;

// Plays one of the battle's shots or explosions (the event's kind and pitch).
typedef void (*BattleSoundPlayer)(const BattleEvent& event, void* user);

// One run of wars as the player lives it: the clock and its ticks, the
// battle, the end screen's figures and the demo. No drawing: the headless
// tools and the tests run it alone. Its end deletes the battle.
struct Session {
  // Clock: everything advances in ticks of TICK_SECONDS, fed by the frames'
  // durations on a monotonic clock.
  int64_t clockNanoseconds = 0;  // time fed to the clock so far
  int64_t ticks = 0;             // ticks taken: the intro's, the pauses' and the battle's
  int introTicks = 0;            // ticks of the intro taken; INTRO_TICKS once it is over
  double lastFrameTime = -1;     // the monotonic time of the previous frame; -1 before the first
  bool paused = false;
  // F1: the help shows and holds the war paused; hidden again, the war is
  // paused or not as it was before (P meanwhile changes that).
  bool helpShown = false;
  bool pausedBeforeHelp = false;

  // The battle's rules and state (owned).
  Battle* battle = nullptr;

  // The end screen: set once more than four tanks have deserted, never
  // cleared; the war's duration is taken at that tick, the toll once it is
  // not 0.
  bool gameOver = false;
  double warDuration = 0;
  int killed = 0;
  // Why it ended, said under the end screen's lines ("Five deserters at
  // once: 3 blue, 2 red"), taken at the tick it ended.
  std::string endLine;

  // The war being fought, for the record of wars: its seed, the seed the
  // level was built from at start-up, whether the player gave any order,
  // and whether its line has been added (`warKept`, with the end screen's
  // line about the player's longest war in `recordLine`).
  int32_t warSeed = 0;
  int32_t levelSeed = 0;
  bool warOrders = false;
  bool warKept = false;
  std::string recordLine;
  // The war on the end screen as it goes into the record (what the player's
  // files say of it comes back to this war only), and the wars whose lines
  // wait for the demo they are in to be written.
  std::shared_ptr<KeptWar> keptWar;
  std::vector<std::shared_ptr<KeptWar>> warsAwaitingDemo;

  // The stones a new war placed (STONE_COUNT instance records), drawn from
  // its seed as the start-up draws the level's, and how many wars have
  // placed them: the drawing takes the records when the count moves. Until
  // the first new war the start-up's stones stand, and this is empty.
  std::vector<float> stones;
  int stonesPlaced = 0;

  DemoSession demo;

  // Who hears the battle's shots and explosions: the game plays them with
  // the sounds it loaded (`battleSoundUser`); headless runs leave it unset.
  BattleSoundPlayer playBattleSound = nullptr;
  void* battleSoundUser = nullptr;
  // Who is shown where the player's orders go (each OrderAttack and
  // OrderMove, as it is given): the game marks them on screen.
  void (*showOrder)(const BattleEvent& event, void* user) = nullptr;
  void* showOrderUser = nullptr;
  // Who is told of each desertion (a Deserted event) as the tick that made
  // it is reported: the game says it on screen.
  void (*announce)(const BattleEvent& event, void* user) = nullptr;
  void* announceUser = nullptr;

  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

// Feeds `seconds` of the monotonic clock (at most MAX_CATCH_UP; a negative
// time counts as none) and takes every tick that has come due.
void advanceClock(Session& session, View& view, const Input& input, double seconds);
// The most time one frame may feed the clock: after a longer stall the rest
// is dropped rather than stepped at once.
const double MAX_CATCH_UP = 0.25;
// How far the clock stands between the last tick and the next, from 0 to 1:
// the blend a frame draws with.
float tickBlend(const Session& session);
// One tick: the camera (unless the intro runs), the intro or, after it and
// unless paused, the battle, then the battle's events reported; with a demo,
// its actions and camera are taken before and after.
void tick(Session& session, View& view, const Input& input);

// Turns the battle's events into what the log says and the player hears, in
// their order: the shells' ends, the orders and the tanks' collisions are
// logged as per-event lines at Info level (which --quiet leaves out); the
// shots and explosions are handed to `play` (when set) with `user`. Empties
// the list.
void reportBattleEvents(BattleEvents& events, BattleSoundPlayer play = nullptr, void* user = nullptr);

// The end screen comes when the battle's war is over (more than four tanks
// deserted, see warOver), with the war's length at the tick it ended; its
// toll is the destroyed count from then on until it is no longer 0. Called
// after every battle tick.
void checkWarOver(Session& session);

// Advances the battle by dt seconds: the projectile pool, the physics world
// and the tank system, in that order. Tests and benchmarks call it with a
// fixed dt.
void stepBattle(Session& session, float dt);
// The game's time as the overlay shows it: the intro's seconds, then 8 plus
// the battle's seconds; a pause stops it.
double gameSeconds(const Session& session);

// Makes a new battle on the given ground (deleting the one there was), for
// the game and for anything that runs a battle without a window.
Battle* newBattle(Session& session, HeightField* ground);
// Enter on the end screen: a new battlefield from the seed, as the start-up
// makes one with it: the stones placed on the same ground, then a new battle,
// the intro skipped, the end screen and its figures gone.
void startNewWar(Session& session, View& view, int seed);
// A left click during the intro ends it: the camera looks straight down and
// the battle begins with the next tick.
void skipIntro(Session& session, View& view);
// P: pauses the battle, or resumes it. During a pause nothing is simulated
// or spawned; the camera moves. While the help shows, the war stays paused
// and P changes what it returns to.
void togglePause(Session& session);
// F1: shows the help and pauses the war, or hides it and puts the pause
// back as it was before.
void toggleHelp(Session& session);

// What the notices and the log say of a desertion: "A blue tank deserted: 3
// of 5"; past the war's end, "A blue tank deserted: 6 on the field".
std::string desertionLine(int side, int deserters);
// The same into room of its own, for a tick that allocates nothing.
const int DESERTION_LINE_SIZE = 64;
void writeDesertionLine(char out[DESERTION_LINE_SIZE], int side, int deserters);
// What the end screen says ended the war, from the deserters of each side on
// the field then: "Five deserters at once: 3 blue, 2 red".
std::string warEndLine(int blueDeserters, int redDeserters);

// What the player did, applied to the battle and to the demo being recorded:
// the live input handlers and a demo's playback both go through it.
void applyAction(Session& session, View& view, const PlayerAction& action);

// The digest of the game's state that a demo checks: the battle's and the clock's.
uint64_t gameDigest(const Session& session);
// The digest a recording finished now ends with: the one after its last
// tick (the game's now when it has none yet).
uint64_t recordedDigest(const Session& session);
