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

// A box the player drew on the screen, as the battle sees it: the eye and the
// directions from it through the box's four corners, in order around the
// box. Screen-free, so that a demo's box selects the same tanks in a window
// of any size.
struct ScreenBox {
  Tesk::vec3 origin;
  Tesk::vec3 corners[4];
};
// Whether the point lies in front of the eye and inside the four planes
// through the eye and two neighbouring corners' directions, whichever way
// round they go. A box of no area (two corners alike) holds nothing.
bool insideBox(const ScreenBox& box, Tesk::vec3 point);

// The player's groups: 1 to 9, as the number keys name them (0 is unused).
const int GROUP_COUNT = 10;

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
  // The selections kept with Ctrl and a number, each tank once, in the
  // selection's order; a removed tank leaves them.
  std::vector<Tank*> groups[GROUP_COUNT];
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
  // A box dragged with the left button: every live tank that has not
  // deserted with its centre in the box, in list order, becomes the
  // selection (an empty box empties it); with the control mode on they are
  // added instead, each tank not selected yet once.
  void selectInBox(const ScreenBox& box);
  // A double click: when the ray picks a tank that a click could select,
  // every live tank of its side that has not deserted and stands in view
  // (the window's box), it among them, is selected as a box selects.
  void selectSide(Tesk::vec3 origin, Tesk::vec3 direction, const ScreenBox& view);
  // Ctrl and a number: the selection is kept as that group (an empty one
  // empties the group).
  void keepGroup(int group);
  // A number: the group's tanks that have not deserted become the selection
  // (added to it with the control mode on, as a box adds); a group that is
  // empty, or whose tanks all deserted, changes nothing.
  void recallGroup(int group);

  // Adds one tank of the side at a random point between p and q, registered
  // with the world; update spawns pairs through it.
  Tank* spawn(int side, Tesk::vec3 p, Tesk::vec3 q);
  // The step of a tank without health at index i: starts its explosion, or
  // once that has burnt out removes the tank from the world, the pool, the
  // other tanks' targets and the player's hand, and deletes both. Returns
  // whether the tank is gone (its entries are then null, still listed).
  bool dyingStep(int i);

 private:
  // Makes the tanks the selection, or adds those not selected yet.
  void takeSelection(const Tank* const* chosen, int count);
};

