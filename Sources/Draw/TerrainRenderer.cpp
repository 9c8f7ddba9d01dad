#include "Draw/TerrainRenderer.h"

#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <string>
#include <cassert>
#include <cmath>

#include "Battle/HeightField.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/ScreenSize.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

// The source with a line of its own after its first, the #version line.
std::string withDefine(const std::string& source, const std::string& line) {
  const size_t end = source.find('\n');
  if (end == std::string::npos) return source + "\n" + line;
  return source.substr(0, end + 1) + line + source.substr(end + 1);
}

// The scene's light, where the frame puts it for the scene's program; the far
// ground's program is lit from the same point.
const vec3 LIGHT_POSITION(100, 100, 100);

// The far ground's programs, from "farground.vert" and "farground.frag"
// beside the scene's shaders, each built for its way (FAR_WAY, defined
// after the sources' #version line) and linked against the same two
// layouts. Each looks up only the constants its way has.
void createFarPrograms(Level& level, Tesk::VertexStructure** structures) {
  Tesk::FileReader vertexReader("farground.vert");
  Tesk::FileReader fragmentReader("farground.frag");
  const int vertexSize = vertexReader.size(), fragmentSize = fragmentReader.size();
  const std::string vertexSource(reinterpret_cast<const char*>(vertexReader.readAll()), (size_t)vertexSize);
  const std::string fragmentSource(reinterpret_cast<const char*>(fragmentReader.readAll()), (size_t)fragmentSize);
  const std::string vertexName = vertexReader.name(), fragmentName = fragmentReader.name();
  vertexReader.close();
  fragmentReader.close();
  for (int way = 0; way < Level::FAR_WAYS; ++way) {
    Level::FarProgram& far = level.farPrograms[way];
    const std::string define = "#define FAR_WAY " + std::to_string(way) + "\n";
    const std::string vertex = withDefine(vertexSource, define), fragment = withDefine(fragmentSource, define);
    far.shaders[0] =
        new Tesk::Shader(vertex.data(), (int)vertex.size(), Tesk::VertexShader, vertexName.c_str());
    far.shaders[1] =
        new Tesk::Shader(fragment.data(), (int)fragment.size(), Tesk::FragmentShader, fragmentName.c_str());
    far.program = new Tesk::Program();
    far.program->setVertexShader(far.shaders[0]);
    far.program->setFragmentShader(far.shaders[1]);
    linkOrEnd(*far.program, structures, 2);
    far.P = far.program->getConstantLocation("P");
    far.V = far.program->getConstantLocation("V");
    if (way == Level::Sky) {
      far.horizon = far.program->getConstantLocation("horizonColour");
      far.zenith = far.program->getConstantLocation("zenithColour");
      continue;
    }
    far.sandMean = far.program->getConstantLocation("sandMean");
    if (way == Level::VertexLight) {
      far.lightPos = far.program->getConstantLocation("lightPos");
    } else {
      far.lightScale = far.program->getConstantLocation("lightScale");
      far.light = far.program->getTextureUnit("light");
    }
  }
}

// The place of copy (a, b) of a ground `size` wide: mirrored across x when a
// is odd and across z when b is odd, moved by size × a and size × b.
mat4 copyPlace(int a, int b, float size) {
  mat4 place = mat4::identity();
  place.set(0, 0, a % 2 != 0 ? -1.0f : 1.0f);
  place.set(2, 2, b % 2 != 0 ? -1.0f : 1.0f);
  place.set(0, 3, size * (float)a);
  place.set(2, 3, size * (float)b);
  return place;
}

// The light's place as the ground seen through `place` has it: the place is
// its own inverse.
vec3 placedLight(const mat4& place) {
  const Tesk::vec4 l = place * Tesk::vec4(LIGHT_POSITION.x, LIGHT_POSITION.y, LIGHT_POSITION.z, 1);
  return vec3(l.x, l.y, l.z);
}

