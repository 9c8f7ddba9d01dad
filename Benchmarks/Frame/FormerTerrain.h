#pragma once
// The terrain drawn as the game drew it before it was drawn in tiles, kept
// here on purpose as a frozen reference for FrameBench to measure against:
// three whole grids (every grid line, every second, every fourth), one of
// them chosen per frame from the point of the terrain nearest to the camera,
// rows of cells wholly out of view left out (whole rows only), drawn opaque.
// With coarsest 0 and blending it is the terrain as it was first drawn: the
// full grid, blended like everything else.
//
// It draws from vertex and index buffers of its own, made from the level's
// uploaded vertices, and draws the level's stones after it as the game did.
#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/VertexBuffer.h>

#include <cmath>
#include <vector>

#include "InstanceData.h"
#include "Level.h"
#include "MeshObject.h"

namespace FormerTerrain {

const int GRID = Level::GRID;
const int DETAILS = 3;

struct State {
  Tesk::VertexBuffer* vertices[DETAILS] = {};
  Tesk::IndexBuffer* indices[DETAILS] = {};
  Tesk::VertexBuffer* record = nullptr;
  int detail = 0;
  float viewZMin = -1e30f, viewZMax = 1e30f;
  int triangles = 0;  // how many render drew last
};

inline State& state() {
  static State s;
  return s;
}

inline int detailLine(int detail, int k) {
  const int line = k << detail;
  return line < GRID - 1 ? line : GRID - 1;
}

inline int detailLines(int detail) { return (GRID - 2) / (1 << detail) + 2; }

inline float rowStart(int detail, int row) {
  return detailLine(detail, row) * (level.size / (GRID - 1)) - level.size / 2;
}

// Builds the three grids from the level's vertices; needs initLevel done.
inline void build(Tesk::VertexStructure** structures) {
  State& s = state();
  std::vector<float> full(Level::VERTICES * 8);
  const float* uploaded = level.vertexBuffers[0]->lock();
  std::copy(uploaded, uploaded + full.size(), full.begin());
  level.vertexBuffers[0]->unlock();
  for (int detail = 0; detail < DETAILS; ++detail) {
    const int lines = detailLines(detail);
    s.vertices[detail] = new Tesk::VertexBuffer(lines * lines, *structures[0], 0);
    float* v = s.vertices[detail]->lock();
    for (int b = 0; b < lines; ++b)
      for (int a = 0; a < lines; ++a) {
        const int i = detailLine(detail, a), j = detailLine(detail, b);
        float* to = v + (b * lines + a) * 8;
        std::copy(&full[(j * GRID + i) * 8], &full[(j * GRID + i) * 8] + 8, to);
        // The full grid alternated 0 and 1 with plain repetition; the coarse
        // grids counted grid lines with mirrored repetition.
        to[3] = detail == 0 ? (float)(i % 2) : (float)i;
        to[4] = detail == 0 ? (float)(j % 2) : (float)j;
      }
    s.vertices[detail]->unlock();
    s.indices[detail] = new Tesk::IndexBuffer((lines - 1) * (lines - 1) * 6);
    int* index = s.indices[detail]->lock();
    for (int j = 0; j < lines - 1; ++j)
      for (int i = 0; i < lines - 1; ++i) {
        const int v0 = j * lines + i;
        const int cell[6] = {v0, v0 + 1, v0 + lines, v0 + 1, v0 + lines, v0 + lines + 1};
        index = std::copy(cell, cell + 6, index);
      }
    s.indices[detail]->unlock();
  }
  s.record = new Tesk::VertexBuffer(1, *structures[1], 1);
}

inline int detailFor(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, int coarsest) {
  const Tesk::mat4 eyeToWorld = Tesk::inverse(view);
  const Tesk::vec3 eye(eyeToWorld.get(0, 3), eyeToWorld.get(1, 3), eyeToWorld.get(2, 3));
  const float half = level.size / 2;
  const Tesk::vec3 nearest(std::fmax(-half, std::fmin(half, eye.x)),
                           std::fmax(level.lowest, std::fmin(level.highest, eye.y)),
                           std::fmax(-half, std::fmin(half, eye.z)));
  float unitPixels = projection.get(1, 1) * viewportHeight * 0.5f;
  if (projection.get(3, 2) != 0) {
    const float distance = Tesk::length(eye - nearest);
    if (!(distance > 0)) return 0;
    unitPixels /= distance;
  }
  const float cellPixels = level.size / (GRID - 1) * std::fabs(unitPixels);
  if (!(cellPixels > 0)) return 0;
  int detail = 0;
  while (detail < coarsest && detail < DETAILS - 1 && cellPixels * (float)(2 << detail) <= COARSE_CELL_PIXELS) ++detail;
  return detail;
}

inline void setView(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, int coarsest) {
  State& s = state();
  s.detail = detailFor(projection, view, viewportHeight, coarsest);
  const Tesk::mat4 C = projection * view;
  float planes[6][4];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 4; ++c) {
      planes[2 * k][c] = C.get(3, c) + C.get(k, c);
      planes[2 * k + 1][c] = C.get(3, c) - C.get(k, c);
    }
  const float half = level.size / 2;
  s.viewZMin = 1e30f;
  s.viewZMax = -1e30f;
  for (int row = 0; row < GRID - 1; ++row) {
    const float z0 = rowStart(0, row), z1 = rowStart(0, row + 1);
    bool inside = true;
    for (int k = 0; k < 6 && inside; ++k) {
      const float* p = planes[k];
      const float x = p[0] > 0 ? half : -half;
      const float y = p[1] > 0 ? level.highest : level.lowest;
      const float z = p[2] > 0 ? z1 : z0;
      inside = p[0] * x + p[1] * y + p[2] * z + p[3] >= 0;
    }
    if (!inside) continue;
    if (z0 < s.viewZMin) s.viewZMin = z0;
    if (z1 > s.viewZMax) s.viewZMax = z1;
  }
}

inline void render(int unit, bool opaque) {
  State& s = state();
  const int detail = s.detail;
  Tesk::Graphics::setTexture(unit, level.sandTexture);
  const Tesk::TextureAddressing addressing = detail > 0 ? Tesk::MirroredRepeat : Tesk::Repeat;
  Tesk::Graphics::setTextureAddressing(unit, Tesk::U, addressing);
  Tesk::Graphics::setTextureAddressing(unit, Tesk::V, addressing);
  float* record = s.record->lock();
  writeInstance(record, 0, Tesk::mat4::identity(), Tesk::mat4::identity(), Tesk::vec4(1, 1, 1, 1));
  s.record->unlock();
  Tesk::VertexBuffer* buffers[2] = {s.vertices[detail], s.record};
  const int lines = detailLines(detail);
  int first = 0, last = lines - 2;
  while (first <= last && rowStart(detail, first + 1) < s.viewZMin) ++first;
  while (last >= first && rowStart(detail, last) > s.viewZMax) --last;
  const bool blending = opaque && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*s.indices[detail]);
  s.triangles = 0;
  if (first <= last) {
    const int rowIndices = (lines - 1) * 6;
    s.triangles = (last - first + 1) * rowIndices / 3;
    Tesk::Graphics::drawIndexedVerticesInstanced(1, first * rowIndices, (last - first + 1) * rowIndices);
  }
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
  level.stones->render(unit, level.stoneCount);
}

}  // namespace FormerTerrain
