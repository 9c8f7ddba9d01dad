// Records the war that ships with the game as a demo: seed 7, the eight
// seconds of intro and two minutes of battle, with the player's hand at work
// (a tank selected and sent across the map, a second one added with A held,
// both ordered to attack an enemy, a pause, the camera panned and raised).
// It runs the game's own ticks headless, so the demo plays back in step in
// the real game.
//
// With --low the same war is watched closely: right after the intro the
// wheel lowers the camera to an oblique view (zoom 0.3, the far side of the
// battlefield on the horizon), where it stays, panned with the keys, until
// it is raised again ten seconds before the end. Those are the views that
// cost a frame the most, so the time demo of this one measures them.
//
//   (cd build/run && ../Tools/DemoMaker/DemoMaker Data/Demos/war.demo)
//   (cd build/run && ../Tools/DemoMaker/DemoMaker --low Data/Demos/low.demo)
#include <Tesk/Random.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "Battle/Battle.h"
#include "Session/Camera.h"
#include "Session/Session.h"
#include "Session/Version.h"
#include "World/Terrain.h"

using namespace Tesk;

namespace {

const int SEED = 7;
const int BATTLE_SECONDS = 120;

// The game as it runs without a window: its session, camera and keys.
Session session;
View view;
Input input;

int64_t atBattleSecond(double seconds) { return INTRO_TICKS + (int64_t)(seconds * TICKS_PER_SECOND); }

// The first live tank of the side that has not deserted, or null.
Tank* liveTank(int side, int skip = 0) {
  const TankSystem& tanks = session.battle->tankSystem;
  for (size_t i = 0; i < tanks.tanks.size(); ++i) {
    Tank* t = tanks.tanks[i];
    if (t->side != side || t->deserted || t->health <= 0 || tanks.explosions[i] != nullptr) continue;
    if (skip-- == 0) return t;
  }
  return nullptr;
}

// The player's ray from the eye of the camera as it stands to a point.
void actAt(PlayerAction::Kind kind, vec3 point) {
  poseCamera(view);
  applyAction(session, view, PlayerAction{kind, view.eye, normalize(point - view.eye)});
}
void act(PlayerAction::Kind kind) { applyAction(session, view, PlayerAction{kind, vec3(), vec3()}); }

}  // namespace

int main(int argc, char** argv) {
  const bool low = argc == 3 && std::string(argv[1]) == "--low";
  if (argc != 2 && !low) {
    std::fprintf(stderr, "usage: DemoMaker [--low] FILE (run in the game's run folder)\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  session.demo.mode = DemoSession::Record;
  session.demo.path = path;
  // Of the oldest format the game plays, whose actions are all it takes:
  // playing the shipped demos proves that such demos still play in step.
  if (!session.demo.writer.open(path, gameVersion(), SEED, OLDEST_DEMO_FORMAT_VERSION)) {
    std::fprintf(stderr, "DemoMaker: %s\n", session.demo.writer.error.c_str());
    return 1;
  }
  // Seeded before the terrain's stones, as the game's start-up seeds.
  Random::init(SEED);
  newBattle(session, loadGround(TERRAIN_SIZE, STONE_COUNT));
  view.zoom = view.previousZoom = introZoom(0);

  // What the player does, by the tick before which it happens.
  std::map<int64_t, std::function<void()>> script;
  script[atBattleSecond(12)] = [] {
    if (Tank* t = liveTank(0)) actAt(PlayerAction::Hover, t->position);
  };
  script[atBattleSecond(14)] = [] {
    if (Tank* t = liveTank(0)) actAt(PlayerAction::Select, t->position);
  };
  script[atBattleSecond(16)] = [] { actAt(PlayerAction::Command, vec3(-20, 4, 60)); };
  script[atBattleSecond(30)] = [] {
    act(PlayerAction::ControlOn);
    if (Tank* t = liveTank(0, 1)) actAt(PlayerAction::Select, t->position);
    act(PlayerAction::ControlOff);
  };
  script[atBattleSecond(34)] = [] {
    if (Tank* t = liveTank(1)) actAt(PlayerAction::Command, t->position);
  };
  script[atBattleSecond(50)] = [] { act(PlayerAction::Pause); };
  script[atBattleSecond(52)] = [] { act(PlayerAction::Pause); };
  script[atBattleSecond(60)] = [] { input.rightKey = true; };
  script[atBattleSecond(61)] = [] { input.rightKey = false; };
  script[atBattleSecond(64)] = [] { input.upKey = true; };
  script[atBattleSecond(65)] = [] { input.upKey = false; };
  script[atBattleSecond(70)] = [] { scrollCamera(view, -1); };
  script[atBattleSecond(72)] = [] { scrollCamera(view, -1); };
  script[atBattleSecond(90)] = [] {
    act(PlayerAction::ControlOn);
    for (int k = 0; k < 3; ++k)
      if (Tank* t = liveTank(1, k)) actAt(PlayerAction::Select, t->position);
    act(PlayerAction::ControlOff);
  };
  script[atBattleSecond(92)] = [] {
    if (Tank* t = liveTank(0)) actAt(PlayerAction::Command, t->position);
  };
  script[atBattleSecond(100)] = [] { scrollCamera(view, 1); };
  if (low) {
    // Fourteen notches of the wheel up take the camera from the intro's
    // height down to zoom 0.3; the script's own notches later move it by
    // one each. Ten seconds before the end it rises to where it was.
    script[atBattleSecond(1)] = [] {
      for (int k = 0; k < 14; ++k) scrollCamera(view, -1);
    };
    script[atBattleSecond(40)] = [] { input.leftKey = true; };
    script[atBattleSecond(42)] = [] { input.leftKey = false; };
    script[atBattleSecond(80)] = [] { input.downKey = true; };
    script[atBattleSecond(81)] = [] { input.downKey = false; };
    script[atBattleSecond(110)] = [] {
      for (int k = 0; k < 14; ++k) scrollCamera(view, 1);
    };
  }

  const int64_t last = atBattleSecond(BATTLE_SECONDS) + 2;  // two ticks for the pause's
  while (session.ticks < last) {
    auto step = script.find(session.ticks + 1);
    if (step != script.end()) step->second();
    tick(session, view, input);
  }
  const uint64_t digest = gameDigest(session);
  if (!session.demo.writer.finish(session.ticks, digest)) {
    std::fprintf(stderr, "DemoMaker: could not write %s whole: %s\n", path, session.demo.writer.error.c_str());
    return 1;
  }
  std::printf("%s: %lld ticks, %d destroyed, %d deserted, final digest %016llx\n", path, (long long)session.ticks,
              session.battle->tankSystem.destroyed, session.battle->tankSystem.deserted, (unsigned long long)digest);
  return 0;
}