// Bakes the diffuse share of the light at every grid vertex of the ground
// (8 floats a vertex) as copy `place` stands, with shader.frag's formula:
// |n · l| for the unit normal n and the unit vector l to the light, 1 where
// the normal is zero. One byte a vertex, in a texture of its own.
Tesk::Texture* bakeLight(const std::vector<float>& vertices, const mat4& place) {
  const vec3 light = placedLight(place);
  Tesk::Texture* texture = new Tesk::Texture(Level::GRID, Level::GRID, Tesk::Image::Grey8, true);
  uint8_t* texels = texture->lock();
  for (int v = 0; v < Level::VERTICES; ++v) {
    const float* vertex = &vertices[(size_t)v * 8];
    const vec3 position(vertex[0], vertex[1], vertex[2]);
    // Mirrored beyond its edges, the ground's surface meets its mirror image
    // there: on the edge its normal leans neither way across it, so that the
    // light runs on from the battlefield into the desert beyond without a
    // seam.
    const int i = v % Level::GRID, j = v / Level::GRID;
    const vec3 normal(i == 0 || i == Level::GRID - 1 ? 0 : vertex[5], vertex[6],
                      j == 0 || j == Level::GRID - 1 ? 0 : vertex[7]);
    const float length = Tesk::length(normal);
    float diffuse = 1;
    if (length > 0) diffuse = std::fabs(Tesk::dot(normal * (1 / length), Tesk::normalize(light - position)));
    texels[v] = (uint8_t)std::lround(std::fmin(1.0f, diffuse) * 255);
  }
  texture->unlock();
  texture->dropPixels();
  return texture;
}

// The sky's four corners, in the view's own space (drawn with the identity
// for the view), as a band at the far plane from the lowest ground there
// up: the ground drawn after it covers what of the band it reaches, and
// the sky shows where the far plane has cut the ground off. tex.y runs from
// 0 at the horizon to 1 a third of a quarter turn above it. False, with
// nothing placed, when no row of the band is in view: the camera looks down
// so steeply that the ground reaches the top of the view before the far
// plane (from above, the band would lie across the whole view, under the
// ground, and cost every pixel twice).
bool placeSky(Level& level, const mat4& projection, const mat4& view) {
  // Which way the view looks along its z axis (the projection's w is +z or
  // -z of the view's space), and the far plane's distance, from the
  // projection's depth rows (the pieces of a view that the truth draws leave
  // them as they are).
  const float ahead = projection.get(3, 2) < 0 ? -1.0f : 1.0f;
  const float p22 = projection.get(2, 2), p23 = projection.get(2, 3);
  float far = 1 - ahead * p22 != 0 ? p23 / (1 - ahead * p22) : 1000.0f;
  if (!(far > 0) || !std::isfinite(far)) far = 1000.0f;
  const float depth = far * 0.999f;
  // The ground's plane at its lowest and the horizon's direction in the
  // view's space: the view has no roll, so both are level lines on screen.
  const vec3 up(view.get(0, 1), view.get(1, 1), view.get(2, 1));  // world +y in view space
  const vec3 eye = eyeOf(view);
  const float below = eye.y - level.relief.lowest;
  // A view-space point (x, y, ahead × depth) lies on the ground where
  // up · p = -below.
  float groundY = up.y != 0 ? (-below - up.z * ahead * depth) / up.y : -depth;
  // A little below, so that no row between the two is left uncovered.
  groundY -= depth * 0.01f;
  // The band's lowest row on screen: above the view's top, none of it shows.
  if (!(up.y > 1e-4f)) return false;
  const Tesk::vec4 lowest = projection * Tesk::vec4(0, groundY, ahead * depth, 1);
  if (lowest.w > 0 && lowest.y > lowest.w) return false;
  const float horizonY = up.y != 0 ? -up.z * ahead * depth / up.y : 0;
  const float top = depth * 8, side = depth * 16;
  const float skyRange = depth * 0.6f;
  float* v = level.skyVertices->lock();
  const float corners[4][2] = {{-side, groundY}, {side, groundY}, {side, top}, {-side, top}};
  for (int k = 0; k < 4; ++k) {
    float* out = v + k * 8;
    out[0] = corners[k][0];
    out[1] = corners[k][1];
    out[2] = ahead * depth;
    out[3] = 0;
    out[4] = (corners[k][1] - horizonY) / skyRange;
    out[5] = out[6] = 0;
    out[7] = 1;
  }
  level.skyVertices->unlock();
  return true;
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
  createFarPrograms(level, structures);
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

  // The far ground's light, baked for the battlefield and the eight copies
  // around it; those farther out are lit per vertex.
  for (int b = -1; b <= 1; ++b)
    for (int a = -1; a <= 1; ++a)
      level.bakedLight[(b + 1) * 3 + a + 1] = bakeLight(data->vertices, copyPlace(a, b, size));
  // The haze at the horizon is the sand far away, lit as the far ground there
  // is (the light from low over flat ground), paled towards the sky; higher
  // up it turns to a pale blue.
  const vec3 sand(level.sandMean.x, level.sandMean.y, level.sandMean.z);
  level.horizonColour = sand * 0.58f * 0.8f + vec3(0.80f, 0.78f, 0.74f) * 0.2f;
  level.zenithColour = vec3(0.55f, 0.68f, 0.82f);
  level.skyVertices = new Tesk::VertexBuffer(4, *structures[0], 0);
  level.skyIndices = new Tesk::IndexBuffer(6, Tesk::KeepCpuCopy, Tesk::Index16);
  const uint16_t sky[6] = {0, 1, 2, 0, 2, 3};
  std::copy(sky, sky + 6, level.skyIndices->lockShort());
  level.skyIndices->unlock();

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
  // Room for the battlefield at step 1 and as much again for the copies
  // beyond it; the truth's drawing, every copy at step 1, makes more.
  level.indexBuffer = new Tesk::IndexBuffer(2 * Level::INDICES, Tesk::KeepCpuCopy, Tesk::Index16);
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
  ++level.revision;
}

