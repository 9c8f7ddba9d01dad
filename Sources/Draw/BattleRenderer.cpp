#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Battle/Battle.h"
#include "Battle/Explosion.h"
#include "Battle/HeightField.h"
#include "Battle/Projectiles.h"
#include "Battle/TankSystem.h"
#include "Draw/BattleRenderer.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/ScreenSize.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const float PI = 3.1415927f;
const float TWO_PI = 6.2831855f;

// Where the bars float over the tank's centre.
const vec3 HEALTH_BAR_OFFSET(0, 6, 1);
const vec3 EXPERIENCE_BAR_OFFSET(0, 5, 0);

mat4 translation(vec3 v) { return mat4::translation(v.x, v.y, v.z); }

// The status bar quad: half width 2, half height 0.5, facing -z.
const float BAR_HALF_WIDTH = 2.0f;
const float BAR_HALF_HEIGHT = 0.5f;
const int BARS_PER_TANK = 4;

// Where the turret and the flag stand above the tank's centre.
const float TURRET_RISE = 1.0f;
const float FLAG_RISE = 3.0f;

// The near-desertion mark: a flat ring on the ground around the tank, a
// yellow band on a wider dark one so that it reads on light sand and dark
// shade alike; a tank one hit from deserting has a second, wider ring.
const int RING_SEGMENTS = 48;
const float RING_INNER = 0.78f;  // of the outer radius, in the unit ring
const float MARK_RADIUS = 7.5f, SECOND_MARK_RADIUS = 10.0f;
const float MARK_SHADE_SCALE = 1.08f;  // the dark band reaches this far beyond the yellow one
const float MARK_LIFT = 0.4f;          // above the ground under the tank's centre
const vec4 MARK_COLOUR(1.0f, 0.86f, 0.08f, 1.0f);
const vec4 MARK_SHADE(0.08f, 0.05f, 0.0f, 0.55f);

// A bar of the given fill centred at c, facing the camera of rotation R: its
// white background at instance b, its fill at b + 1.
void writeBar(float* bars, int b, vec3 c, float fill, const mat4& R, vec4 colour) {
  const mat4 background = translation(c) * R;
  writeInstance(bars, b, background, normalMatrix(background), vec4(1, 1, 1, 1));
  const mat4 filled = translation(c) * mat4::scale(fill, 1, 1) * R;
  writeInstance(bars, b + 1, filled, normalMatrix(filled), colour);
}

}  // namespace

mat4 groundTilt(vec3 n) {
  // Turn the hull's up axis onto the ground normal, about the horizontal
  // axis perpendicular to both.
  const vec3 a(-n.z, 0, n.x);
  if (a.length() == 0) return mat4::identity();
  const float up = std::max(-1.0f, std::min(1.0f, n.y));
  return mat4::rotationAxis(Tesk::normalize(a), -Tesk::acos(up));
}

vec4 tankColour(const Tank& tank, const Tank* hovered) {
  const bool side0 = tank.side == 0;
  if (tank.deserted) return vec4(1, 1, 1, 1);
  if (tank.selected) return side0 ? vec4(0.75f, 0.25f, 1, 1) : vec4(1, 0.25f, 0.75f, 1);
  if (&tank == hovered) return side0 ? vec4(0, 0, 0.25f, 1) : vec4(0.25f, 0, 0, 1);
  return side0 ? vec4(0, 0, 0.75f, 1) : vec4(0.75f, 0, 0, 1);
}

vec3 drawnPosition(const Tank& tank, float blend) {
  return tank.previousPosition + (tank.position - tank.previousPosition) * blend;
}

float blendAngle(float previous, float current, float blend) {
  float change = current - previous;
  if (Tesk::abs(change) > PI) change -= TWO_PI * std::round(change / TWO_PI);
  return previous + change * blend;
}

