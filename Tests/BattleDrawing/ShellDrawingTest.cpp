// The shells as the player sees and hears them: drawn with the game's
// program where their bodies are, trailing smoke, and a shot heard on a sink.
#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <stb/stb_image_write.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Battle/HeightField.h"
#include "Draw/GameMeshes.h"
#include "Draw/TerrainRenderer.h"
#include "Game/Game.h"
#include "Support/ShellDrawing.h"
#include "Support/TestLevel.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Begins a frame of the game's scene program: cleared, blended as the game
// blends, with the camera's matrices and the light.
void beginScene(int window, const TestSupport::GameProgram& g, const mat4& P, const mat4& V, vec3 light) {
  Tesk::Graphics::begin(window);
  Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
  g.program->set();
  Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
  Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
  Tesk::Graphics::setMatrix(g.pLocation, P);
  Tesk::Graphics::setMatrix(g.vLocation, V);
  Tesk::Graphics::setFloat3(g.lightLocation, light.x, light.y, light.z);
}

// Reads the frame back, 0xAABBGGRR per pixel, rows from the bottom.
std::vector<uint32_t> readPixels(int width, int height) {
  std::vector<uint32_t> p((size_t)width * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

int red(uint32_t p) { return p & 0xff; }
int blue(uint32_t p) { return (p >> 16) & 0xff; }

// Where a world point lands in the frame, in pixels from the bottom left.
vec3 toScreen(const mat4& P, const mat4& V, vec3 p, int width, int height) {
  const vec4 c = P * (V * vec4(p.x, p.y, p.z, 1));
  return vec3((c.x / c.w * 0.5f + 0.5f) * width, (c.y / c.w * 0.5f + 0.5f) * height, c.z / c.w);
}

// A shell is drawn without its faces turned away from the camera: from every
// side it looks as its whole mesh does, but for a pixel on its outline where
// a far face met the near one at the same depth.
TEST_F(ShellDrawing, LeftOutFacesAreTheHiddenOnes) {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  makePool(10);
  Tank* target = addTank(1, vec3(0, 0, 40), false);
  // Shells fired every way: seen along, across and from behind.
  const vec3 from[6] = {vec3(-3, 0, -2), vec3(3, 1, -1), vec3(0, 2, 2), vec3(-2, -1, 3), vec3(2, 0, 0), vec3(0, -2, -3)};
  for (const vec3& p : from) pool->fire(p, target, 1.0f, 1, nullptr);
  pool->update(0.05f);

  const mat4 P = mat4::perspectiveProjection(1.0f, (float)WIDTH / HEIGHT, 0.1f, 100.0f);
  const vec3 eyes[3] = {vec3(0, 9, 0.01f), vec3(-9, 1, 0), vec3(2, 3, 10)};
  for (const vec3& eye : eyes) {
    const mat4 V = mat4::lookAt(eye, vec3(0, 0, 0), vec3(0, 1, 0));
    renderer->parts.trails = false;
    beginScene(window, g, P, V, vec3(100, 100, 100));
    renderer->renderShells(*pool, 1.0f, g.unit, V);
    Tesk::Graphics::end(window);
    glFinish();
    const std::vector<uint32_t> culled = readPixels(WIDTH, HEIGHT);
    // The same records, every face drawn.
    beginScene(window, g, P, V, vec3(100, 100, 100));
    renderer->parts.shells = false;
    renderer->renderShells(*pool, 1.0f, g.unit, V);
    renderer->parts = BattleRenderer::Parts();
    Tesk::Graphics::setVertexBuffers(renderer->shellBuffers, 2);
    Tesk::Graphics::drawIndexedVerticesInstanced(6);
    Tesk::Graphics::end(window);
    glFinish();
    const std::vector<uint32_t> whole = readPixels(WIDTH, HEIGHT);

    int shellPixels = 0, differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      shellPixels += (whole[i] & 0xffffff) != 0;
      differing += whole[i] != culled[i];
    }
    EXPECT_GT(shellPixels, 300) << "seen from " << eye.x << ", " << eye.y << ", " << eye.z;
    EXPECT_LE(differing, shellPixels / 100) << "of " << shellPixels << " pixels of shells, seen from " << eye.x
                                            << ", " << eye.y << ", " << eye.z;
  }
}

// The game's scene program draws the pool: the shells in the live slots are
// drawn, in the frame where the bodies are.
TEST_F(ShellDrawing, DrawsTheLiveShellsWithTheGameProgram) {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  makePool(10);
  Tank* target = addTank(1, vec3(0, 0, 40), false);
  for (int i = 0; i < 8; ++i) pool->fire(vec3(i < 5 ? -6.0f : 6.0f, 0, 0), target, 1.0f, 1, nullptr);
  for (int i = 0; i < 8; ++i)
    if (i != 3 && i != 7) pool->kill(i, false);

  const mat4 P = mat4::perspectiveProjection(1.0f, (float)WIDTH / HEIGHT, 0.1f, 100.0f);
  const mat4 V = mat4::lookAt(vec3(0, 12, 0.01f), vec3(0, 0, 0), vec3(0, 0, 1));
  beginScene(window, g, P, V, vec3(100, 100, 100));
  renderer->renderShells(*pool, 1.0f, g.unit, V);
  Tesk::Graphics::end(window);
  glFinish();
  const std::vector<uint32_t> pixels = readPixels(WIDTH, HEIGHT);

  // Lit pixels around each shell's place in the frame, none elsewhere.
  auto litNear = [&](vec3 world, float radius) {
    const vec3 s = toScreen(P, V, world, WIDTH, HEIGHT);
    int n = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        const float dx = x - s.x, dy = y - s.y;
        if (dx * dx + dy * dy <= radius * radius && (pixels[y * WIDTH + x] & 0xffffff) != 0) ++n;
      }
    return n;
  };
  int lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xffffff) != 0;
  const int left = litNear(vec3(-6, 0, 0), 30), right = litNear(vec3(6, 0, 0), 30);
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  EXPECT_EQ(left + right, lit);
}

