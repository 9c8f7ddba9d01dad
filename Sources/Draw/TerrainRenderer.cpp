#include "Draw/TerrainRenderer.h"

#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cassert>

#include "Battle/HeightField.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/ScreenSize.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

// The scene's light, where the frame puts it for the scene's program; the far
// ground's program is lit from the same point.
const vec3 LIGHT_POSITION(100, 100, 100);

// The far ground's program, from "farground.vert" and "farground.frag" beside
// the scene's shaders, linked against the same two layouts.
void createFarProgram(Level& level, Tesk::VertexStructure** structures) {
  Tesk::FileReader vertexReader("farground.vert");
  Tesk::FileReader fragmentReader("farground.frag");
  const int vertexSize = vertexReader.size();
  level.farShaders[0] =
      new Tesk::Shader(vertexReader.readAll(), vertexSize, Tesk::VertexShader, vertexReader.name());
  const int fragmentSize = fragmentReader.size();
  level.farShaders[1] =
      new Tesk::Shader(fragmentReader.readAll(), fragmentSize, Tesk::FragmentShader, fragmentReader.name());
  vertexReader.close();
  fragmentReader.close();
  level.farProgram = new Tesk::Program();
  level.farProgram->setVertexShader(level.farShaders[0]);
  level.farProgram->setFragmentShader(level.farShaders[1]);
  linkOrEnd(*level.farProgram, structures, 2);
  level.farP = level.farProgram->getConstantLocation("P");
  level.farV = level.farProgram->getConstantLocation("V");
  level.farLightPos = level.farProgram->getConstantLocation("lightPos");
  level.farSandMean = level.farProgram->getConstantLocation("sandMean");
}

// How the stone of an instance record is drawn from the last setLevelView's
// camera: the sphere about its place that holds the stone's mesh decides.
Detail stoneDetail(const Level& level, const float* record) {
  mat4 M;
  std::copy(record, record + 16, M.data);
  const vec3 centre(M.get(0, 3), M.get(1, 3), M.get(2, 3));
  return detailOf(level.projection, level.view, level.viewportHeight, centre, modelRadius(M, level.stones->radius),
                  level.farStonePixels);
}

// Draws the stones in view, each with the mesh its size on screen asks for,
// with the stones' texture at `unit`.
void renderStones(Level& level, int unit) {
  if (level.stones == nullptr) return;
  float* nearRecords = level.nearStoneInstances->lock();
  float* farRecords = level.farStones->vertexBuffers[1]->lock();
  int nearCount = 0, farCount = 0;
  for (int k = 0; k < level.stoneCount; ++k) {
    const float* record = &level.stoneRecords[(size_t)k * INSTANCE_FLOATS];
    const Detail detail = stoneDetail(level, record);
    if (detail == OutOfView) continue;
    float* to = detail == Far ? farRecords + (size_t)farCount++ * INSTANCE_FLOATS
                                   : nearRecords + (size_t)nearCount++ * INSTANCE_FLOATS;
    std::copy(record, record + INSTANCE_FLOATS, to);
  }
  // Only the drawn records are uploaded (an upload takes at least one).
  level.nearStoneInstances->unlock(std::max(nearCount, 1));
  level.farStones->vertexBuffers[1]->unlock(std::max(farCount, 1));
  level.nearStonesDrawn = nearCount;
  level.farStonesDrawn = farCount;

  if (nearCount > 0) {
    Tesk::Graphics::setTexture(unit, level.stones->texture);
    Tesk::VertexBuffer* buffers[2] = {level.stones->vertexBuffers[0], level.nearStoneInstances};
    Tesk::Graphics::setVertexBuffers(buffers, 2);
    Tesk::Graphics::setIndexBuffer(*level.stones->indexBuffer);
    Tesk::Graphics::drawIndexedVerticesInstanced(nearCount);
  }
  if (farCount > 0) level.farStones->renderWith(level.stones->texture, unit, farCount);
}

}  // namespace

void initLevel(Level& level, Tesk::VertexStructure** structures, MeshObject* stones, int stoneCount, HeightField** heightField,
               float size) {
  // Both maps are read before anything is made on the GPU. The normal map
  // keeps a component of the normal in its alpha channel, so its colour
  // bytes must stay as stored.
  Ground* data = takeGround(size);
  // The sand's pixels are read once, for its mipmaps and its mean colour,
  // then drawn from the GL copy alone.
  level.sandTexture = new Tesk::Texture("Data/Textures/sand.png", true);
  level.sandTexture->buildMipmaps();
  level.sandMean = level.sandTexture->meanColour();
  level.sandTexture->dropPixels();
  createFarProgram(level, structures);
  level.relief = data->relief;

  *heightField = newHeightField(*data);
  level.heightField = *heightField;

  level.stones = stones;
  level.stoneCount = stoneCount;
  const int stoneCapacity = stones->vertexBuffers[1]->count();
  assert(stoneCount <= stoneCapacity);
  float* records = stones->vertexBuffers[1]->lock();
  placeStones(records, stoneCount, **heightField);
  level.stoneRecords.assign(records, records + (size_t)stoneCount * INSTANCE_FLOATS);
  stones->vertexBuffers[1]->unlock();
  level.farStones = makeFarMesh(STONE_MESH, structures, stoneCapacity);
  level.nearStoneInstances = new Tesk::VertexBuffer(stoneCapacity, *structures[1], 1);

  // The vertices are uploaded once and never changed: no CPU copy is kept.
  level.vertexBuffers[0] = new Tesk::VertexBuffer(Level::VERTICES, *structures[0], 0, Tesk::DropCpuCopy);
  std::copy(data->vertices.begin(), data->vertices.end(), level.vertexBuffers[0]->lock());
  level.vertexBuffers[0]->unlock();
  level.vertexBuffers[1] = new Tesk::VertexBuffer(1, *structures[1], 1);
  // The triangles change with the camera: the buffer keeps its CPU copy to
  // write them into at every renderLevel. Only as much of it as the
  // triangles in view need is ever written, so only that much takes memory.
  // The grid's vertices all have 16-bit numbers: its indices take half the
  // memory on the CPU and in GL.
  level.indexBuffer = new Tesk::IndexBuffer(Level::INDICES, Tesk::KeepCpuCopy, Tesk::Index16);
  level.indexCount = 0;
  // The maps and the grid's vertices were needed only to build: the ground's
  // heights and normals are kept in the height field.
  freeGround(data);
}