void writeTankRecords(const TankSystem& system, float blend, float* hulls, float* turrets, float* flags, float* bars,
                      const mat4& view, int& tankCount, int& barCount) {
  const std::vector<Tank*>& tanks = system.tanks;
  // The camera's rotation: bars turned by it face the camera.
  mat4 R = Tesk::inverse(view);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);

  int k = 0, b = 0;
  for (size_t i = 0; i < tanks.size(); ++i) {
    const Tank* tank = tanks[i];
    // An exploding tank is drawn as its explosion.
    if (tank == nullptr || system.explosions[i] != nullptr) continue;
    assert(k < MAX_TANKS);

    const vec3 p = drawnPosition(*tank, blend);
    const float heading = blendAngle(tank->previousHeading, tank->heading, blend);
    const float turretAngle = blendAngle(tank->previousTurretAngle, tank->turretAngle, blend);
    // Leaned onto the ground first, then turned by the heading: the lean
    // follows the slope exactly only for heading 0 (the terrain is gentle).
    const mat4 H = translation(p) * mat4::rotationY(heading) * groundTilt(system.heightField->normalAt(p.x, p.z));
    const vec4 colour = tankColour(*tank, system.hovered);
    // The tanks' normal matrices have the view on the right of the model
    // matrix, unlike the rest of the scene's: their shading turns with the
    // camera.
    writeInstance(hulls, k, H, normalMatrix(H * view), colour);
    const mat4 turret = mat4::translation(0, TURRET_RISE, 0) * H * mat4::rotationY(turretAngle);
    writeInstance(turrets, k, turret, normalMatrix(turret * view), colour);
    const mat4 flag = mat4::translation(0, FLAG_RISE, 0) * H * mat4::rotationY(PI / 4);
    writeInstance(flags, k, flag, normalMatrix(flag * view), colour);
    ++k;

    writeBar(bars, b, p + HEALTH_BAR_OFFSET, tank->healthFraction(), R, colour);
    b += 2;
    // A deserter has no experience left to gain: no experience bar.
    if (!tank->deserted) {
      writeBar(bars, b, p + EXPERIENCE_BAR_OFFSET, tank->experienceFraction(), R, colour);
      b += 2;
    }
  }
  tankCount = k;
  barCount = b;
}

int writeDesertionMarks(const TankSystem& system, float blend, float* records) {
  int m = 0;
  for (size_t i = 0; i < system.tanks.size(); ++i) {
    const Tank* tank = system.tanks[i];
    if (tank == nullptr || system.explosions[i] != nullptr || !tank->nearDesertion()) continue;
    const vec3 p = drawnPosition(*tank, blend);
    const vec3 at(p.x, system.heightField->heightAt(p.x, p.z) + MARK_LIFT, p.z);
    const int rings = tank->hits >= DESERTION_HITS - 1 ? 2 : 1;
    for (int r = 0; r < rings; ++r) {
      const float radius = r == 0 ? MARK_RADIUS : SECOND_MARK_RADIUS;
      const mat4 shade = translation(at) * mat4::scale(radius * MARK_SHADE_SCALE, 1, radius * MARK_SHADE_SCALE);
      writeInstance(records, m++, shade, normalMatrix(shade), MARK_SHADE);
      const mat4 ring = translation(at) * mat4::scale(radius, 1, radius);
      writeInstance(records, m++, ring, normalMatrix(ring), MARK_COLOUR);
    }
  }
  return m;
}

BattleRenderer::BattleRenderer(Tesk::VertexStructure** structures, MeshObject* bottomMesh, MeshObject* topMesh,
                               MeshObject* flagMesh, MeshObject* shellMesh, Tesk::Texture* particleTexture)
    : bottomMesh(bottomMesh),
      topMesh(topMesh),
      flagMesh(flagMesh),
      shellMesh(shellMesh),
      particles(structures, particleTexture) {
  const GameMesh* parts[3] = {&TANK_BOTTOM_MESH, &TANK_TOP_MESH, &FLAG_MESH};
  const MeshObject* fine[3] = {bottomMesh, topMesh, flagMesh};
  // At the fine meshes' own scale, which a test may have chosen otherwise.
  for (int part = 0; part < 3; ++part)
    farMeshes[part] = new MeshObject(parts[part]->farMesh, nullptr, structures, MAX_TANKS, fine[part]->scale);
  tankRadius = std::max(bottomMesh->radius, std::max(TURRET_RISE + topMesh->radius, FLAG_RISE + flagMesh->radius));
  whiteTexture = new Tesk::Texture("Data/Textures/white.png", true);

  barVertices = new Tesk::VertexBuffer(4, *structures[0], 0);
  setQuad(barVertices->lock(), BAR_HALF_WIDTH, BAR_HALF_HEIGHT);
  barVertices->unlock();

  barInstances = new Tesk::VertexBuffer(MAX_TANKS * BARS_PER_TANK, *structures[1], 1);
  barInstances->lock();
  barInstances->unlock();

  // The unit ring, flat in the ground's plane, facing up.
  markVertices = new Tesk::VertexBuffer(2 * (RING_SEGMENTS + 1), *structures[0], 0);
  float* ring = markVertices->lock();
  for (int k = 0; k <= RING_SEGMENTS; ++k) {
    const float a = TWO_PI * k / RING_SEGMENTS;
    const float c = std::cos(a), sn = std::sin(a);
    const float corners[2][3] = {{c, 0, sn}, {c * RING_INNER, 0, sn * RING_INNER}};
    for (int side = 0; side < 2; ++side) {
      float* v = ring + (2 * k + side) * 8;
      v[0] = corners[side][0], v[1] = corners[side][1], v[2] = corners[side][2];
      v[3] = 0.5f, v[4] = 0.5f;
      v[5] = 0, v[6] = 1, v[7] = 0;
    }
  }
  markVertices->unlock();
  markInstances = new Tesk::VertexBuffer(MAX_TANKS * MARKS_PER_TANK, *structures[1], 1);
  markInstances->lock();
  markInstances->unlock();
  markIndices = new Tesk::IndexBuffer(RING_SEGMENTS * 6);
  int* ringIndices = markIndices->lock();
  for (int k = 0; k < RING_SEGMENTS; ++k) {
    const int a = 2 * k;
    const int quad[6] = {a, a + 1, a + 3, a, a + 3, a + 2};
    std::copy(quad, quad + 6, ringIndices + 6 * k);
  }
  markIndices->unlock();

  barIndices = new Tesk::IndexBuffer(6);
  int* i = barIndices->lock();
  const int quad[6] = {0, 1, 2, 0, 2, 3};
  std::copy(quad, quad + 6, i);
  barIndices->unlock();

  shellBuffers[0] = shellMesh->vertexBuffers[0];
  shellBuffers[1] = new Tesk::VertexBuffer(MAX_PROJECTILES, *structures[1], 1);
  // Zeros until the first frame writes real records.
  float* records = shellBuffers[1]->lock();
  std::fill(records, records + MAX_PROJECTILES * INSTANCE_FLOATS, 0.0f);
  shellBuffers[1]->unlock();
  // Room for a system per shell slot (more than the tanks' explosions ever
  // are), so that no frame grows the list.
  drawnSystems.reserve(MAX_PROJECTILES);
}

