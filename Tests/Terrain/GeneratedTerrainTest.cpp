// The level built from the generated assets beside the game, as the game
// builds it, and drawn with the game's shaders and camera.
#include "TerrainFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"
#include "Support/TestSupport.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

class GeneratedTerrainTest : public WindowFixture {
 protected:
  static const int WIDTH = 1024;
  static const int HEIGHT = 768;

  void SetUp() override {
    openWindow(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousDir = cwd;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  }

  void TearDown() override {
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }

  // The game's start-up for the level: its program, then the level seeded
  // with 4711.
  void buildAsTheGame() {
    loadGameProgram();
    createLevel(level, structures, unit, 4711, &stones, &heightField);
  }

  // One frame of the terrain as the game draws it, with the camera at the
  // given zoom above (x, z); returns the pixels, bottom row first.
  std::vector<uint8_t> drawAt(float cameraZoom, float x = 0, float z = 0) {
    View view;
    view.zoom = cameraZoom;
    view.cameraPosition = vec3(x, 0.5f, z);
    poseCamera(view);
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag | Tesk::ClearStencilFlag, 0xff000000, 1.0f,
                          0);
    program->set();
    Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
    Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    Tesk::Graphics::setMatrix(pLocation, view.projection);
    Tesk::Graphics::setMatrix(vLocation, view.view);
    Tesk::Graphics::setFloat3(lightLocation, 100, 100, 100);
    renderLevel(level, unit);
    Tesk::Graphics::end(window);
    glFinish();
    std::vector<uint8_t> rgba(WIDTH * HEIGHT * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
  }

  // Saves a frame when BRASTEL_SCREENSHOT_DIR names a directory, to look at.
  static void save(const std::vector<uint8_t>& rgba, const char* name) {
    const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0) return;
    stbi_flip_vertically_on_write(1);
    stbi_write_png((std::string(dir) + "/" + name).c_str(), WIDTH, HEIGHT, 4, rgba.data(), WIDTH * 4);
  }

  std::string previousDir;
  MeshObject* stones = nullptr;
  HeightField* heightField = nullptr;
};

float luminance(const std::vector<uint8_t>& rgba, int x, int y) {
  const uint8_t* p = &rgba[(y * 1024 + x) * 4];
  return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// The generated normal map decodes to the slopes of the generated height
// map: upright where the ground is flat, tilted against the rise elsewhere.
TEST_F(GeneratedTerrainTest, NormalsAgreeWithTheHeightDifferences) {
  buildAsTheGame();
  Tesk::Image heights("Data/Textures/map.png", true);
  Tesk::Image normals("Data/Textures/mapnormals.png", true, Tesk::Image::StraightAlpha);
  const int n = heights.width;
  ASSERT_EQ(n, normals.width);
  ASSERT_EQ(heights.height, normals.height);
  auto h = [&](int x, int y) { return heightFromPixel(heights.at(x, y)); };
  const float spacing = 300.0f / n;
  float worst = 0, flattest = 1e9f, steepest = 0;
  vec3 flatNormal, steepNormal, steepExpected;
  for (int py = 1; py < n - 1; ++py)
    for (int px = 1; px < n - 1; ++px) {
      const float dx = (h(px + 1, py) - h(px - 1, py)) / (2 * spacing);
      const float dz = (h(px, py + 1) - h(px, py - 1)) / (2 * spacing);
      const vec3 expected = Tesk::normalize(vec3(-dx, 1, -dz));
      const vec3 normal = normalFromPixel(normals.at(px, py));
      ASSERT_GT(normal.y, 0.7f) << px << ", " << py;
      ASSERT_NEAR(normal.length(), 1.0f, 0.02f) << px << ", " << py;
      worst = std::fmax(worst, (normal - expected).length());
      const float slope = std::sqrt(dx * dx + dz * dz);
      if (slope < flattest) {
        flattest = slope;
        flatNormal = normal;
      }
      if (slope > steepest) {
        steepest = slope;
        steepNormal = normal;
        steepExpected = expected;
      }
    }
  // Heights are stored in steps of 10 / 255: the differences of neighbours
  // give the slope to within about 0.02.
  EXPECT_LT(worst, 0.06f);
  EXPECT_EQ(flattest, 0.0f);
  // Flat to within a height step over two pixels.
  EXPECT_NEAR(flatNormal.x, 0, 0.02f);
  EXPECT_NEAR(flatNormal.y, 1, 0.01f);
  EXPECT_NEAR(flatNormal.z, 0, 0.02f);
  EXPECT_GT(steepest, 0.2f);
  EXPECT_NEAR(steepNormal.x, steepExpected.x, 0.03f);
  EXPECT_NEAR(steepNormal.y, steepExpected.y, 0.03f);
  EXPECT_NEAR(steepNormal.z, steepExpected.z, 0.03f);
  // The vertex normals are the same decoded normals, and the height field
  // answers them.
  const float* v = level.vertexBuffers[0]->lock() + (125 * 251 + 125) * 8;
  EXPECT_NEAR(v[6], heightField->normalAt(0, 0).y, 0.02f);
}

// The game's view at zoom 0 (low and oblique), 0.5 and 1 (straight down):
// the terrain fills the view where it should, lit and textured. Set
// BRASTEL_SCREENSHOT_DIR to keep the frames and look at the relief and the
// stones.
TEST_F(GeneratedTerrainTest, GameCameraSeesLitReliefWithStones) {
  buildAsTheGame();
  struct Case {
    float zoom;
    const char* file;
  };
  const Case cases[] = {{0.0f, "terrain-zoom0.png"}, {0.5f, "terrain-zoom05.png"}, {1.0f, "terrain-zoom1.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    std::vector<uint8_t> rgba = drawAt(c.zoom);
    save(rgba, c.file);
    // The lower half of the screen looks at the ground at every zoom.
    double sum = 0, sumSquares = 0;
    int black = 0, count = 0;
    for (int y = 0; y < HEIGHT / 2; ++y)
      for (int x = WIDTH / 8; x < WIDTH * 7 / 8; ++x) {
        const float l = luminance(rgba, x, y);
        black += l < 1;
        sum += l;
        sumSquares += l * l;
        ++count;
      }
    EXPECT_EQ(black, 0);
    const double mean = sum / count, deviation = std::sqrt(sumSquares / count - mean * mean);
    EXPECT_GT(mean, 60);
    // Not one flat colour: the sand, the light and the slopes vary it.
    EXPECT_GT(deviation, 4) << "mean " << mean;
  }
  // Straight down from 150 units the field of view spans 300 units of z and
  // 400 of x: the whole terrain with dark bands beside it.
  std::vector<uint8_t> top = drawAt(1.0f);
  EXPECT_LT(luminance(top, 10, HEIGHT / 2), 1);
  EXPECT_LT(luminance(top, WIDTH - 10, HEIGHT / 2), 1);
  EXPECT_GT(luminance(top, WIDTH / 2, HEIGHT / 2), 30);
}

}  // namespace