void releaseLevel(Level& level) {
  delete level.sandTexture;
  delete level.vertexBuffers[0];
  delete level.vertexBuffers[1];
  delete level.indexBuffer;
  delete level.heightField;
  for (Level::FarProgram& far : level.farPrograms) {
    delete far.program;
    delete far.shaders[0];
    delete far.shaders[1];
  }
  delete level.farStones;
  delete level.nearStoneInstances;
  for (Tesk::Texture* light : level.bakedLight) delete light;
  delete level.skyVertices;
  delete level.skyIndices;
  level = Level();
}

namespace {

// Room for `more` indices after the `used` ones written: a buffer too small
// is made anew, larger, with what was written in it. Returns where to write.
uint16_t* indexRoom(Level& level, int used, int more) {
  if (used + more > level.indexBuffer->count()) {
    Tesk::IndexBuffer* larger =
        new Tesk::IndexBuffer(std::max(2 * level.indexBuffer->count(), used + more), Tesk::KeepCpuCopy,
                              Tesk::Index16);
    const uint16_t* old = level.indexBuffer->lockShort();
    std::copy(old, old + used, larger->lockShort());
    delete level.indexBuffer;
    level.indexBuffer = larger;
  }
  return level.indexBuffer->lockShort() + used;
}

// A ground to draw, the battlefield's own or a copy of it: its tiles' plan,
// its place and light, and where its indices went.
struct Piece {
  const int* steps;
  const bool* far;
  const int* border;
  mat4 place;
  bool mirrored;
  int light;
  int* nearStart;
  int* nearCount;
  int* farStart;
  int* farCount;
};

// The battlefield's own ground, then the copies in view. The battlefield's
// indices go to `own` (near start and count, far start and count): only
// the copies keep theirs in the level.
int pieces(Level& level, Piece* out, int* own) {
  out[0] = Piece{level.tileStep, level.tileFar, level.tileBorder, mat4::identity(), false, (Level::BAKED_LIGHTS - 1) / 2,
                 &own[0], &own[1], &own[2], &own[3]};
  int n = 1;
  for (int k = 0; k < level.copyCount; ++k) {
    GroundCopy& c = level.copies[k];
    out[n++] = Piece{c.tileStep, c.tileFar, c.border, c.place, c.mirrored, c.light,
                     &c.nearStart, &c.nearCount, &c.farStart, &c.farCount};
  }
  return n;
}

// The faces turned away from the camera are culled, which for a mirrored
// copy are the other way round on screen.
void cullFor(const Level& level, const Piece& piece) {
  if (!level.cullTerrain) return;
  Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, piece.mirrored ? Tesk::CullFrontFaces : Tesk::CullBackFaces);
}