// A hull and a turret drawn where a tank stands, facing along its turret, in
// its side's colour.
void writeTank(float* records, int instance, const Tank& tank, bool turret) {
  const float lift = turret ? -0.8f : -2.0f;
  const mat4 M = mat4::translation(tank.position.x, tank.position.y + lift, tank.position.z) *
                 mat4::rotationY(tank.turretAngle);
  setMat4(records, instance, 0, INSTANCE_FLOATS, M);
  setMat4(records, instance, 16, INSTANCE_FLOATS, normalMatrix(M));
  if (tank.side == 0)
    setVec4(records, instance, 32, INSTANCE_FLOATS, 1.0f, 0.6f, 0.55f, 1);
  else
    setVec4(records, instance, 32, INSTANCE_FLOATS, 0.6f, 0.7f, 1.0f, 1);
}

// Shells standing on their targets, shooters whose turret point is the
// target, straight shots along the x axis: nothing that reaches a body, a
// drawing matrix or the instance records is ever NaN or infinite.
TEST_F(ShellRecords, DegenerateShotsStayFinite) {
  struct Case {
    const char* name;
    vec3 muzzle;     // relative to the target
    vec3 turret;     // shooter's turret point relative to the target
  };
  const Case cases[] = {
      {"fired from the target's centre", vec3(0, 0, 0), vec3(-40, 1, 0)},
      {"target on the shooter's turret point", vec3(0, 0, 0), vec3(0, 0, 0)},
      {"along +x", vec3(-30, 0, 0), vec3(-30, 0, 0)},
      {"along -x", vec3(30, 0, 0), vec3(30, 0, 0)},
  };
  makePool(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tank* target = addTank(1, vec3(10, 6, 10), false);
    Tank* shooter = addTank(0, vec3(0, 0, 0), false);
    // turretAngle π puts the turret point at position + (0, 1, 3).
    shooter->position = target->position + c.turret - vec3(0, 1, 3);
    const int slot = fire(target->position + c.muzzle, target, shooter);
    for (int i = 0; i < 10 && live(slot); ++i) {
      pool->update(DT);
      const PhysicsObject* body = pool->bodies[slot];
      ASSERT_TRUE(finite(body->position)) << "step " << i;
      ASSERT_TRUE(finite(body->velocity)) << "step " << i;
      ASSERT_TRUE(finite(body->collider.center)) << "step " << i;
      const PhysicsOrientation q = body->orientation;
      ASSERT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
      for (float f : instanceRecords()) ASSERT_TRUE(std::isfinite(f)) << "step " << i;
    }
    pool->kill(slot, false);
  }
}

