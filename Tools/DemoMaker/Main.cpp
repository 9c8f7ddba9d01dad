// Records the war that ships with the game as a demo: seed 7, the eight
// seconds of intro and two minutes of battle, with the player's hand at work
// (a tank selected and sent across the map, a second one added with A held,
// both ordered to attack an enemy, a pause, the camera panned and raised).
// It runs the game's own ticks headless, so the demo plays back in step in
// the real game.
//
//   (cd build/run && ../Tools/DemoMaker/DemoMaker Data/Demos/war.demo)
#include <Tesk/Random.h>

#include <cstdio>
#include <functional>
#include <map>

#include "Battle/Battle.h"
#include "Camera.h"
#include "Level.h"
#include "Options.h"
#include "Session.h"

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
  if (argc != 2) {
    std::fprintf(stderr, "usage: DemoMaker FILE (run in the game's run folder)\n");
    return 2;
  }
  session.demo.mode = DemoSession::Record;
  session.demo.path = argv[1];
  if (!session.demo.writer.open(argv[1], gameVersion(), SEED)) {
    std::perror(argv[1]);
    return 1;
  }
  // Seeded before the terrain's stones, as the game's start-up seeds.
  Random::init(SEED);
  newBattle(session, loadGround(300.0f, 64));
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

  const int64_t last = atBattleSecond(BATTLE_SECONDS) + 2;  // two ticks for the pause's
  while (session.ticks < last) {
    auto step = script.find(session.ticks + 1);
    if (step != script.end()) step->second();
    tick(session, view, input);
  }
  const uint64_t digest = gameDigest(session);
  if (!session.demo.writer.finish(session.ticks, digest)) {
    std::fprintf(stderr, "DemoMaker: could not write %s whole\n", argv[1]);
    return 1;
  }
  std::printf("%s: %lld ticks, %d destroyed, %d deserted, final digest %016llx\n", argv[1], (long long)session.ticks,
              session.battle->tankSystem.destroyed, session.battle->tankSystem.deserted, (unsigned long long)digest);
  return 0;
}
