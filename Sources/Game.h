#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Battle/BattleEvents.h"

#include "Demo.h"
#include "GameState.h"

// The frame callback: feeds the frame's duration to the clock, which takes
// the ticks that are due (camera, then battle after the intro, each with the
// battle's sounds and log lines), and draws, blended between the last two
// ticks.
void frame();

// Feeds `seconds` of the monotonic clock (at most MAX_CATCH_UP; a negative
// time counts as none) and takes every tick that has come due.
void advanceClock(double seconds);
// The most time one frame may feed the clock: after a longer stall the rest
// is dropped rather than stepped at once.
const double MAX_CATCH_UP = 0.25;
// How far the clock stands between the last tick and the next, from 0 to 1:
// the blend a frame draws with.
float tickBlend();
// One tick: the camera (unless the intro runs), the intro or, after it and
// unless paused, the battle, then the battle's events reported; with a demo,
// its actions and camera are taken before and after.
void tick();

// Turns the battle's events into what the player hears and the log says, in
// their order: the shots and explosions play at the pitches the battle drew,
// at volume 0.3, when the sound output runs; the shells' ends, the orders
// and the tanks' collisions are logged as per-event lines (see EventLog.h).
// Empties the list.
void reportBattleEvents(BattleEvents& events);

// The end screen comes when the battle's war is over (more than four tanks
// deserted, see warOver), with the war's length at the tick it ended; its
// toll is the destroyed count from then on until it is no longer 0. Called
// after every battle tick.
void checkWarOver();

// Advances the battle by dt seconds: the projectile pool, the physics world
// and the tank system, in that order. Tests and benchmarks call it with a
// fixed dt.
void stepBattle(float dt);
// Draws one frame at the given elapsed time with the camera as it stands,
// everything blended between the last two ticks by `blend`: the scene, the
// overlay, then presents it.
void drawFrame(double elapsed, float blend = 1.0f);
// The game's time as the overlay shows it: the intro's seconds, then 8 plus
// the battle's seconds; a pause stops it.
double gameSeconds();

// The level's part of the start-up, from the data files in the working
// folder: the stones (64, in *stones), the depth test and the texture wrap the
// scene is drawn with, the generator seeded with `seed`, then the terrain and
// its stones (the height field in *heightField), battlefield 300 units wide.
void createLevel(Tesk::VertexStructure** structures, int texUnit, int seed, MeshObject** stones,
                 HeightField** heightField);

// Enter on the end screen: a new battle from the seed, the intro skipped,
// the end screen and its figures gone; the terrain stays.
void startNewWar(int seed);
// Home: the camera back over the centre of the battlefield, at its height.
void centreCamera();

// P: pauses the battle, or resumes it. During a pause nothing is simulated
// or spawned; the camera moves.
void togglePause();
// The unit direction from the eye of the last frame through the last pointer position.
Tesk::vec3 pointerDirection();

// What the player did, applied to the battle and to the demo being recorded:
// the live input handlers and a demo's playback both go through it.
void applyAction(const PlayerAction& action);

// The input handlers the start-up registers.
void keyDown(int key, int character);
void keyUp(int key, int character);
void mouseMove(int window, int x, int y, int dx, int dy);
void mousePress(int window, int button, int x, int y);
void mouseRelease(int window, int button, int x, int y);
void mouseScroll(int window, int delta);

// Reads a seed given as text (the BRASTEL_SEED environment variable): true
// with *seed set when the whole text is a decimal integer in int's range.
bool parseSeed(const char* text, int* seed);
// A seed from the clock: its hundredths of a second modulo 2147483647.
int clockSeed(double now);
// The run's seed: BRASTEL_SEED when set, else the clock's hundredths of a
// second modulo 2147483647. A BRASTEL_SEED that is not an integer ends the
// program with a message and exit status 1.
int chooseSeed(double now);

// Loads the four fonts into the game state and makes the text renderer for
// the 1024 x 768 screen with the size-44 font selected.
void loadText();

// Opens the window, loads everything and registers the callbacks, in the
// game's fixed order; the main loop has not started yet. The same as
// startUpIntro and then startUpBattle.
void startUp();
// The start-up up to what the intro's first frame shows: the window, the
// sound, the shaders, the level with its stones, the battle, the text and
// the music.
void startUpIntro();
// The rest, which drawing the battle needs after the intro: the meshes of
// the tanks and shells and the battle's renderer. Does nothing once they
// exist; the game calls it after presenting its first frame.
void startUpBattle();
// Makes a new battle on the given ground (deleting the one there was), for
// the game and for anything that runs a battle without a window.
Battle* newBattle(HeightField* ground);
// Starts the game: the start-up, then the main loop.
// Returns the process exit status once the loop ends.
int runGame();

// Demos: what the game records or plays back.
struct DemoSession {
  enum Mode { None, Record, Play, TimeDemo } mode = None;
  std::string path;
  DemoWriter writer;
  Demo demo;
  bool finished = false;
  int exitStatus = 0;
  double startedAt = 0;  // the monotonic time of the time demo's first frame
  int64_t frames = 0;
};
extern DemoSession demoSession;
// How often a demo stores the battle's digest: once a second.
const int DIGEST_INTERVAL_TICKS = 60;
// The digest of the game's state that a demo checks: the battle's and the clock's.
uint64_t gameDigest();
// The game's version, as "X.Y.Z".
const char* gameVersion();
