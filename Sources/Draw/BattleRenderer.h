#pragma once

#include <vector>

#include <Tesk/Math.h>

#include "Draw/ParticleRenderer.h"

class MeshObject;
class Projectiles;
class TankSystem;
struct Battle;
struct Tank;
namespace Tesk {
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// Draws a battle: every live tank as three instanced meshes (hull, turret,
// flag) leaned onto the ground, with its two status bars; the shells with
// one instanced draw, then their smoke; then the explosions. It reads the
// battle's state and owns every GL object of the drawing. The poses are
// blended between the battle's last two ticks: blend 0 draws the previous
// tick's, 1 the current tick's.
struct BattleRenderer {
  MeshObject* bottomMesh;  // hulls; not owned
  MeshObject* topMesh;     // turrets; not owned
  MeshObject* flagMesh;    // not owned
  MeshObject* shellMesh;   // not owned
  // The tanks a few dozen pixels long on screen, or less, are drawn with
  // coarser meshes of about half the triangles ("tank_bottom_far.obj",
  // "tank_top_far.obj", "flag_far.obj", owned, drawn with the fine meshes'
  // textures): a tank whose sphere covers fewer than farTankPixels pixels
  // across. 0 draws every tank with the fine meshes. A tank wholly outside
  // the view is left out (its bars are drawn still). Until the first
  // setCamera every tank is drawn in full.
  MeshObject* farMeshes[3];  // hulls, turrets, flags
  float farTankPixels = FAR_TANK_PIXELS;
  // How far towards the viewer the tanks are drawn in depth, in units of the
  // depth buffer: a unit or two of the ground at the distance from above.
  static constexpr float TANK_DEPTH_BIAS = 400.0f;
  static constexpr float FAR_TANK_PIXELS = 48.0f;
  // The scene program's switch of the test against a kept ground's depth
  // (SceneProgram::depthTestedLocation), turned off with the depth test for
  // what is drawn over everything; -1 when drawn with another program.
  int depthTestedLocation = -1;
  // The radius about a tank's centre that holds its hull, turret and flag.
  float tankRadius;
  Tesk::mat4 projection = Tesk::mat4::identity();
  int viewportHeight = 0;
  int nearTanksDrawn = 0, farTanksDrawn = 0;  // by the last renderTanks
  Tesk::VertexBuffer* barVertices;   // the status bar quad
  Tesk::VertexBuffer* barInstances;  // its instance records, four per tank at most
  Tesk::IndexBuffer* barIndices;
  Tesk::Texture* whiteTexture;
  // The near-desertion marks: a unit ring, and up to MARKS_PER_TANK
  // records a tank (two rings, each a dark band under a yellow one).
  static const int MARKS_PER_TANK = 4;
  Tesk::VertexBuffer* markVertices;
  Tesk::VertexBuffer* markInstances;
  Tesk::IndexBuffer* markIndices;
  int marksDrawn = 0;  // by the last renderTanks
  // Element 0: the shell mesh's vertices (shared); element 1: one instance
  // record per shell slot.
  Tesk::VertexBuffer* shellBuffers[2];
  ParticleRenderer particles;
  // The particle systems of one draw (the trails of the shells in flight,
  // or the explosions), gathered again every frame into room made once.
  std::vector<const ParticleSystem*> drawnSystems;
  // What render draws: everything, unless a benchmark leaves a part out to
  // weigh it.
  struct Parts {
    bool tanks = true, bars = true, shells = true, trails = true, explosions = true, marks = true;
  } parts;

  // structures: the game's two vertex layouts. Needs the GL context current.
  BattleRenderer(Tesk::VertexStructure** structures, MeshObject* bottomMesh, MeshObject* topMesh,
                 MeshObject* flagMesh, MeshObject* shellMesh, Tesk::Texture* particleTexture);
  ~BattleRenderer();
  BattleRenderer(const BattleRenderer&) = delete;
  BattleRenderer& operator=(const BattleRenderer&) = delete;

  // The projection and the viewport's height of the frames that follow, by
  // which the tanks' meshes are chosen.
  void setCamera(const Tesk::mat4& projection, int viewportHeight);
  // Tanks and bars, shells and trails, explosions, in that order.
  void render(const Battle& battle, float blend, int texUnit, const Tesk::mat4& view);
  // The rings on the ground around the tanks near desertion, then hulls,
  // turrets and flags leaned onto the ground (the hulls' and turrets'
  // faces turned away from the camera left out), each tank in view with the
  // meshes its size on screen asks for, then the status bars over
  // everything.
  void renderTanks(const TankSystem& tanks, float blend, int texUnit, const Tesk::mat4& view);
  // The rings around the tanks one or two hits from deserting, on the
  // ground over the terrain and under the tanks.
  void renderDesertionMarks(const TankSystem& tanks, float blend, int texUnit);
  // The live shells with one instanced draw (their far faces left out), then
  // their trails.
  void renderShells(const Projectiles& projectiles, float blend, int texUnit, const Tesk::mat4& view);
  // The explosions of the tanks that are blowing up.
  void renderExplosions(const TankSystem& tanks, int texUnit, const Tesk::mat4& view);
};

// The instance records of the live tanks (hull, turret and flag records into
// the three arrays, one per tank) and of their status bars, for the camera of
// the view matrix, at the given blend between the last two ticks. Sets the
// tank and bar counts.
void writeTankRecords(const TankSystem& tanks, float blend, float* hulls, float* turrets, float* flags, float* bars,
                      const Tesk::mat4& view, int& tankCount, int& barCount);
// The instance records of the near-desertion marks (Tank::nearDesertion) of
// the live tanks, at the given blend: on the ground around each, one ring
// for a tank two hits from deserting, two for one a hit away, each ring a
// dark band and a yellow one. Returns how many were written.
int writeDesertionMarks(const TankSystem& tanks, float blend, float* records);
// One instance record per live shell, in slot order, at the given blend;
// returns how many were written.
int writeShellRecords(const Projectiles& projectiles, float blend, float* records);

// A tank's pose between the last two ticks.
Tesk::vec3 drawnPosition(const Tank& tank, float blend);
// An angle between two ticks, the short way round: an angle that jumped by
// whole turns between the ticks is not drawn spinning.
float blendAngle(float previous, float current, float blend);

// The rotation that leans a hull onto ground of normal n, about the level
// axis perpendicular to both; the identity on level ground.
Tesk::mat4 groundTilt(Tesk::vec3 n);
// A tank's tint: white once deserted, else the selection's, else the hover
// mark's, else its side's (blue for side 0, red for side 1).
Tesk::vec4 tankColour(const Tank& tank, const Tank* hovered);
