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
};
