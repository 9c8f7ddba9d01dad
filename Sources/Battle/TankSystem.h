#pragma once

#include <vector>

#include <Tesk/Math.h>

#include "Battle/BattleEvents.h"
#include "Battle/Tank.h"

class Explosion;
class PhysicsWorld;
class Projectiles;
struct HeightField;

// The most tanks on the field at once.
const int MAX_TANKS = 20;

// Every tank of the battle: spawns a pair (one per side) on the opposite map
// edges every spawnInterval seconds while 18 or fewer exist, advances the
// live ones, turns tanks without health into explosions and removes them once
// the explosion has burnt out, counts the destroyed and the deserters, and
// holds the player's selection and hover. Plain rules: the battle's drawing
// reads the tanks and explosions.
class TankSystem {
 public:
  int destroyed = 0;  // tanks destroyed so far
  int deserted = 0;   // tanks that deserted and have not been destroyed since
  bool controlMode = false;
  std::vector<Tank*> selection;  // in click order; may list a tank twice
  Tank* hovered = nullptr;
  PhysicsWorld* world;
  float spawnInterval;
  float spawnTimer;
  Tesk::vec3 spawnA, spawnB;  // side 0 spawns between these
  Tesk::vec3 spawnC, spawnD;  // side 1 spawns between these
  std::vector<Tank*> tanks;          // live and exploding, in spawn order; owned
  std::vector<Explosion*> explosions;  // parallel to tanks; null while a tank lives; owned
  // Removed tanks and burnt-out explosions, kept for the next ones: a war
  // makes and destroys tanks all along, and its ticks allocate nothing once
  // the field has been full. Owned.
  std::vector<Tank*> spareTanks;
  std::vector<Explosion*> spareExplosions;
  Projectiles* projectiles;
  HeightField* heightField;
  // Where the explosions, the orders and (through the tanks it spawns) the
  // tanks' collisions are reported, or nowhere when null.
  BattleEvents* events = nullptr;

  TankSystem(PhysicsWorld* world, Tesk::vec3 spawnA, Tesk::vec3 spawnB, Tesk::vec3 spawnC, Tesk::vec3 spawnD,
             float spawnInterval, Projectiles* projectiles, HeightField* heightField);
  // Deletes the tanks and explosions it still holds, unregistering them.
  ~TankSystem();
  TankSystem(const TankSystem&) = delete;
  TankSystem& operator=(const TankSystem&) = delete;

  // Spawning, the live tanks' steps, the dying steps and the explosions.
  void update(float dt);
  // Every tank's pose as the pose "one tick ago" for drawing in between.
  void rememberPoses();

  // The player's hand.
  void setControlMode(bool on);
  // The first tank in list order whose sphere the ray meets, or null.
  Tank* pick(Tesk::vec3 origin, Tesk::vec3 direction);
  void hover(Tesk::vec3 origin, Tesk::vec3 direction);
  void select(Tesk::vec3 origin, Tesk::vec3 direction);
  void command(Tesk::vec3 origin, Tesk::vec3 direction);

  // Adds one tank of the side at a random point between p and q, registered
  // with the world; update spawns pairs through it.
  Tank* spawn(int side, Tesk::vec3 p, Tesk::vec3 q);
  // The step of a tank without health at index i: starts its explosion, or
  // once that has burnt out removes the tank from the world, the pool, the
  // other tanks' targets and the player's hand, and deletes both. Returns
  // whether the tank is gone (its entries are then null, still listed).
  bool dyingStep(int i);
};

