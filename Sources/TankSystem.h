#pragma once

#include <vector>

#include <Tesk/Math.h>

#include "Tank.h"

class Explosion;
class MeshObject;
class ParticleRenderer;
class PhysicsWorld;
class Projectiles;
struct HeightField;
namespace Tesk {
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// Every tank of the battle: spawns a pair (one per side) on the opposite map
// edges every spawnInterval seconds while 18 or fewer exist, advances the
// live ones, turns tanks without health into explosions and removes them once
// the explosion has burnt out, counts the destroyed and the deserters, holds
// the player's selection and hover, and draws the army.
class TankSystem {
 public:
  int destroyed = 0;  // tanks destroyed so far
  int deserted = 0;   // tanks that deserted and have not been destroyed since
  bool controlMode = false;
  std::vector<Tank*> selection;  // in click order; may list a tank twice
  Tank* hovered = nullptr;
  ParticleRenderer* particleRenderer;
  PhysicsWorld* world;
  float spawnInterval;
  float spawnTimer;
  Tesk::vec3 spawnA, spawnB;  // side 0 spawns between these
  Tesk::vec3 spawnC, spawnD;  // side 1 spawns between these
  MeshObject* bottomMesh;
  MeshObject* topMesh;
  MeshObject* flagMesh;
  Tesk::Texture* particleTexture;  // owned, for explosions
  std::vector<Tank*> tanks;          // live and exploding, in spawn order; owned
  std::vector<Explosion*> explosions;  // parallel to tanks; null while a tank lives; owned
  Projectiles* projectiles;
  HeightField* heightField;
  Tesk::VertexBuffer* barVertices;
  Tesk::VertexBuffer* barInstances;
  Tesk::IndexBuffer* barIndices;
  Tesk::Texture* whiteTexture;

  static const int MAX_TANKS = 20;

  // Needs the GL context current.
  TankSystem(PhysicsWorld* world, ParticleRenderer* particleRenderer, MeshObject* bottomMesh, MeshObject* topMesh,
             MeshObject* flagMesh, Tesk::vec3 spawnA, Tesk::vec3 spawnB, Tesk::vec3 spawnC, Tesk::vec3 spawnD,
             float spawnInterval, Projectiles* projectiles, Tesk::VertexStructure** structures,
             HeightField* heightField);
  // Deletes the tanks and explosions it still holds, unregistering them.
  ~TankSystem();
  TankSystem(const TankSystem&) = delete;
  TankSystem& operator=(const TankSystem&) = delete;

  // Spawning, the live tanks' steps, the dying steps and the explosions.
  void update(float dt);
  // Hulls, turrets and flags leaned onto the ground, then the status bars.
  void render(int texUnit, const Tesk::mat4& view);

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
  // Writes the instance records of the live tanks (hull, turret and flag
  // records into the three arrays, one per tank) and of their status bars,
  // for the camera of the view matrix; returns the tank and bar counts.
  void writeInstances(float* hulls, float* turrets, float* flags, float* bars, const Tesk::mat4& view,
                      int& tankCount, int& barCount) const;
};

// The rotation that leans a hull onto ground of normal n, about the level
// axis perpendicular to both; the identity on level ground.
Tesk::mat4 groundTilt(Tesk::vec3 n);
// A tank's tint: white once deserted, else the selection's, else the hover
// mark's, else its side's (blue for side 0, red for side 1).
Tesk::vec4 tankColour(const Tank& tank, const Tank* hovered);