BattleRenderer::~BattleRenderer() {
  for (MeshObject* mesh : farMeshes) delete mesh;
  delete barVertices;
  delete barInstances;
  delete barIndices;
  delete markVertices;
  delete markInstances;
  delete markIndices;
  delete whiteTexture;
  delete shellBuffers[1];  // element 0 is the mesh's
}

void BattleRenderer::render(const Battle& battle, float blend, int texUnit, const mat4& view) {
  // The far ground is thinned: its triangles can span a valley a tank
  // stands in and lie a unit or two above it. The tanks are drawn a little
  // nearer in depth than they are, so that the ground does not hide them.
  Tesk::Graphics::setDepthBias(TANK_DEPTH_BIAS);
  renderTanks(battle.tankSystem, blend, texUnit, view);
  Tesk::Graphics::setDepthBias(0);
  renderShells(battle.projectiles, blend, texUnit, view);
  renderExplosions(battle.tankSystem, texUnit, view);
}

void BattleRenderer::setCamera(const mat4& projection, int viewportHeight) {
  this->projection = projection;
  this->viewportHeight = viewportHeight;
}

void BattleRenderer::renderDesertionMarks(const TankSystem& tanks, float blend, int texUnit) {
  marksDrawn = writeDesertionMarks(tanks, blend, markInstances->lock());
  markInstances->unlock(std::max(marksDrawn, 1));
  if (marksDrawn == 0 || !parts.marks) return;
  // On the ground whatever its bumps, under the tanks drawn after them.
  setSceneDepthTest(depthTestedLocation, false);
  Tesk::Graphics::setTexture(texUnit, whiteTexture);
  Tesk::VertexBuffer* buffers[2] = {markVertices, markInstances};
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*markIndices);
  Tesk::Graphics::drawIndexedVerticesInstanced(marksDrawn);
  setSceneDepthTest(depthTestedLocation, true);
}