void drawSky(Level& level) {
  if (!placeSky(level, level.projection, level.view)) return;
  Tesk::Program* scene = Tesk::Program::current();
  const Level::FarProgram& sky = level.farPrograms[Level::Sky];
  sky.program->set();
  Tesk::Graphics::setMatrix(sky.P, level.projection);
  Tesk::Graphics::setMatrix(sky.V, mat4::identity());
  Tesk::Graphics::setFloat3(sky.horizon, level.horizonColour);
  Tesk::Graphics::setFloat3(sky.zenith, level.zenithColour);
  // Behind everything, and leaving the clear's depth where it shows.
  const bool depthTest = Tesk::Graphics::renderStateOn(Tesk::DepthTest);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, false);
  Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullNone);
  Tesk::Graphics::setRenderState(Tesk::DepthWrite, false);
  Tesk::VertexBuffer* buffers[2] = {level.skyVertices, level.vertexBuffers[1]};
  Tesk::Graphics::setVertexBuffers(buffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.skyIndices);
  Tesk::Graphics::drawIndexedVerticesInstanced(1);
  Tesk::Graphics::setRenderState(Tesk::DepthWrite, true);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, depthTest);
  if (scene != nullptr) scene->set();
}

}  // namespace

void renderLevel(Level& level, int unit) {
  float* record = level.vertexBuffers[1]->lock();
  writeInstance(record, 0, mat4::identity(), mat4::identity(), Tesk::vec4(1, 1, 1, 1));
  level.vertexBuffers[1]->unlock();
  const bool blending = level.opaqueTerrain && Tesk::Graphics::renderStateOn(Tesk::BlendingState);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, false);
  if (level.surround && level.farPrograms[Level::Sky].program != nullptr && level.viewportHeight > 0) drawSky(level);

  Tesk::Graphics::setTexture(unit, level.sandTexture);
  // The texture coordinates count grid lines; mirrored, the sand spans one
  // cell as if they ran 0, 1, 0, 1.
  Tesk::Graphics::setTextureAddressing(unit, Tesk::U, Tesk::MirroredRepeat);
  Tesk::Graphics::setTextureAddressing(unit, Tesk::V, Tesk::MirroredRepeat);

  // The near tiles' triangles first, the battlefield's then its copies', the
  // far ones' after them.
  Piece all[Level::MAX_COPIES + 1];
  int own[4];
  const int count = pieces(level, all, own);
  int used = 0;
  for (int k = 0; k < count; ++k) {
    *all[k].nearStart = used;
    *all[k].nearCount = terrainTriangles(all[k].steps, all[k].far, false, indexRoom(level, used, Level::INDICES),
                                         all[k].border);
    used += *all[k].nearCount;
  }
  level.nearIndexCount = used;
  for (int k = 0; k < count; ++k) {
    *all[k].farStart = used;
    *all[k].farCount = terrainTriangles(all[k].steps, all[k].far, true, indexRoom(level, used, Level::INDICES),
                                        all[k].border);
    used += *all[k].farCount;
  }
  level.indexCount = used;
  level.indexBuffer->unlock(level.indexCount);

  Tesk::Graphics::setVertexBuffers(level.vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*level.indexBuffer);
  const Tesk::MipmapFilter sandFilter = !level.mipmappedSand    ? Tesk::NoMipFilter
                                        : level.sandBetweenLevels ? Tesk::LinearMipFilter
                                                                  : Tesk::PointMipFilter;
  Tesk::Graphics::setTextureMipmapFilter(unit, sandFilter);
  Tesk::Program* scene = Tesk::Program::current();
  if (scene != nullptr && scene != level.sceneProgram) {
    level.sceneProgram = scene;
    level.sceneV = scene->getConstantLocation("V");
    level.sceneLightPos = scene->getConstantLocation("lightPos");
  }
  bool moved = false;  // the scene's view and light set for a copy
  for (int k = 0; k < count; ++k) {
    const Piece& piece = all[k];
    if (*piece.nearCount == 0) continue;
    if (k > 0) {
      Tesk::Graphics::setMatrix(level.sceneV, level.view * piece.place);
      Tesk::Graphics::setFloat3(level.sceneLightPos, placedLight(piece.place));
      moved = true;
    }
    cullFor(level, piece);
    Tesk::Graphics::drawIndexedVerticesInstanced(1, *piece.nearStart, *piece.nearCount);
  }
  if (moved) {
    Tesk::Graphics::setMatrix(level.sceneV, level.view);
    Tesk::Graphics::setFloat3(level.sceneLightPos, LIGHT_POSITION);
  }
  // Back to sampling without mipmaps, as every other texture at the unit is.
  Tesk::Graphics::setTextureMipmapFilter(unit, Tesk::NoMipFilter);
  if (level.indexCount > level.nearIndexCount && level.farPrograms[Level::BakedLight].program != nullptr) {
    // Each piece with the way it is lit; the program changes only where the
    // way does.
    int current = -1;
    for (int k = 0; k < count; ++k) {
      const Piece& piece = all[k];
      if (*piece.farCount == 0) continue;
      Tesk::Texture* baked = piece.light >= 0 ? level.bakedLight[piece.light] : nullptr;
      const int way = level.bakedFarLight && baked != nullptr ? Level::BakedLight : Level::VertexLight;
      const Level::FarProgram& far = level.farPrograms[way];
      if (way != current) {
        far.program->set();
        Tesk::Graphics::setMatrix(far.P, level.projection);
        Tesk::Graphics::setFloat4(far.sandMean, level.sandMean.x, level.sandMean.y, level.sandMean.z,
                                  level.sandMean.w);
        if (way == Level::BakedLight) Tesk::Graphics::setFloat(far.lightScale, 1.0f / 256.0f);
        current = way;
      }
      Tesk::Graphics::setMatrix(far.V, level.view * piece.place);
      if (way == Level::BakedLight)
        Tesk::Graphics::setTexture(far.light, baked);
      else
        Tesk::Graphics::setFloat3(far.lightPos, placedLight(piece.place));
      cullFor(level, piece);
      Tesk::Graphics::drawIndexedVerticesInstanced(1, *piece.farStart, *piece.farCount);
    }
    if (scene != nullptr) scene->set();
  }
  Tesk::Graphics::setRenderState(Tesk::BackfaceCulling, Tesk::CullNone);
  if (blending) Tesk::Graphics::setRenderState(Tesk::BlendingState, true);

  renderStones(level, unit);
}

