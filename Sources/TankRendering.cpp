#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cassert>

#include "InstanceData.h"
#include "Level.h"
#include "MeshObject.h"
#include "TankSystem.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const float PI = 3.1415927f;
const int STRIDE = 36;  // floats per instance record: M, N, tint
const int N_OFFSET = 16;
const int TINT_OFFSET = 32;

// Where the bars float over the tank's centre.
const vec3 HEALTH_BAR_OFFSET(0, 6, 1);
const vec3 EXPERIENCE_BAR_OFFSET(0, 5, 0);

mat4 translation(vec3 v) { return mat4::translation(v.x, v.y, v.z); }

void writeRecord(float* records, int instance, const mat4& M, const mat4& N, vec4 tint) {
  setMat4(records, instance, 0, STRIDE, M);
  setMat4(records, instance, N_OFFSET, STRIDE, N);
  setVec4(records, instance, TINT_OFFSET, STRIDE, tint.x, tint.y, tint.z, tint.w);
}

// A bar of the given fill centred at c, facing the camera of rotation R: its
// white background at instance b, its fill at b + 1.
void writeBar(float* bars, int b, vec3 c, float fill, const mat4& R, vec4 colour) {
  const mat4 background = translation(c) * R;
  writeRecord(bars, b, background, normalMatrix(background), vec4(1, 1, 1, 1));
  const mat4 filled = translation(c) * mat4::scale(fill, 1, 1) * R;
  writeRecord(bars, b + 1, filled, normalMatrix(filled), colour);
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

void TankSystem::writeInstances(float* hulls, float* turrets, float* flags, float* bars, const mat4& view,
                                int& tankCount, int& barCount) const {
  // The camera's rotation: bars turned by it face the camera.
  mat4 R = Tesk::inverse(view);
  R.set(0, 3, 0);
  R.set(1, 3, 0);
  R.set(2, 3, 0);

  int k = 0, b = 0;
  for (size_t i = 0; i < tanks.size(); ++i) {
    const Tank* tank = tanks[i];
    // An exploding tank is drawn as its explosion.
    if (tank == nullptr || explosions[i] != nullptr) continue;
    assert(k < MAX_TANKS);

    const vec3 p = tank->position;
    // Leaned onto the ground first, then turned by the heading: the lean
    // follows the slope exactly only for heading 0 (the terrain is gentle).
    const mat4 H = translation(p) * mat4::rotationY(tank->heading) * groundTilt(normalAt(p.x, p.z));
    const vec4 colour = tankColour(*tank, hovered);
    // The tanks' normal matrices have the view on the right of the model
    // matrix, unlike the rest of the scene's: their shading turns with the
    // camera.
    writeRecord(hulls, k, H, normalMatrix(H * view), colour);
    const mat4 turret = mat4::translation(0, 1, 0) * H * mat4::rotationY(tank->turretAngle);
    writeRecord(turrets, k, turret, normalMatrix(turret * view), colour);
    const mat4 flag = mat4::translation(0, 3, 0) * H * mat4::rotationY(PI / 4);
    writeRecord(flags, k, flag, normalMatrix(flag * view), colour);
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

void TankSystem::render(int texUnit, const mat4& view) {
  int tankCount = 0, barCount = 0;
  writeInstances(bottomMesh->vertexBuffers[1]->lock(), topMesh->vertexBuffers[1]->lock(),
                 flagMesh->vertexBuffers[1]->lock(), barInstances->lock(), view, tankCount, barCount);
  bottomMesh->vertexBuffers[1]->unlock();
  topMesh->vertexBuffers[1]->unlock();
  flagMesh->vertexBuffers[1]->unlock();
  barInstances->unlock();

  bottomMesh->render(texUnit, tankCount);
  topMesh->render(texUnit, tankCount);
  flagMesh->render(texUnit, tankCount);

  // The bars are drawn over everything, also over terrain hiding the tank.
  Tesk::Graphics::setRenderState(Tesk::DepthTest, false);
  Tesk::Graphics::setTexture(texUnit, whiteTexture);
  Tesk::VertexBuffer* buffers[2] = {barVertices, barInstances};
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*barIndices);
  Tesk::Graphics::drawIndexedVerticesInstanced(barCount);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
}
