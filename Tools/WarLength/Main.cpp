// How long a war lasts: for each seed, the game time at which more than four
// deserters are first on the field together (the moment the game is over) and
// how many tanks had been destroyed by then. The war runs headless through
// the session's own tick, as the game takes it after the intro (the camera,
// then the projectile pool, the physics world and the tank system, then the
// end of the war looked for) in ticks of 1/60 s, on the game's terrain,
// seeded before the terrain as the game's start-up does. It needs no
// display and no sound device:
//
//   (cd build/run && ../Tools/WarLength/WarLength [first seed [seed count]])
//
// Every seed runs in a process of its own so that it starts from a freshly
// seeded generator.
#include <Tesk/Log.h>
#include <Tesk/Random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Session/Camera.h"
#include "Session/Session.h"
#include "World/Terrain.h"

using namespace Tesk;

namespace {

const double GIVE_UP_SECONDS = 4 * 3600;  // four hours of war

// Runs one seeded war and prints one line about it.
int runWar(int seed) {
  // The battle's per-event lines would only slow it down.
  setLogLevel(Warning);
  Random::init(seed);
  // Declared first, so that it outlives the battle standing on it.
  std::unique_ptr<HeightField> ground(loadGround(TERRAIN_SIZE, STONE_COUNT));
  Session session;
  View view;
  const Input input;  // nobody at the keys: the camera stays where it is
  newBattle(session, ground.get());
  // Straight into the war, as the game is once its intro is over.
  skipIntro(session, view);
  const TankSystem* tanks = &session.battle->tankSystem;

  float farthest = 0;  // of a live tank from the centre line, in x or z
  while (!session.gameOver && session.battle->ticks * (double)TICK_SECONDS < GIVE_UP_SECONDS) {
    tick(session, view, input);
    for (size_t i = 0; i < tanks->tanks.size(); ++i) {
      const Tank* t = tanks->tanks[i];
      if (tanks->explosions[i] != nullptr) continue;
      farthest = std::max(farthest, std::max(std::abs(t->position.x), std::abs(t->position.z)));
    }
  }
  if (session.gameOver) {
    std::printf("%6d  %9.1f  %9d  %8.1f\n", seed, session.warDuration, tanks->destroyed, farthest);
    return 0;
  }
  std::printf("%6d  %9s  %9d  %8.1f   (no game over in %.0f h; %d deserters)\n", seed, "-", tanks->destroyed,
              farthest, GIVE_UP_SECONDS / 3600, tanks->deserted);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) return runWar(std::atoi(argv[2]));
  const int first = argc > 1 ? std::atoi(argv[1]) : 1;
  const int count = argc > 2 ? std::atoi(argv[2]) : 10;
  std::printf("  seed  game over  destroyed  farthest\n");
  std::printf("             (s)                 (|x|,|z|)\n");
  std::fflush(stdout);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
  for (int seed = first; seed < first + count; ++seed) {
    // The child's own log lines are dropped; only its result line is kept.
    const std::string command =
        std::string("'") + self + "' --seed " + std::to_string(seed) + " 2>/dev/null | grep -E '^ *-?[0-9]+  '";
    if (std::system(command.c_str()) != 0) std::printf("%6d  failed\n", seed);
    std::fflush(stdout);
  }
  return 0;
}