namespace {

// The steps and the far ground of the tiles of a ground seen through
// `view`, whose camera stands at `eye`. The far tiles of a ground lit from
// its baked light (`baked`) are thinned by their height error on screen,
// those lit per vertex by their cells' size.
void planTiles(Level& level, const mat4& projection, const mat4& view, const vec3& eye, int viewportHeight, int* steps,
               bool* far, bool baked) {
  for (int tz = 0; tz < Level::TILES; ++tz)
    for (int tx = 0; tx < Level::TILES; ++tx) {
      const int t = tz * Level::TILES + tx;
      const bool inView = tileInView(level.relief, projection, view, tx, tz);
      if (!inView) {
        steps[t] = 0;
        far[t] = false;
        continue;
      }
      const float cellPixels = tileCellPixelsFrom(level.relief, projection, eye, viewportHeight, tx, tz);
      far[t] = cellPixels < level.farCellPixels;
      if (far[t] && baked && level.farErrorPixels > 0) {
        steps[t] = tileErrorStep(level.relief, eye, cellPixels, tx, tz, level.farErrorPixels, level.farCoarsestStep);
      } else if (far[t]) {
        const float slant = level.farCellsBySlant ? tileSlantFrom(level.relief, eye, tx, tz) : 1.0f;
        steps[t] = tileStep(cellPixels * slant, level.farCoarseCellPixels,
                            level.farCoarsestStep);
      } else {
        steps[t] = tileStep(cellPixels, level.coarseCellPixels, level.coarsestStep);
      }
    }
}

}  // namespace