// With live shells in slots 3 and 7 only, the draw has two instances, made
// from those slots in slot order.
TEST_F(ShellRecords, OnlyLiveSlotsAreDrawnInSlotOrder) {
  makePool(10);
  Tank* target = addTank(1, vec3(0, 6, 40), false);
  for (int i = 0; i < 8; ++i) pool->fire(vec3((float)i * 3 - 12, 7, (float)i), target, 1.0f, 1, nullptr);
  for (int i = 0; i < 8; ++i)
    if (i != 3 && i != 7) pool->kill(i, false);

  const std::vector<float> records = instanceRecords();
  ASSERT_EQ(records.size(), 2u * INSTANCE_FLOATS);
  const int slots[] = {3, 7};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(testing::Message() << "instance " << k);
    const mat4 M = pool->bodies[slots[k]]->GetMatrix();
    const mat4 N = normalMatrix(M);
    const float* record = &records[k * INSTANCE_FLOATS];
    for (int f = 0; f < 16; ++f) {
      EXPECT_FLOAT_EQ(record[f], M.data[f]);
      EXPECT_FLOAT_EQ(record[16 + f], N.data[f]);
    }
    for (int f = 32; f < 36; ++f) EXPECT_EQ(record[f], 1.0f);
  }
}

// A shell fired from one tank at another 40 units away climbs, comes down
// on its target within three seconds, takes one point of health and gives
// its shooter a hit; on its way it trails grey smoke over the sand.
TEST_F(ShellDrawing, ShellArcsOntoItsTargetTrailingSmoke) {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  HeightField* ground = nullptr;
  TestLevel level;  // owns the stones and the ground
  initLevel(level, structures, makeMesh(STONE_MESH, structures), STONE_COUNT, &ground, TERRAIN_SIZE);
  std::unique_ptr<MeshObject> hulls(makeMesh(TANK_BOTTOM_MESH, structures, 2));
  std::unique_ptr<MeshObject> turrets(makeMesh(TANK_TOP_MESH, structures, 2));
  makePool(1000);
  auto onGround = [&](float x, float z) { return vec3(x, ground->heightAt(x, z) + 4.0f, z); };
  Tank* shooter = addTank(0, onGround(-20, 0));
  Tank* target = addTank(1, onGround(20, 0));
  // The turrets face each other.
  shooter->turretAngle = -1.5707964f;
  target->turretAngle = 1.5707964f;
  const vec3 muzzle = shooter->turretPoint();
  const int slot = fire(muzzle, target, shooter);

  const mat4 P = mat4::perspectiveProjection(1.2f, (float)WIDTH / HEIGHT, 0.1f, 1000.0f);
  const vec3 look = vec3(-7, muzzle.y + 2, 0);
  const mat4 V = mat4::lookAt(look + vec3(-3, 10, -14), look, vec3(0, 1, 0));
  auto drawFrame = [&]() {
    beginScene(window, g, P, V, vec3(100, 100, -100));
    renderLevel(level, g.unit);
    float* h = hulls->vertexBuffers[1]->lock();
    writeTank(h, 0, *shooter, false);
    writeTank(h, 1, *target, false);
    hulls->vertexBuffers[1]->unlock();
    hulls->render(g.unit, 2);
    float* t = turrets->vertexBuffers[1]->lock();
    writeTank(t, 0, *shooter, true);
    writeTank(t, 1, *target, true);
    turrets->vertexBuffers[1]->unlock();
    turrets->render(g.unit, 2);
    renderer->renderShells(*pool, 1.0f, g.unit, V);
    Tesk::Graphics::end(window);
    glFinish();
  };
  drawFrame();
  const std::vector<uint32_t> before = readPixels(WIDTH, HEIGHT);

  std::vector<float> heights;
  std::vector<uint32_t> midFlight;
  vec3 shellAtPicture;
  while (live(slot) && heights.size() < 200) {
    step();
    heights.push_back(pool->bodies[slot]->position.y);
    if (heights.size() == 20) {
      drawFrame();
      midFlight = readPixels(WIDTH, HEIGHT);
      shellAtPicture = pool->bodies[slot]->position;
    }
  }
  ASSERT_FALSE(live(slot)) << "still flying after " << heights.size() << " steps";
  EXPECT_LE(heights.size(), 180u);
  EXPECT_EQ(target->health, 9);
  EXPECT_EQ(shooter->health, 10);
  EXPECT_EQ(shooter->hits, 1);
  EXPECT_EQ(shooter->projectileId, -1);
  // It rose well above the muzzle and came down again.
  const size_t top = std::max_element(heights.begin(), heights.end()) - heights.begin();
  EXPECT_GT(heights[top], muzzle.y + 3) << "top at step " << top;
  EXPECT_GT(top, 3u);
  EXPECT_LT(heights.back(), heights[top] - 2);
  for (size_t i = 1; i <= top; ++i) EXPECT_GT(heights[i], heights[i - 1]) << "step " << i;
  for (size_t i = top + 1; i < heights.size(); ++i) EXPECT_LT(heights[i], heights[i - 1]) << "step " << i;

  // The picture (kept beside the test program for a reader): the shell
  // mid-flight, and around it grey smoke where the sand was before.
  ASSERT_EQ(midFlight.size(), (size_t)WIDTH * HEIGHT);
  std::vector<uint8_t> rgba(midFlight.size() * 4);
  for (int y = 0; y < HEIGHT; ++y)
    memcpy(&rgba[(size_t)(HEIGHT - 1 - y) * WIDTH * 4], &midFlight[(size_t)y * WIDTH], WIDTH * 4);
  stbi_write_png((startDirectory + "/shell.png").c_str(), WIDTH, HEIGHT, 4, rgba.data(), WIDTH * 4);
  const vec3 s = toScreen(P, V, shellAtPicture, WIDTH, HEIGHT);
  int grey = 0, changed = 0;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      const float dx = x - s.x, dy = y - s.y;
      if (dx * dx + dy * dy > 40 * 40) continue;
      const uint32_t p = midFlight[(size_t)y * WIDTH + x], q = before[(size_t)y * WIDTH + x];
      if ((p & 0xffffff) == (q & 0xffffff)) continue;
      ++changed;
      // Smoke: the sand turned greyer (its red and blue drawn together).
      const int spreadNow = red(p) - blue(p), spreadBefore = red(q) - blue(q);
      if (spreadNow < spreadBefore - 6) ++grey;
    }
  EXPECT_GT(changed, 100);
  EXPECT_GT(grey, 50);
}