void BattleRenderer::renderTanks(const TankSystem& tanks, float blend, int texUnit, const mat4& view) {
  renderDesertionMarks(tanks, blend, texUnit);
  MeshObject* fine[3] = {bottomMesh, topMesh, flagMesh};
  float* records[3];
  for (int part = 0; part < 3; ++part) records[part] = fine[part]->vertexBuffers[1]->lock();
  int tankCount = 0, barCount = 0;
  writeTankRecords(tanks, blend, records[0], records[1], records[2], barInstances->lock(), view, tankCount, barCount);
  barInstances->unlock();

  // Each tank's three records stay among the fine meshes' (moved down over
  // those left out) or go to the far meshes', by the tank's size on screen.
  float* farRecords[3];
  for (int part = 0; part < 3; ++part) farRecords[part] = farMeshes[part]->vertexBuffers[1]->lock();
  int nearCount = 0, farCount = 0;
  for (int k = 0; k < tankCount; ++k) {
    const float* M = records[0] + (size_t)k * INSTANCE_FLOATS;
    const Detail detail =
        detailOf(projection, view, viewportHeight, vec3(M[12], M[13], M[14]), tankRadius, farTankPixels);
    if (detail == OutOfView) continue;
    const bool far = detail == Far;
    for (int part = 0; part < 3; ++part) {
      const float* from = records[part] + (size_t)k * INSTANCE_FLOATS;
      float* to = far ? farRecords[part] + (size_t)farCount * INSTANCE_FLOATS
                      : records[part] + (size_t)nearCount * INSTANCE_FLOATS;
      if (to != from) std::copy(from, from + INSTANCE_FLOATS, to);
    }
    ++(far ? farCount : nearCount);
  }
  // Only the drawn records are uploaded (an upload takes at least one).
  for (int part = 0; part < 3; ++part) {
    fine[part]->vertexBuffers[1]->unlock(std::max(nearCount, 1));
    farMeshes[part]->vertexBuffers[1]->unlock(std::max(farCount, 1));
  }
  nearTanksDrawn = nearCount;
  farTanksDrawn = farCount;

  if (parts.tanks) {
    // The hull and the turret are closed, their outer faces wound clockwise:
    // a face turned away from the camera always lies behind the mesh's near
    // side, and leaving those out halves what the renderer rasterizes of the
    // tanks. The flag is a thin sheet, seen from both sides.
    Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullFrontFaces);
    if (nearCount > 0) {
      bottomMesh->render(texUnit, nearCount);
      topMesh->render(texUnit, nearCount);
    }
    if (farCount > 0) {
      farMeshes[0]->renderWith(bottomMesh->texture, texUnit, farCount);
      farMeshes[1]->renderWith(topMesh->texture, texUnit, farCount);
    }
    Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullNone);
    if (nearCount > 0) flagMesh->render(texUnit, nearCount);
    if (farCount > 0) farMeshes[2]->renderWith(flagMesh->texture, texUnit, farCount);
  }
  if (!parts.bars) return;

  // The bars are drawn over everything, also over terrain hiding the tank.
  setSceneDepthTest(depthTestedLocation, false);
  Tesk::Graphics::setTexture(texUnit, whiteTexture);
  Tesk::VertexBuffer* buffers[2] = {barVertices, barInstances};
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*barIndices);
  Tesk::Graphics::drawIndexedVerticesInstanced(barCount);
  setSceneDepthTest(depthTestedLocation, true);
}

int writeShellRecords(const Projectiles& projectiles, float blend, float* records) {
  int written = 0;
  for (int i = 0; i < projectiles.capacity; ++i) {
    PhysicsObject* body = projectiles.bodies[i];
    if (!body->active) continue;
    mat4 M = body->GetMatrix();
    const vec3 previous = projectiles.previousPositions[i];
    const vec3 p = previous + (body->position - previous) * blend;
    M.set(0, 3, p.x);
    M.set(1, 3, p.y);
    M.set(2, 3, p.z);
    writeInstance(records, written, M, normalMatrix(M), vec4(1, 1, 1, 1));
    ++written;
  }
  return written;
}

void BattleRenderer::renderShells(const Projectiles& projectiles, float blend, int texUnit, const mat4& view) {
  const int live = writeShellRecords(projectiles, blend, shellBuffers[1]->lock());
  // Only the live shells' records: the pool's other slots are not drawn.
  shellBuffers[1]->unlock(live);

  Tesk::Graphics::setTexture(texUnit, shellMesh->texture);
  Tesk::Graphics::setVertexBuffers(shellBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*shellMesh->indexBuffer);
  if (parts.shells) {
    // Closed and wound as the hulls are: only the near side is drawn.
    Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullFrontFaces);
    Tesk::Graphics::drawIndexedVerticesInstanced(live);
    Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullNone);
  }
  if (!parts.trails) return;

  // The smoke of every shell in flight, in slot order.
  drawnSystems.clear();
  for (int i = 0; i < projectiles.capacity; ++i) {
    if (projectiles.bodies[i]->active) drawnSystems.push_back(projectiles.trails[i]);
  }
  particles.render(drawnSystems.data(), (int)drawnSystems.size(), texUnit, view);
}

void BattleRenderer::renderExplosions(const TankSystem& tanks, int texUnit, const mat4& view) {
  if (!parts.explosions) return;
  drawnSystems.clear();
  for (const Explosion* explosion : tanks.explosions) {
    if (explosion != nullptr) drawnSystems.push_back(explosion);
  }
  particles.render(drawnSystems.data(), (int)drawnSystems.size(), texUnit, view);
}
