// The world beyond the battlefield: from wherever the camera can be, in a
// window of any shape, the desert and the sky fill the view and the clear
// colour shows nowhere; and, antialiased, the scene's edges come closer to
// the truth.
#include "TerrainFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/RenderTarget.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Draw/Screenshot.h"
#include "Draw/TerrainRenderer.h"
#include "Game/Assets.h"
#include "Game/Game.h"
#include "Game/StartUp.h"
#include "Session/Camera.h"
#include "Support/TestSupport.h"
#include "Truth.h"

using Tesk::mat4;
using Tesk::vec3;

namespace {

// The battlefield from the generated assets, seeded as in the pictures of
// docs/, in a window of the size the test gives, drawn through the game's
// own frame set-up (beginSceneFrame, endScene) with its camera.
class DesertBeyondTest : public WindowFixture {
 protected:
  void open(int width, int height) {
    this->width = width;
    this->height = height;
    openWindow(width, height);
    if (HasFatalFailure()) return;
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousDir = cwd;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    Tesk::FileReader vertexReader("shader.vert");
    Tesk::FileReader fragmentReader("shader.frag");
    addSceneLayouts(assets.meshStructure, assets.instanceStructure);
    assets.scene = createSceneProgram(vertexReader, fragmentReader, assets.structures);
    createLevel(assets.level, assets.structures, assets.scene.texUnit, 4711, &assets.stones, &assets.heightField);
  }

  void TearDown() override {
    if (!previousDir.empty()) {
      EXPECT_EQ(chdir(previousDir.c_str()), 0);
    }
  }

  // The camera at (x, z) and `zoom`, as the game poses it.
  void place(float zoom, float x, float z) {
    view.viewWidth = width;
    view.viewHeight = height;
    view.zoom = view.previousZoom = zoom;
    view.cameraPosition = view.previousCameraPosition = vec3(x, 0, z);
  }

  // One frame of the scene, the projection narrowed to `piece`, shown in the
  // window (resolved when multisampled) and left unswapped.
  void drawScene(const mat4& piece) {
    beginSceneFrame(assets, view, 1.0f);
    view.projection = piece * view.projection;
    Tesk::Graphics::setMatrix(assets.scene.pLocation, view.projection);
    setLevelView(assets.level, view.projection, view.view, height);
    renderLevel(assets.level, assets.scene.texUnit);
    endScene(assets);
  }

  Truth::Picture frame() {
    drawScene(mat4::identity());
    Truth::Picture picture = Truth::readPicture(width, height);
    Tesk::Graphics::end(window);
    return picture;
  }

  int width = 0, height = 0;
  Assets assets;
  View view;
  std::string previousDir;
};

// Window sizes: the game's, a wide one and a tall one.
class DesertInEveryWindow : public DesertBeyondTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DesertInEveryWindow, NoViewShowsTheClearColour) {
  open(GetParam().first, GetParam().second);
  if (HasFatalFailure()) return;
  struct Case {
    const char* what;
    float zoom, x, z;
  };
  const float E = TERRAIN_SIZE / 2;
  const Case cases[] = {
      {"from above over the middle", 1, 0, 0},
      {"from above over each corner", 1, E, E},
      {"", 1, -E, E},
      {"", 1, E, -E},
      {"", 1, -E, -E},
      {"from above past an edge", 1, 2 * E, 0},
      {"from above far away", 1, -3000, 7000},
      {"lowered over each edge", 0.5f, 0, E},
      {"", 0.5f, 0, -E},
      {"", 0.5f, E, 0},
      {"", 0.5f, -E, 0},
      {"lowered over a corner, looking out", 0.3f, E, E},
      {"as the intro starts, the horizon in view", 0, 0, 0},
      {"the intro after 2 s", 0.25f, 0, 0},
      {"the intro after 6 s", 0.75f, 0, 0},
      {"low at a corner, looking out", 0, E, E},
      {"low at a corner, looking in", 0, -E, -E},
      {"low and far away", 0, 900, -2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " zoom " << c.zoom << " at " << c.x << ", " << c.z);
    place(c.zoom, c.x, c.z);
    const Truth::Picture picture = frame();
    int black = 0, lowest = height, highest = -1;
    for (size_t i = 0; i < picture.rgb.size(); i += 3)
      if (picture.rgb[i] == 0 && picture.rgb[i + 1] == 0 && picture.rgb[i + 2] == 0) {
        ++black;
        const int row = (int)(i / 3 / width);
        lowest = std::min(lowest, row);
        highest = std::max(highest, row);
      }
    if (black > 0) printf("black rows from %d to %d (from the bottom)\n", lowest, highest);
    // To look at: BRASTEL_SCREENSHOT_DIR names a folder for the pictures.
    const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
    if (dir != nullptr && *dir != 0) {
      const std::string name = std::string(dir) + "/desert-" + std::to_string(width) + "x" + std::to_string(height) +
                               "-" + std::to_string(&c - cases) + ".png";
      stbi_write_png(name.c_str(), width, height, 3, Truth::topDownBytes(picture).data(), width * 3);
    }
    EXPECT_EQ(black, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, DesertInEveryWindow,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1400, 600),
                                           std::make_pair(600, 900)));