bool soundServerRuns() {
  const char* monitor = getenv("BRASTEL_SINK_MONITOR");
  return monitor && *monitor;
}

// A sink of this test's own, so that other tests' sound is not heard.
struct PrivateSink {
  std::string name;
  std::string module;
  PrivateSink() {
    name = "brastel_shot_" + std::to_string(getpid());
    TestSupport::ProcessResult r =
        TestSupport::runProcess({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + name}, "", {}, 10);
    if (r.exitStatus == 0) module = r.out.substr(0, r.out.find('\n'));
  }
  ~PrivateSink() {
    if (!module.empty()) TestSupport::runProcess({"/usr/bin/pactl", "unload-module", module}, "", {}, 10);
  }
};

// Peak of each 10 ms block of the left channel.
std::vector<int> blockPeaks(const std::vector<int16_t>& samples) {
  std::vector<int> peaks;
  for (size_t start = 0; start + 882 <= samples.size(); start += 882) {
    int peak = 0;
    for (size_t i = start; i < start + 882; i += 2) peak = std::max(peak, std::abs((int)samples[i]));
    peaks.push_back(peak);
  }
  return peaks;
}

// Firing is heard: the sink is silent, then a burst of sound follows the shot.
TEST_F(ShellDrawing, FiringIsHeard) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  setenv("PULSE_SINK", sink.name.c_str(), 1);
  makePool(4);
  Tank* shooter = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));
  Tesk::Mixer::init();
  Tesk::SoundOutput::start();
  BattleEvents events;
  pool->events = &events;
  Assets assets;  // the sounds it loads go with it
  assets.soundOn = true;

  TestSupport::ChildProcess recorder({"/usr/bin/parec", "--device=" + sink.name + ".monitor", "--format=s16le",
                                      "--rate=44100", "--channels=2", "--raw", "--latency-msec=20"},
                                     "");
  recorder.drain(0.8);
  fire(shooter->turretPoint(), target, shooter);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].kind, BattleEvent::ShotFired);
  // The game plays what the battle reported.
  reportBattleEvents(events, playBattleSound, &assets);
  EXPECT_TRUE(events.empty());
  recorder.drain(1.5);
  kill(recorder.pid, SIGTERM);
  const TestSupport::ProcessResult& r = recorder.wait(5);
  Tesk::SoundOutput::stop();
  std::vector<int16_t> samples(r.out.size() / 2);
  memcpy(samples.data(), r.out.data(), samples.size() * 2);

  const std::vector<int> peaks = blockPeaks(samples);
  std::string picture;
  for (int p : peaks) picture += p > 1000 ? '#' : (p > 30 ? '+' : '.');
  const size_t first = picture.find('#');
  ASSERT_NE(first, std::string::npos) << picture;
  EXPECT_GT(first, 5u) << picture;  // silent before the shot
  const int loudest = *std::max_element(peaks.begin(), peaks.end());
  // The shot plays at volume 0.3 of a sound that peaks near full scale.
  EXPECT_GT(loudest, 0.1 * 32767) << picture;
  EXPECT_GT(TestSupport::rms(samples), 0.005) << picture;
}


}  // namespace
