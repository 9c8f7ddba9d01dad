// How long a war lasts: for each seed, the game time at which more than four
// deserters are first on the field together (the moment the game is over) and
// how many tanks had been destroyed by then. The battle runs headless as the
// game steps it after the intro (projectile pool, physics world, tank system)
// with a fixed step of 1/60 s, on the game's terrain, seeded before the
// terrain as the game's start-up does.
//
//   source scripts/services.sh && start_services
//   (cd build/run && ../Tools/WarLength/WarLength [first seed [seed count]])
//
// Every seed runs in a process of its own so that it starts from a freshly
// seeded generator. Needs an X display for the GL buffers the battle owns.
#include <Tesk/Display.h>
#include <Tesk/Random.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexStructure.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Engine/PhysicsWorld.h"
#include "HeightField.h"
#include "Level.h"
#include "MeshObject.h"
#include "ParticleRenderer.h"
#include "Projectiles.h"
#include "TankSystem.h"

using namespace Tesk;

namespace {

const float DT = 1 / 60.0f;
const double GIVE_UP_SECONDS = 4 * 3600;  // four hours of war

// Runs one seeded war and prints one line about it.
int runWar(int seed) {
  initDisplays();
  WindowOptions options;
  options.title = "WarLength";
  options.width = 64;
  options.height = 64;
  System::createWindow(options);

  VertexStructure mesh, instance;
  mesh.add("pos", Float3);
  mesh.add("tex", Float2);
  mesh.add("nor", Float3);
  instance.add("M", Float4x4);
  instance.add("N", Float4x4);
  instance.add("tint", Float4);
  VertexStructure* structures[2] = {&mesh, &instance};

  MeshObject stones("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, 64, 1.0f);
  MeshObject shell("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", structures, 1, 1.0f);
  MeshObject top("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", structures, 20, 8.0f);
  MeshObject bottom("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", structures, 20, 10.0f);
  MeshObject flag("Data/Meshes/flag.obj", "Data/Textures/flag.png", structures, 20, 2.0f);
  Texture particleTexture("Data/Textures/particle.png", true);
  ParticleRenderer particles(structures);
  PhysicsWorld world;
  Projectiles* pool = new Projectiles(1000, 20.0f, &particleTexture, &shell, structures, &world);

  Random::init(seed);
  HeightField* heightField = nullptr;
  initLevel(structures, &stones, 64, &heightField, 300.0f);
  TankSystem* tanks = new TankSystem(&world, &particles, &bottom, &top, &flag, vec3(-100, 6, -100),
                                     vec3(-100, 6, 100), vec3(100, 6, -100), vec3(100, 6, 100), 3.0f, pool,
                                     structures, heightField);

  float farthest = 0;  // of a live tank from the centre line, in x or z
  for (long step = 1; step * (double)DT <= GIVE_UP_SECONDS; ++step) {
    pool->update(DT);
    world.Update(DT);
    tanks->update(DT);
    for (size_t i = 0; i < tanks->tanks.size(); ++i) {
      const Tank* t = tanks->tanks[i];
      if (tanks->explosions[i] != nullptr) continue;
      farthest = std::max(farthest, std::max(std::abs(t->position.x), std::abs(t->position.z)));
    }
    if (tanks->deserted > 4) {
      std::printf("%6d  %9.1f  %9d  %8.1f\n", seed, step * (double)DT, tanks->destroyed, farthest);
      return 0;
    }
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
