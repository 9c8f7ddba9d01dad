#include "Support/BattleResources.h"
#include "Support/BattleWorld.h"
#include "World/InstanceData.h"

#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Battle/Explosion.h"
#include "Battle/HeightField.h"
#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"
#include "Support/TestSupport.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const float PI = 3.1415927f;

bool near(vec3 a, vec3 b, float tolerance) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

vec3 xyz(vec4 v) { return vec3(v.x, v.y, v.z); }

// Instance record i of an array as its model matrix and tint.
mat4 modelOf(const float* records, int i) {
  mat4 m;
  for (int k = 0; k < 16; ++k) m.data[k] = records[i * INSTANCE_FLOATS + k];
  return m;
}

vec4 tintOf(const float* records, int i) {
  const float* t = records + i * INSTANCE_FLOATS + INSTANCE_TINT_OFFSET;
  return vec4(t[0], t[1], t[2], t[3]);
}

// ---- colours and tilt ----

struct ColourCase {
  const char* name;
  int side;
  bool deserted, selected, hovered;
  vec4 expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, DesertedBeforeSelectedBeforeHoveredBeforeSide) {
  const ColourCase& c = GetParam();
  Tank tank(c.side);
  tank.deserted = c.deserted;
  tank.selected = c.selected;
  Tank other(c.side);
  const vec4 colour = tankColour(tank, c.hovered ? &tank : &other);
  EXPECT_EQ(colour.x, c.expected.x);
  EXPECT_EQ(colour.y, c.expected.y);
  EXPECT_EQ(colour.z, c.expected.z);
  EXPECT_EQ(colour.w, c.expected.w);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    ::testing::Values(ColourCase{"Side0", 0, false, false, false, vec4(0, 0, 0.75f, 1)},
                      ColourCase{"Side1", 1, false, false, false, vec4(0.75f, 0, 0, 1)},
                      ColourCase{"HoveredSide0", 0, false, false, true, vec4(0, 0, 0.25f, 1)},
                      ColourCase{"HoveredSide1", 1, false, false, true, vec4(0.25f, 0, 0, 1)},
                      ColourCase{"SelectedSide0", 0, false, true, false, vec4(0.75f, 0.25f, 1, 1)},
                      ColourCase{"SelectedAndHoveredSide1", 1, false, true, true, vec4(1, 0.25f, 0.75f, 1)},
                      ColourCase{"DeserterSelectedAndHovered", 0, true, true, true, vec4(1, 1, 1, 1)},
                      ColourCase{"DeserterSide1", 1, true, false, false, vec4(1, 1, 1, 1)}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

class TiltTest : public ::testing::TestWithParam<vec3> {};

TEST_P(TiltTest, TurnsUpOntoTheGroundNormal) {
  const vec3 n = Tesk::normalize(GetParam());
  const mat4 L = groundTilt(n);
  EXPECT_TRUE(near(xyz(L * vec4(0, 1, 0, 0)), n, 1e-5f));
  // A rotation: lengths and the level axis across the slope are kept.
  EXPECT_NEAR(xyz(L * vec4(1, 0, 0, 0)).length(), 1, 1e-5f);
  EXPECT_NEAR(xyz(L * vec4(0, 0, 1, 0)).length(), 1, 1e-5f);
  const vec3 across(-n.z, 0, n.x);
  if (across.length() > 0) {
    EXPECT_TRUE(near(xyz(L * vec4(across, 0)), across, 1e-5f));
  }
}

INSTANTIATE_TEST_SUITE_P(Normals, TiltTest,
                         ::testing::Values(vec3(0.3f, 1, 0), vec3(0, 1, -0.5f), vec3(-0.2f, 0.9f, 0.4f),
                                           vec3(1, 0.2f, 1)));

TEST(Tilt, LevelGroundIsNotTilted) {
  const mat4 L = groundTilt(vec3(0, 1, 0));
  const mat4 I = mat4::identity();
  for (int k = 0; k < 16; ++k) EXPECT_EQ(L.data[k], I.data[k]) << k;
}

// ---- instance records ----

// The game's camera from straight above the centre, screen up along +z.
mat4 topView() { return mat4::lookAt(vec3(0, 150, 0), vec3(0, 149, 0), vec3(0, 0, 1)); }

class TankRecords : public BattleTest {
 protected:
  void SetUp() override {
    resources.open();
    if (HasFatalFailure()) return;
    HeightField* terrain = resources.drawnTerrain();
    Tesk::Random::restart(5);
    battle.reset(new TestBattle(terrain));
    system()->spawnTimer = 1e9f;
  }

  // Renders and returns the counts of the instance records written.
  void render(const mat4& view, int& tanks, int& bars) {
    writeTankRecords(*system(), 1.0f, resources.bottomMesh->vertexBuffers[1]->data,
                     resources.topMesh->vertexBuffers[1]->data, resources.flagMesh->vertexBuffers[1]->data,
                     resources.renderer->barInstances->data, view, tanks, bars);
    resources.renderer->renderTanks(*system(), 1.0f, 0, view);
  }
  const float* hulls() { return resources.bottomMesh->vertexBuffers[1]->data; }
  const float* turrets() { return resources.topMesh->vertexBuffers[1]->data; }
  const float* flags() { return resources.flagMesh->vertexBuffers[1]->data; }
  const float* bars() { return resources.renderer->barInstances->data; }
  BattleResources resources;
};

TEST_F(TankRecords, NoLiveTankWritesNothing) {
  int tanks = -1, bars = -1;
  render(topView(), tanks, bars);
  EXPECT_EQ(tanks, 0);
  EXPECT_EQ(bars, 0);
  // An exploding tank is drawn as its explosion only.
  Tank* tank = battle->addTank(0, vec3(10, 5, 10));
  tank->health = 0;
  battle->step(1 / 60.0f);
  ASSERT_NE(system()->explosions[0], nullptr);
  render(topView(), tanks, bars);
  EXPECT_EQ(tanks, 0);
  EXPECT_EQ(bars, 0);
}

TEST_F(TankRecords, HullLeansOntoTheGroundUnderItsHeading) {
  const std::vector<vec3> places = {vec3(-40, 0, 25), vec3(70, 0, -80), vec3(3, 0, 3), vec3(-120, 0, 130)};
  for (vec3 p : places) {
    Tank* tank = battle->addTank(0, p);
    tank->heading = 0.7f;
    tank->turretAngle = 2.0f;
  }
  battle->step(1 / 60.0f);  // onto the ground
  int tanks = 0, bars = 0;
  render(topView(), tanks, bars);
  ASSERT_EQ(tanks, (int)places.size());
  for (int k = 0; k < tanks; ++k) {
    const Tank* tank = system()->tanks[k];
    const vec3 p = tank->position;
    const mat4 H = modelOf(hulls(), k);
    EXPECT_TRUE(near(xyz(H * vec4(0, 0, 0, 1)), p, 1e-4f));
    // The hull is tilted by the height field's ground normal first and then
    // turned by its heading: its up axis leans as far as the normal's y
    // says, towards the normal's horizontal part turned by the heading.
    const vec3 n = system()->heightField->normalAt(p.x, p.z);
    const vec3 lean = xyz(mat4::rotationY(tank->heading) * vec4(n.x, 0, n.z, 0));
    const float y = std::min(n.y, 1.0f);
    const vec3 turnedUp = (y < 1 ? Tesk::normalize(lean) * std::sqrt(1 - y * y) : vec3(0, 0, 0)) + vec3(0, y, 0);
    const vec3 hullUp = xyz(H * vec4(0, 1, 0, 0));
    EXPECT_TRUE(near(hullUp, turnedUp, 1e-4f))
        << k << ": normal " << n.x << " " << n.y << " " << n.z << ", up " << hullUp.x << " " << hullUp.y << " "
        << hullUp.z;
    const vec3 forward = xyz(mat4::rotationY(tank->heading) * (groundTilt(n) * vec4(0, 0, 1, 0)));
    EXPECT_TRUE(near(xyz(H * vec4(0, 0, 1, 0)), forward, 1e-4f)) << k;
    const mat4 turret = modelOf(turrets(), k);
    EXPECT_TRUE(near(xyz(turret * vec4(0, 0, 0, 1)), p + vec3(0, 1, 0), 1e-4f));
    const vec3 barrel = xyz(turret * vec4(0, 0, -1, 0));
    const vec3 expectedBarrel = xyz(H * (mat4::rotationY(tank->turretAngle) * vec4(0, 0, -1, 0)));
    EXPECT_TRUE(near(barrel, expectedBarrel, 1e-4f));
    const mat4 flag = modelOf(flags(), k);
    EXPECT_TRUE(near(xyz(flag * vec4(0, 0, 0, 1)), p + vec3(0, 3, 0), 1e-4f));
    EXPECT_TRUE(near(xyz(flag * vec4(1, 0, 0, 0)), xyz(H * vec4(std::cos(PI / 4), 0, -std::sin(PI / 4), 0)), 1e-4f));
    for (const float* records : {hulls(), turrets(), flags()})
      for (int f = 0; f < INSTANCE_FLOATS; ++f) EXPECT_TRUE(std::isfinite(records[k * INSTANCE_FLOATS + f]));
  }
}

TEST_F(TankRecords, TanksSmallOnScreenTakeTheFarMeshesAndThoseOutOfViewAreLeftOut) {
  const std::vector<vec3> places = {vec3(0, 0, 0), vec3(100, 0, 100), vec3(-120, 0, -130)};
  for (vec3 p : places) battle->addTank(0, p);
  BattleRenderer& renderer = *resources.renderer;
  // The renderer is the process's: it goes back to choosing no meshes.
  struct Restore {
    BattleRenderer& renderer;
    ~Restore() {
      renderer.setCamera(mat4::identity(), 0);
      renderer.farTankPixels = BattleRenderer::FAR_TANK_PIXELS;
    }
  } restore{renderer};
  const mat4 P = mat4::perspectiveProjection(PI / 2, 1.3333334f, 0.1f, 1000);
  // The records every tank gets, in the tanks' order.
  int tanks = 0, bars = 0;
  std::vector<std::vector<float>> written(3);
  writeTankRecords(*system(), 1.0f, resources.bottomMesh->vertexBuffers[1]->data,
                   resources.topMesh->vertexBuffers[1]->data, resources.flagMesh->vertexBuffers[1]->data,
                   renderer.barInstances->data, topView(), tanks, bars);
  ASSERT_EQ(tanks, 3);
  const float* fine[3] = {hulls(), turrets(), flags()};
  for (int part = 0; part < 3; ++part) written[part].assign(fine[part], fine[part] + 3 * INSTANCE_FLOATS);

  struct Case {
    const char* what;
    mat4 view;
    int viewportHeight;
    float farTankPixels;
    std::vector<int> near, far;  // which tanks, in order
  };
  const Case cases[] = {
      {"no camera given yet: every tank in full", topView(), 0, BattleRenderer::FAR_TANK_PIXELS, {0, 1, 2}, {}},
      {"from 150 above, about 40 pixels long", topView(), 768, BattleRenderer::FAR_TANK_PIXELS, {}, {0, 1, 2}},
      {"the same with no size for the far meshes", topView(), 768, 0, {0, 1, 2}, {}},
      {"the same on a window twice as high", topView(), 1536, BattleRenderer::FAR_TANK_PIXELS, {0, 1, 2}, {}},
      {"from 30 above the first: the others out of view",
       mat4::lookAt(vec3(0, 30, 0), vec3(0, 29, 0), vec3(0, 0, 1)), 768, BattleRenderer::FAR_TANK_PIXELS, {0}, {}},
      {"from 30 above the second",
       mat4::lookAt(vec3(100, 30, 100), vec3(100, 29, 100), vec3(0, 0, 1)), 768, BattleRenderer::FAR_TANK_PIXELS,
       {1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer.setCamera(P, c.viewportHeight);
    renderer.farTankPixels = c.farTankPixels;
    // The view moves only the normal matrices, which the choice does not
    // read: the records are compared with those written for topView().
    renderer.renderTanks(*system(), 1.0f, 0, c.view);
    ASSERT_EQ(renderer.nearTanksDrawn, (int)c.near.size());
    ASSERT_EQ(renderer.farTanksDrawn, (int)c.far.size());
    for (int part = 0; part < 3; ++part) {
      const float* far = renderer.farMeshes[part]->vertexBuffers[1]->data;
      for (size_t k = 0; k < c.near.size(); ++k)
        for (int f = 0; f < 16; ++f)
          EXPECT_EQ(fine[part][k * INSTANCE_FLOATS + f], written[part][c.near[k] * INSTANCE_FLOATS + f]);
      for (size_t k = 0; k < c.far.size(); ++k)
        for (int f = 0; f < 16; ++f)
          EXPECT_EQ(far[k * INSTANCE_FLOATS + f], written[part][c.far[k] * INSTANCE_FLOATS + f]);
    }
  }
}

struct BarCase {
  const char* name;
  int health, hits;
  bool deserted;
  float healthWidth, experienceWidth;  // -1: no experience bar
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarTest : public TankRecords, public ::testing::WithParamInterface<BarCase> {};

// The width of a bar quad (from x = -2 to 2) as its model matrix places it.
float widthOf(const mat4& M) { return (xyz(M * vec4(2, 0, 0, 1)) - xyz(M * vec4(-2, 0, 0, 1))).length(); }

TEST_P(BarTest, FillsShrinkAlongXAboutTheBarCentre) {
  const BarCase& c = GetParam();
  Tank* tank = battle->addTank(1, vec3(20, 4, -30));
  tank->health = c.health;
  tank->hits = c.hits;
  tank->deserted = c.deserted;
  int tanks = 0, bars = 0;
  render(topView(), tanks, bars);
  ASSERT_EQ(tanks, 1);
  ASSERT_EQ(bars, c.experienceWidth < 0 ? 2 : 4);
  const vec4 colour = tankColour(*tank, nullptr);
  const vec3 centres[2] = {tank->position + vec3(0, 6, 1), tank->position + vec3(0, 5, 0)};
  const float widths[2] = {c.healthWidth, c.experienceWidth};
  for (int bar = 0; bar * 2 < bars; ++bar) {
    const mat4 background = modelOf(this->bars(), bar * 2);
    const mat4 fill = modelOf(this->bars(), bar * 2 + 1);
    EXPECT_TRUE(near(xyz(background * vec4(0, 0, 0, 1)), centres[bar], 1e-4f));
    EXPECT_TRUE(near(xyz(fill * vec4(0, 0, 0, 1)), centres[bar], 1e-4f));
    EXPECT_NEAR(widthOf(background), 4, 1e-4f);
    EXPECT_NEAR(widthOf(fill), widths[bar], 1e-4f) << "bar " << bar;
    // Along the world's x axis, facing the camera.
    const vec3 across = xyz(background * vec4(1, 0, 0, 0));
    EXPECT_TRUE(near(across, vec3(1, 0, 0), 1e-4f));
    const vec4 white = tintOf(this->bars(), bar * 2), tint = tintOf(this->bars(), bar * 2 + 1);
    EXPECT_EQ(white.x + white.y + white.z + white.w, 4.0f);
    EXPECT_EQ(tint.x, colour.x);
    EXPECT_EQ(tint.z, colour.z);
  }
}

INSTANTIATE_TEST_SUITE_P(Bars, BarTest,
                         ::testing::Values(BarCase{"FullHealthNoHits", 10, 0, false, 4, 0},
                                           BarCase{"HalfAndHalf", 5, 5, false, 2, 2},
                                           BarCase{"TenHitsBeforeDeserting", 3, 10, false, 1.2f, 4},
                                           BarCase{"DeserterHasNoExperienceBar", 10, 10, true, 4, -1},
                                           BarCase{"OneHealthLeft", 1, 12, false, 0.4f, 4}),
                         [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// ---- what reaches the screen ----

// Draws the terrain and the tanks with the game's program and camera, as the
// frame does, and reads the picture back.
class TankPicture : public ::testing::Test {
 protected:
  static const int WIDTH = 512, HEIGHT = 384;

  void SetUp() override {
    resources.open(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    HeightField* terrain = resources.drawnTerrain();
    Tesk::Random::restart(11);
    battle.reset(new TestBattle(terrain));
    battle->tankSystem->spawnTimer = 1e9f;
    // Kept for the process, like the game's own program.
    static TestSupport::GameProgram g;
    g = TestSupport::loadGameProgram(resources.structures);
    program = g.program;
    unit = g.unit;
    pLocation = g.pLocation;
    vLocation = g.vLocation;
    lightLocation = g.lightLocation;
    projection = mat4::perspectiveProjection(PI / 2, 1.3333334f, 0.1f, 1000);
    // The game's camera looking straight down, lowered so that a bar covers
    // a few pixels.
    view = mat4::lookAt(vec3(0, 40, -20), vec3(0, 39, -20), vec3(0, 0, 1));
  }

  void TearDown() override { battle.reset(); }

  // Draws the frame; with `wholeMeshes` the tanks' meshes are drawn again
  // from the records the renderer wrote, every face of them, in place of the
  // renderer's own draw.
  void draw(bool wholeMeshes = false) {
    using namespace Tesk;
    Graphics::begin(resources.window);
    Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
    program->set();
    Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
    Graphics::setRenderState(BlendingState, true);
    Graphics::setRenderState(DepthTest, true);
    Graphics::setRenderState(DepthTestCompare, ZCompareLess);
    Graphics::setMatrix(pLocation, projection);
    Graphics::setMatrix(vLocation, view);
    Graphics::setFloat3(lightLocation, 100, 100, 100);
    renderLevel(BattleResources::level(), unit);
    const bool tanksDrawn = resources.renderer->parts.tanks;
    if (wholeMeshes) resources.renderer->parts.tanks = false;
    resources.renderer->renderTanks(*battle->tankSystem, 1.0f, unit, view);
    resources.renderer->parts.tanks = tanksDrawn;
    if (wholeMeshes) {
      const int tanks = (int)battle->tankSystem->tanks.size();
      Graphics::setRenderState(BackfaceCulling, CullNone);
      resources.bottomMesh->render(unit, tanks);
      resources.topMesh->render(unit, tanks);
      resources.flagMesh->render(unit, tanks);
    }
    Graphics::end(resources.window);
    glFinish();
    pixels.assign(WIDTH * HEIGHT, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }

  // The pixel a world point lands on, rows from the top.
  void screenOf(vec3 p, int& x, int& y) {
    const vec4 clip = projection * (view * vec4(p, 1));
    x = (int)((clip.x / clip.w * 0.5f + 0.5f) * WIDTH);
    y = (int)((0.5f - clip.y / clip.w * 0.5f) * HEIGHT);
  }

  // Pixels around (x, y) (rows from the top) that pass the test.
  int countAround(int x, int y, int radius, bool (*test)(int r, int g, int b)) {
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= WIDTH || py >= HEIGHT) continue;
        const uint32_t p = pixels[(size_t)(HEIGHT - 1 - py) * WIDTH + px];
        if (test(p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff)) ++n;
      }
    return n;
  }

  void save(const std::string& path) {
    TestSupport::Capture capture;
    capture.width = WIDTH;
    capture.height = HEIGHT;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const uint32_t p = pixels[(size_t)(HEIGHT - 1 - y) * WIDTH + x];
        capture.pixels.push_back((p & 0xff) << 16 | (p & 0xff00) | ((p >> 16) & 0xff));
      }
    TestSupport::savePpm(capture, path);
  }

  BattleResources resources;
  std::unique_ptr<TestBattle> battle;
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1, lightLocation = -1;
  mat4 projection, view;
  std::vector<uint32_t> pixels;
};

bool blueish(int r, int g, int b) { return b > 60 && b > 2 * r && b > 2 * g; }
bool reddish(int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; }
// The lit white of a bar's background: bright and without the sand's hue.
bool white(int r, int g, int b) {
  const int low = std::min(r, std::min(g, b)), high = std::max(r, std::max(g, b));
  return low > 150 && high - low < 25;
}

TEST_F(TankPicture, TanksShowInTheirSideColoursWithBarsOverTheTerrain) {
  Tank* blue = battle->addTank(0, vec3(-25, 0, -20));
  Tank* red = battle->addTank(1, vec3(25, 0, -35));
  // A tank sunk below the ground: the terrain hides it, not its bars.
  Tank* buried = battle->addTank(0, vec3(0, 0, 0));
  blue->hits = 5;
  red->health = 10;
  battle->step(1 / 60.0f);
  buried->position.y -= 30;
  draw();
  if (const char* dir = std::getenv("BRASTEL_TEST_PICTURES")) save(std::string(dir) + "/tanks.ppm");

  int x = 0, y = 0;
  screenOf(blue->position, x, y);
  EXPECT_GT(countAround(x, y, 12, blueish), 40);
  EXPECT_EQ(countAround(x, y, 12, reddish), 0);
  screenOf(red->position, x, y);
  EXPECT_GT(countAround(x, y, 12, reddish), 40);
  EXPECT_EQ(countAround(x, y, 12, blueish), 0);

  // The buried tank's hull is hidden ...
  screenOf(buried->position + vec3(3, 0, -3), x, y);
  EXPECT_EQ(countAround(x, y, 2, blueish), 0);
  // ... while its health bar shows its side's fill over the sand, and its
  // empty experience bar white.
  screenOf(buried->position + vec3(0, 6, 1), x, y);
  EXPECT_GT(countAround(x, y, 1, blueish), 5);
  screenOf(buried->position + vec3(0, 5, 0), x, y);
  EXPECT_GT(countAround(x, y, 1, white), 5);
}

// The yellow of the ring around a tank near desertion.
bool ringYellow(int r, int g, int b) { return r > 170 && g > 130 && b < 80; }

// A tank one or two hits from deserting has a ring on the ground around it,
// two when one hit is left; the others, a deserter among them, have none.
TEST_F(TankPicture, RingsMarkTheTanksNearDesertion) {
  struct Case {
    vec3 at;
    int hits;
    bool deserted;
    int rings;
  };
  const Case cases[] = {{vec3(-30, 0, -10), 7, false, 0}, {vec3(0, 0, -10), 8, false, 1},
                        {vec3(30, 0, -10), 9, false, 2},  {vec3(-30, 0, -35), 10, true, 0},
                        {vec3(0, 0, -35), 0, false, 0},   {vec3(30, 0, -35), 9, true, 0}};
  for (const Case& c : cases) {
    Tank* t = battle->addTank(0, c.at);
    t->hits = c.hits;
    t->deserted = c.deserted;
    t->sightRange = 0;
  }
  battle->step(1 / 60.0f);
  const TankSystem& system = *battle->tankSystem;
  std::vector<float> records(MAX_TANKS * BattleRenderer::MARKS_PER_TANK * INSTANCE_FLOATS);
  EXPECT_EQ(writeDesertionMarks(system, 1.0f, records.data()), 2 * (1 + 2));
  draw();
  if (const char* dir = std::getenv("BRASTEL_TEST_PICTURES")) save(std::string(dir) + "/rings.ppm");
  for (size_t i = 0; i < system.tanks.size(); ++i) {
    const Tank* t = system.tanks[i];
    // The ring's band lies 6 to 7.5 units from the centre, the second's 8 to 10.
    int x = 0, y = 0;
    screenOf(t->position + vec3(0, 0, -6.8f), x, y);
    const int near = countAround(x, y, 2, ringYellow);
    screenOf(t->position + vec3(-9.0f, 0, 0), x, y);
    const int far = countAround(x, y, 2, ringYellow);
    EXPECT_EQ(near > 3, cases[i].rings >= 1) << "tank " << i << ": " << near << " yellow pixels";
    EXPECT_EQ(far > 3, cases[i].rings == 2) << "tank " << i << ": " << far << " yellow pixels";
  }
}

TEST_F(TankPicture, WithoutTanksOnlyTheTerrainIsDrawn) {
  draw();
  const std::vector<uint32_t> empty = pixels;
  Tank* tank = battle->addTank(0, vec3(0, 0, 0));
  tank->health = 0;
  battle->step(1 / 60.0f);  // exploding: not drawn
  draw();
  EXPECT_EQ(pixels, empty);
}

// The hull and the turret are drawn without their faces turned away from
// the camera: seen from any side, the tanks look as their whole meshes do.
struct CullingView {
  const char* name;
  vec3 eye, target;
};

void PrintTo(const CullingView& c, std::ostream* os) { *os << c.name; }

class TankFaces : public TankPicture, public ::testing::WithParamInterface<CullingView> {};

TEST_P(TankFaces, LeftOutFacesAreTheHiddenOnes) {
  const CullingView& c = GetParam();
  view = mat4::lookAt(c.eye, c.target, vec3(0, 1, 0));
  if (std::abs(c.eye.x - c.target.x) + std::abs(c.eye.z - c.target.z) < 1e-3f)
    view = mat4::lookAt(c.eye, c.target, vec3(0, 0, 1));
  // Tanks turned every way, their turrets across their hulls; the bars are
  // the same in both pictures and would only hide the tanks.
  const float headings[4] = {0, 0.9f, 2.4f, 4.0f};
  Tank* tanks[4];
  for (int i = 0; i < 4; ++i) tanks[i] = battle->addTank(i % 2, vec3(-15.0f + 10 * i, 0, -20.0f + 4 * (i % 2)));
  battle->step(1 / 60.0f);
  for (int i = 0; i < 4; ++i) {
    tanks[i]->heading = tanks[i]->previousHeading = headings[i];
    tanks[i]->turretAngle = tanks[i]->previousTurretAngle = 1.3f * i;
  }
  resources.renderer->parts.bars = false;
  resources.renderer->parts.tanks = false;
  draw();
  const std::vector<uint32_t> ground = pixels;
  resources.renderer->parts.tanks = true;
  draw(true);
  const std::vector<uint32_t> whole = pixels;
  draw();
  resources.renderer->parts = BattleRenderer::Parts();
  if (const char* dir = std::getenv("BRASTEL_TEST_PICTURES")) save(std::string(dir) + "/faces-" + c.name + ".ppm");

  // Where the whole meshes show, the picture is theirs; only a pixel on a
  // silhouette, where a far face met the near one at the same depth, may
  // differ.
  int tankPixels = 0, differing = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    tankPixels += whole[i] != ground[i];
    differing += whole[i] != pixels[i];
  }
  EXPECT_GT(tankPixels, 400);
  EXPECT_LE(differing, tankPixels / 200) << "of " << tankPixels << " pixels of tanks";
}

INSTANTIATE_TEST_SUITE_P(
    Views, TankFaces,
    ::testing::Values(CullingView{"FromAbove", vec3(0, 40, -20), vec3(0, 39, -20)},
                      CullingView{"LowFromTheSide", vec3(-45, 6, -18), vec3(0, 2, -18)},
                      CullingView{"AtTankHeightFromTheFront", vec3(0, 3, 10), vec3(0, 3, -20)},
                      CullingView{"ObliqueFromBehind", vec3(20, 25, -60), vec3(0, 0, -18)}),
    [](const ::testing::TestParamInfo<CullingView>& info) { return std::string(info.param.name); });

}  // namespace