void showWarStones(Level& level, const std::vector<float>& records, int placement) {
  if (placement == level.stonesPlaced || level.stones == nullptr) return;
  Tesk::VertexBuffer& instances = *level.stones->vertexBuffers[1];
  const int count = std::min((int)(records.size() / INSTANCE_FLOATS), instances.count());
  std::copy(records.begin(), records.begin() + (size_t)count * INSTANCE_FLOATS, instances.lock());
  instances.unlock();
  level.stoneRecords.assign(records.begin(), records.begin() + (size_t)count * INSTANCE_FLOATS);
  level.stoneCount = count;
  level.stonesPlaced = placement;
}

void releaseLevel(Level& level) {
  delete level.sandTexture;
  delete level.vertexBuffers[0];
  delete level.vertexBuffers[1];
  delete level.indexBuffer;
  delete level.heightField;
  delete level.farProgram;
  delete level.farShaders[0];
  delete level.farShaders[1];
  delete level.farStones;
  delete level.nearStoneInstances;
  level = Level();
}

void renderLevel(Level& level, int unit) {
  Tesk::Graphics::setTexture(unit, level.sandTexture);
  // The texture coordinates count grid lines; mirrored, the sand spans one
  // cell as if they ran 0, 1, 0, 1.
  Tesk::Graphics::setTextureAddressing(unit, Tesk::U, Tesk::MirroredRepeat);
  Tesk::Graphics::setTextureAddressing(unit, Tesk::V, Tesk::MirroredRepeat);
  float* record = level.vertexBuffers[1]->lock();
  writeInstance(record, 0, mat4::identity(), mat4::identity(), Tesk::vec4(1, 1, 1, 1));
  level.vertexBuffers[1]->unlock();

  // The near tiles' triangles first, the far ones' after them.
  uint16_t* indices = level.indexBuffer->lockShort();
  level.nearIndexCount = terrainTriangles(level.tileStep, level.tileFar, false, indices);
  level.indexCount =
      level.nearIndexCount + terrainTriangles(level.tileStep, level.tileFar, true, indices + level.nearIndexCount);
  level.indexBuffer->unlock(level.indexCount);

  const bool blending = level.opaqueTerrain && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  Tesk::Graphics::setVertexBuffers(level.vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.indexBuffer);
  const Tesk::MipmapFilter sandFilter = !level.mipmappedSand    ? Tesk::NoMipFilter
                                        : level.sandBetweenLevels ? Tesk::LinearMipFilter
                                                                  : Tesk::PointMipFilter;
  Tesk::Graphics::setTextureMipmapFilter(unit, sandFilter);
  if (level.nearIndexCount > 0) Tesk::Graphics::drawIndexedVerticesInstanced(1, 0, level.nearIndexCount);
  // Back to sampling without mipmaps, as every other texture at the unit is.
  Tesk::Graphics::setTextureMipmapFilter(unit, Tesk::NoMipFilter);
  const int farCount = level.indexCount - level.nearIndexCount;
  Tesk::Program* scene = Tesk::Program::current();
  if (farCount > 0 && level.farProgram != nullptr) {
    level.farProgram->set();
    Tesk::Graphics::setMatrix(level.farP, level.projection);
    Tesk::Graphics::setMatrix(level.farV, level.view);
    Tesk::Graphics::setFloat3(level.farLightPos, LIGHT_POSITION.x, LIGHT_POSITION.y, LIGHT_POSITION.z);
    Tesk::Graphics::setFloat4(level.farSandMean, level.sandMean.x, level.sandMean.y, level.sandMean.z,
                              level.sandMean.w);
    Tesk::Graphics::drawIndexedVerticesInstanced(1, level.nearIndexCount, farCount);
    if (scene != nullptr) scene->set();
  }
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);

  renderStones(level, unit);
}

void setLevelView(Level& level, const mat4& projection, const mat4& view, int viewportHeight) {
  level.projection = projection;
  level.view = view;
  level.viewportHeight = viewportHeight;
  for (int tz = 0; tz < Level::TILES; ++tz)
    for (int tx = 0; tx < Level::TILES; ++tx) {
      const int t = tz * Level::TILES + tx;
      const bool inView = tileInView(level.relief, projection, view, tx, tz);
      const float cellPixels = tileCellPixels(level.relief, projection, view, viewportHeight, tx, tz);
      const bool far = cellPixels < level.farCellPixels;
      level.tileFar[t] = inView && far;
      if (!inView) {
        level.tileStep[t] = 0;
      } else if (far) {
        const float slant = level.farCellsBySlant ? tileSlant(level.relief, view, tx, tz) : 1.0f;
        level.tileStep[t] = tileStep(cellPixels * slant, level.farCoarseCellPixels, level.coarsestStep);
      } else {
        level.tileStep[t] = tileStep(cellPixels, level.coarseCellPixels, level.coarsestStep);
      }
    }
}