TEST_F(DesertBeyondTest, AntialiasedStonesComeCloserToTheTruthAtTheirEdges) {
  open(1024, 768);
  if (HasFatalFailure()) return;
  // Low over the stones, so that many of them show their outlines.
  place(0.1f, 0, -60);
  // The truth: drawn at 4 times the size, box-filtered down. The ground and
  // the stones are drawn in full in every picture, so that the pictures
  // differ only in how their pixels are sampled.
  Level& level = assets.level;
  level.coarsestStep = 1;
  level.farCellPixels = 0;
  level.sandBetweenLevels = true;
  level.farStonePixels = 0;
  level.cullTerrain = false;
  const Truth::Picture truth = Truth::drawTruth(width, height, 4, [&](const mat4& piece) {
    place(0.1f, 0, -60);
    drawScene(piece);
  });
  Tesk::Graphics::end(window);
  // Where the stones are: what leaving them out changes, and beside it.
  place(0.1f, 0, -60);
  const Truth::Picture sharp = frame();
  const int stones = level.stoneCount;
  level.stoneCount = 0;
  const Truth::Picture bare = frame();
  level.stoneCount = stones;
  assets.multisampled = true;
  const Truth::Picture smooth = frame();
  ASSERT_NE(assets.sceneTarget, nullptr);
  EXPECT_GT(assets.sceneTarget->samples, 1);
  std::vector<bool> edge((size_t)width * height, false);
  auto differs = [](const Truth::Picture& a, const Truth::Picture& b, size_t i) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.rgb[i * 3 + c] - b.rgb[i * 3 + c]) > 2) return true;
    return false;
  };
  for (int y = 1; y < height - 1; ++y)
    for (int x = 1; x < width - 1; ++x)
      if (differs(sharp, bare, (size_t)y * width + x))
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) edge[(size_t)(y + dy) * width + x + dx] = true;
  // The outlines: there the two pictures differ.
  double off = 0, on = 0;
  long pixels = 0, smoothed = 0;
  for (size_t i = 0; i < edge.size(); ++i) {
    if (!edge[i] || !differs(sharp, smooth, i)) continue;
    ++smoothed;
    for (int c = 0; c < 3; ++c) {
      off += std::fabs(sharp.rgb[i * 3 + c] - truth.rgb[i * 3 + c]);
      on += std::fabs(smooth.rgb[i * 3 + c] - truth.rgb[i * 3 + c]);
    }
    ++pixels;
  }
  printf("the stones' outlines (%ld pixels): %.2f / 255 from the truth sharp, %.2f antialiased\n", pixels,
         off / (3.0 * pixels), on / (3.0 * pixels));
  // Not two pictures alike: the stones have outlines of some length.
  EXPECT_GT(smoothed, 500);
  EXPECT_LE(on, 0.75 * off);

  // F12 reads the window once the scene is resolved into it, as the player
  // sees it: the antialiased picture, not the clear colour nor a sharp one.
  drawScene(mat4::identity());
  const FramePixels shot = readFramePixels(width, height);
  Tesk::Graphics::end(window);
  ASSERT_EQ(shot.rgba.size(), (size_t)width * height * 4);
  long unlike = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t from = ((size_t)(height - 1 - y) * width + x) * 3, to = ((size_t)y * width + x) * 4;
      for (int c = 0; c < 3; ++c) unlike += std::lround(smooth.rgb[from + c]) != shot.rgba[to + c];
    }
  EXPECT_EQ(unlike, 0);
}

}  // namespace
