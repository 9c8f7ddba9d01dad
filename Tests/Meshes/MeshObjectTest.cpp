#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/System.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#include <stb/stb_image_write.h>

#include "Support/TexturePixels.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Engine/Mesh.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

// A square of edge 2 in the x-y plane facing -z; the texture's top (OBJ v = 1)
// at y = +1.
const char* const SQUARE_OBJ =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 -1\n"
    "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";

// One vertex with texture coordinate (0.25, 0.75) and a tilted normal.
const char* const TRIANGLE_OBJ =
    "v 1 2 3\nv -1 0.5 0\nv 0 0 -2\n"
    "vt 0.25 0.75\nvt 1 0\nvt 0 1\n"
    "vn 0 0.6 0.8\nvn 1 0 0\nvn 0 -1 0\n"
    "f 1/1/1 2/2/2 3/3/3\n";

// A window with a GL context, the game's two vertex layouts and a fresh
// directory with a mesh and a 4 × 4 texture whose top half is red and bottom
// half white.
class MeshObjectTest : public ::testing::Test {
 protected:
  static const int WIDTH = 160;
  static const int HEIGHT = 120;

  void SetUp() override {
    REQUIRE_DISPLAY();
    window = TestSupport::openTestWindow("mesh objects", WIDTH, HEIGHT);
    ASSERT_EQ(0, window);
    addSceneLayouts(meshStructure, instanceStructure);

    dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    writeText("square.obj", SQUARE_OBJ);
    writeText("triangle.obj", TRIANGLE_OBJ);
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    for (int i = 0; i < 8; ++i) rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;  // rows 0 and 1 red
    ASSERT_NE(stbi_write_png(path("halves.png").c_str(), 4, 4, 4, rgba.data(), 16), 0);
  }

  void TearDown() override {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }

  std::string path(const std::string& file) const { return dir + "/" + file; }

