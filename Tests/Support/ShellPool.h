#pragma once

#include <gtest/gtest.h>

#include <Tesk/Math.h>
#include <Tesk/Random.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleEvents.h"
#include "Battle/Projectiles.h"
#include "Battle/Tank.h"
#include "Engine/PhysicsWorld.h"
#include "Support/Processes.h"

// A pool of shells in a physics world of its own, with tanks made by the
// test, in the game's run folder. Needs no window.
class ProjectilePool : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startDirectory = cwd;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    Tesk::Random::init(4711);
  }

  void TearDown() override {
    delete pool;  // takes its bodies out of the world
    pool = nullptr;
  }

  void makePool(int capacity) {
    pool = new Projectiles(capacity, 20.0f, &world);
    pool->events = &events;
  }

  // A tank at p, reporting to the pool's events; registered with the world
  // unless told otherwise.
  Tank* addTank(int side, Tesk::vec3 p, bool registered = true) {
    tanks.emplace_back(new Tank(side));
    Tank* tank = tanks.back().get();
    tank->events = &events;
    tank->position = tank->collider.center = p;
    if (registered) world.AddDynamicObject(tank);
    return tank;
  }

  // One battle tick as the game steps it: the pool, then the world.
  void step() {
    pool->update(DT);
    world.Update(DT);
  }

  // The shooter's own bookkeeping, as the tank behaviour does it.
  int fire(Tesk::vec3 from, Tank* target, Tank* shooter) {
    const int slot = pool->fire(from, target, 1.0f, 1, shooter);
    if (shooter != nullptr) shooter->projectileId = slot;
    return slot;
  }

  bool live(int slot) const { return pool->bodies[slot]->active; }

  // The events reported since the list was last emptied, one line each
  // ("ShotFired", "Hit", "ShellExpired", "Collision with 1" naming the
  // partner's kind); empties the list.
  std::string reportedEvents() {
    std::string text;
    for (const BattleEvent& e : events) {
      switch (e.kind) {
        case BattleEvent::ShotFired: text += "ShotFired\n"; break;
        case BattleEvent::Hit: text += "Hit\n"; break;
        case BattleEvent::ShellExpired: text += "ShellExpired\n"; break;
        case BattleEvent::Collision: text += "Collision with " + std::to_string(e.other) + "\n"; break;
        default: text += "other\n"; break;
      }
    }
    events.clear();
    return text;
  }

  static constexpr float DT = 1.0f / 60;
  std::string startDirectory;
  PhysicsWorld world;
  BattleEvents events;  // the pool's and the tanks'
  std::vector<std::unique_ptr<Tank>> tanks;
  // Made once per test, as the game makes it once per run.
  Projectiles* pool = nullptr;
};