void setLevelView(Level& level, const mat4& projection, const mat4& view, int viewportHeight) {
  level.projection = projection;
  level.view = view;
  level.viewportHeight = viewportHeight;
  // Lit as renderLevel will light it: from the baked light where there is
  // one for the ground, else per vertex.
  auto baked = [&](int light) { return level.bakedFarLight && light >= 0 && level.bakedLight[light] != nullptr; };
  planTiles(level, projection, view, eyeOf(view), viewportHeight, level.tileStep, level.tileFar,
            baked((Level::BAKED_LIGHTS - 1) / 2));
  std::fill(level.tileBorder, level.tileBorder + 4 * Level::TILES, 0);
  level.copyCount = 0;
  if (!level.surround || level.relief.size <= 0) return;
  // The copies about the camera's own that the view reaches.
  const float size = level.relief.size;
  const vec3 eye = eyeOf(view);
  const int ca = (int)std::lround(eye.x / size), cb = (int)std::lround(eye.z / size);
  for (int b = cb - Level::COPY_REACH; b <= cb + Level::COPY_REACH; ++b)
    for (int a = ca - Level::COPY_REACH; a <= ca + Level::COPY_REACH; ++a) {
      if (a == 0 && b == 0) continue;
      const mat4 place = copyPlace(a, b, size);
      const mat4 copyView = view * place;
      if (!groundInView(level.relief, projection, copyView)) continue;
      GroundCopy& c = level.copies[level.copyCount++];
      c.a = a;
      c.b = b;
      c.place = place;
      c.mirrored = ((a + b) % 2) != 0;
      c.light = std::abs(a) <= 1 && std::abs(b) <= 1 ? (b + 1) * 3 + a + 1 : -1;
      // The camera as the copy's own ground sees it: the place is its own inverse.
      const Tesk::vec4 e = place * Tesk::vec4(eye.x, eye.y, eye.z, 1);
      planTiles(level, projection, copyView, vec3(e.x, e.y, e.z), viewportHeight, c.tileStep, c.tileFar, baked(c.light));
    }
  // Each ground's edge tiles meet the same tiles of the copy across the edge
  // (mirrored across it): their steps are its border. A ground's own west
  // edge (its column 0) is the world's east one where it is mirrored.
  auto stepsOf = [&](int a, int b) -> const int* {
    if (a == 0 && b == 0) return level.tileStep;
    for (int k = 0; k < level.copyCount; ++k)
      if (level.copies[k].a == a && level.copies[k].b == b) return level.copies[k].tileStep;
    return nullptr;
  };
  auto fillBorder = [&](int a, int b, int* border) {
    const int N = Level::TILES;
    const int sa = a % 2 != 0 ? -1 : 1, sb = b % 2 != 0 ? -1 : 1;
    const int* west = stepsOf(a - sa, b);
    const int* east = stepsOf(a + sa, b);
    const int* south = stepsOf(a, b - sb);
    const int* north = stepsOf(a, b + sb);
    for (int t = 0; t < N; ++t) {
      border[TileWest * N + t] = west ? west[t * N] : 0;
      border[TileEast * N + t] = east ? east[t * N + N - 1] : 0;
      border[TileSouth * N + t] = south ? south[t] : 0;
      border[TileNorth * N + t] = north ? north[(N - 1) * N + t] : 0;
    }
  };
  fillBorder(0, 0, level.tileBorder);
  for (int k = 0; k < level.copyCount; ++k) fillBorder(level.copies[k].a, level.copies[k].b, level.copies[k].border);
}