  void writeText(const std::string& file, const char* text) {
    FILE* f = fopen(path(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  }

  MeshObject* make(const char* mesh, int maxInstances, float scale) {
    return new MeshObject(path(mesh).c_str(), path("halves.png").c_str(), structures, maxInstances, scale);
  }

  // The scene program of the game, from the shaders beside the executable.
  void loadGameProgram() {
    TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
    program = g.program;
    unit = g.unit;
    pLocation = g.pLocation;
    vLocation = g.vLocation;
    lightLocation = g.lightLocation;
  }

  // Looks at the origin from z = -10, y up; the light behind the camera.
  void beginFrame() {
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    program->set();
    Tesk::Graphics::setMatrix(pLocation, projection());
    Tesk::Graphics::setMatrix(vLocation, view());
    Tesk::Graphics::setFloat3(lightLocation, 0, 0, -100);
  }

  void endFrame() {
    Tesk::Graphics::end(window);
    glFinish();
  }

  static mat4 projection() { return mat4::perspectiveProjection(1.0f, (float)WIDTH / HEIGHT, 1.0f, 100.0f); }
  static mat4 view() { return mat4::lookAt(vec3(0, 0, -10), vec3(0, 0, 0), vec3(0, 1, 0)); }

  // The framebuffer pixel (RGBA bytes, red lowest) where a world point lands.
  uint32_t pixelAt(vec3 p) {
    vec4 clip = projection() * (view() * vec4(p.x, p.y, p.z, 1));
    int x = (int)((clip.x / clip.w + 1) * 0.5f * WIDTH);
    int y = (int)((clip.y / clip.w + 1) * 0.5f * HEIGHT);
    uint32_t pixel = 0;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel & 0xffffff;
  }

  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> p(WIDTH * HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  // Writes instance records: a translation and a tint each.
  static void writeInstances(MeshObject& object, const std::vector<vec3>& positions, const std::vector<vec4>& tints) {
    float* records = object.vertexBuffers[1]->lock();
    for (size_t k = 0; k < positions.size(); ++k) {
      mat4 M = mat4::translation(positions[k].x, positions[k].y, positions[k].z);
      setMat4(records, (int)k, 0, 36, M);
      setMat4(records, (int)k, 16, 36, normalMatrix(M));
      setVec4(records, (int)k, 32, 36, tints[k].x, tints[k].y, tints[k].z, tints[k].w);
    }
    object.vertexBuffers[1]->unlock();
  }

  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  std::string dir;
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1, lightLocation = -1;
};

const uint32_t BLACK = 0x000000, RED = 0x0000ff, WHITE = 0xffffff, YELLOW = 0x00ffff;

std::vector<float> uploadedVertex(MeshObject& object, int i) {
  const float* v = object.vertexBuffers[0]->lock() + i * 8;
  return std::vector<float>(v, v + 8);
}

TEST_F(MeshObjectTest, UploadScalesPositionsOnlyAndFlipsV) {
  struct Case {
    float scale;
    std::vector<float> first, second;
  };
  const Case cases[] = {
      {1, {1, 2, 3, 0.25f, 0.25f, 0, 0.6f, 0.8f}, {-1, 0.5f, 0, 1, 1, 1, 0, 0}},
      {8, {8, 16, 24, 0.25f, 0.25f, 0, 0.6f, 0.8f}, {-8, 4, 0, 1, 1, 1, 0, 0}},
      {0.5f, {0.5f, 1, 1.5f, 0.25f, 0.25f, 0, 0.6f, 0.8f}, {-0.5f, 0.25f, 0, 1, 1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    std::unique_ptr<MeshObject> object(make("triangle.obj", 5, c.scale));
    ASSERT_EQ(object->vertexBuffers[0]->count(), 3);
    EXPECT_EQ(uploadedVertex(*object, 0), c.first);
    EXPECT_EQ(uploadedVertex(*object, 1), c.second);
    EXPECT_EQ(uploadedVertex(*object, 2), (std::vector<float>{0, 0, -2 * c.scale, 0, 0, 0, -1, 0}));
    // The mesh itself is kept unscaled and unflipped.
    EXPECT_EQ(object->mesh->vertices[0], 1.0f);
    EXPECT_EQ(object->mesh->vertices[4], 0.75f);
  }
}

TEST_F(MeshObjectTest, BuffersTextureAndIndices) {
  std::unique_ptr<MeshObject> object(make("square.obj", 7, 1));
  EXPECT_EQ(object->vertexBuffers[0]->instanceDataStepRate, 0);
  EXPECT_EQ(object->vertexBuffers[0]->stride(), 32);
  EXPECT_EQ(object->vertexBuffers[1]->count(), 7);
  EXPECT_EQ(object->vertexBuffers[1]->instanceDataStepRate, 1);
  EXPECT_EQ(object->vertexBuffers[1]->stride(), 144);
  ASSERT_EQ(object->indexBuffer->count(), 6);
  const int* indices = object->indexBuffer->lock();
  EXPECT_EQ(std::vector<int>(indices, indices + 6), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  // The texture's pixels are uploaded and no CPU copy is kept.
  EXPECT_EQ(object->texture->data, nullptr);
  EXPECT_EQ(object->texture->width, 4);
  const std::vector<uint8_t> uploaded = uploadedPixels(*object->texture);
  ASSERT_EQ(uploaded.size(), 4u * object->texture->texHeight * 4);
  EXPECT_EQ(std::vector<uint8_t>(uploaded.begin(), uploaded.begin() + 4), (std::vector<uint8_t>{0xff, 0, 0, 0xff}));
  const size_t lastRow = size_t(object->texture->texHeight - 1) * 4 * 4;
  EXPECT_EQ(std::vector<uint8_t>(uploaded.begin() + lastRow, uploaded.begin() + lastRow + 4),
            (std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}));
}

TEST_F(MeshObjectTest, RadiusHoldsTheScaledMeshAndTheTextureIsOptionalOrMipmapped) {
  // The square's corners lie sqrt(2) from its origin.
  std::unique_ptr<MeshObject> plain(make("square.obj", 1, 3));
  EXPECT_FLOAT_EQ(plain->radius, 3 * std::sqrt(2.0f));
  EXPECT_EQ(plain->scale, 3.0f);

  // A coarser mesh drawn with another's texture loads none.
  std::unique_ptr<MeshObject> bare(new MeshObject(path("square.obj").c_str(), nullptr, structures, 1, 1));
  EXPECT_EQ(bare->texture, nullptr);

  // Mipmapped: the 1 x 1 level holds the mean of the red and the white half,
  // and no CPU copy is kept.
  std::unique_ptr<MeshObject> mipmapped(
      new MeshObject(path("square.obj").c_str(), path("halves.png").c_str(), structures, 1, 1, true));
  EXPECT_EQ(mipmapped->texture->data, nullptr);
  glBindTexture(GL_TEXTURE_2D, mipmapped->texture->texture);
  uint8_t mean[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, mean);
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(mean[0], 255);
  EXPECT_NEAR(mean[1], 127.5, 0.5);
  EXPECT_NEAR(mean[2], 127.5, 0.5);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(MeshObjectTest, RenderOfNoInstancesDrawsNothingAndBindsItsBuffers) {
  loadGameProgram();
  // Straight after construction, before any record was written.
  std::unique_ptr<MeshObject> object(make("square.obj", 4, 2));
  beginFrame();
  object->render(unit, 0);
  endFrame();
  for (uint32_t p : pixels()) ASSERT_EQ(p & 0xffffff, BLACK);
  EXPECT_EQ(Tesk::currentIndexBuffer, object->indexBuffer);
  GLint bound = 0;
  glActiveTexture(GL_TEXTURE0 + unit);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((unsigned)bound, object->texture->texture);
}

TEST_F(MeshObjectTest, GameShadersDrawEachInstanceWhereItsRecordPutsIt) {
  loadGameProgram();
  std::unique_ptr<MeshObject> object(make("square.obj", 2, 1.5f));
  writeInstances(*object, {vec3(-3, 0, 0), vec3(3, 0, 0)}, {vec4(1, 1, 1, 1), vec4(1, 1, 0, 1)});

  struct Probe {
    int count;          // instances drawn
    vec3 point;         // world point looked at
    uint32_t expected;  // its colour
  };
  // Scale 1.5: the squares span 1.5 either side of their centre; the texture's
  // red top half is at y > 0.
  const Probe probes[] = {
      {2, vec3(-3, 0.75f, 0), RED},   {2, vec3(-3, -0.75f, 0), WHITE}, {2, vec3(3, 0.75f, 0), RED},
      {2, vec3(3, -0.75f, 0), YELLOW}, {2, vec3(0, 0, 0), BLACK},       {2, vec3(-3, 1.8f, 0), BLACK},
      {1, vec3(-3, 0.75f, 0), RED},   {1, vec3(-3, -0.75f, 0), WHITE}, {1, vec3(3, 0.75f, 0), BLACK},
      {1, vec3(3, -0.75f, 0), BLACK},
  };
  for (int count : {2, 1}) {
    beginFrame();
    object->render(unit, count);
    endFrame();
    for (const Probe& probe : probes) {
      if (probe.count != count) continue;
      SCOPED_TRACE(testing::Message() << count << " instances at " << probe.point.x << ", " << probe.point.y);
      EXPECT_EQ(pixelAt(probe.point), probe.expected);
    }
  }
}

}  // namespace
