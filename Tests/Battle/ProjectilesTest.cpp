#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PhysicsWorld.h"
#include "Game.h"
#include "HeightField.h"
#include "InstanceData.h"
#include "Level.h"
#include "MeshObject.h"
#include "ParticleSystem.h"
#include "Projectiles.h"
#include "Support/TestSupport.h"
#include "Tank.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const float DT = 1.0f / 60;
const int INSTANCE_FLOATS = 36;

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A window with the game's GL context and layouts, the shell mesh and the
// particle texture from the game's run folder, a physics world of its own and
// tanks made by the test. Shots start sounds: the mixer takes them.
class ProjectilePool : public ::testing::Test {
 protected:
  static const int WIDTH = 480;
  static const int HEIGHT = 360;

  void SetUp() override {
    ASSERT_TRUE(TestSupport::haveDisplay());
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startDirectory = cwd;
    ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
    window = TestSupport::openTestWindow("projectiles", WIDTH, HEIGHT);
    ASSERT_EQ(0, window);
    TestSupport::addGameLayouts(meshStructure, instanceStructure);
    Tesk::Mixer::init();
    Tesk::Random::init(4711);
    projectileMesh = new MeshObject("Data/Meshes/projectile.obj", "Data/Textures/projectile.png", structures, 1, 1.0f);
    particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);
  }

  void TearDown() override {
    if (pool != nullptr) {
      // The pool may have registered with the game's world instead.
      for (PhysicsObject* body : pool->bodies) {
        world.RemoveDynamicObject(body);
        physicsWorld.RemoveDynamicObject(body);
      }
      delete pool;
      pool = nullptr;
    }
    delete projectileMesh;
    delete particleTexture;
  }

  void makePool(int capacity) {
    pool = new Projectiles(capacity, 20.0f, particleTexture, projectileMesh, structures, &world);
  }

  // A tank at p; registered with the world unless told otherwise.
  Tank* addTank(int side, vec3 p, bool registered = true) {
    tanks.emplace_back(new Tank(side));
    Tank* tank = tanks.back().get();
    tank->position = tank->collider.center = p;
    if (registered) world.AddDynamicObject(tank);
    return tank;
  }

  // One battle frame as the game steps it: the pool, then the world.
  void step() {
    pool->update(DT);
    world.Update(DT);
  }

  // The shooter's own bookkeeping, as the tank behaviour does it.
  int fire(vec3 from, Tank* target, Tank* shooter) {
    const int slot = pool->fire(from, target, 1.0f, 1, shooter);
    if (shooter != nullptr) shooter->projectileId = slot;
    return slot;
  }

  bool live(int slot) const { return pool->bodies[slot]->active; }

  std::vector<float> instanceRecords() {
    std::vector<float> records(pool->capacity * INSTANCE_FLOATS, -1.0f);
    const int written = pool->writeInstances(records.data());
    records.resize(written * INSTANCE_FLOATS);
    return records;
  }

  std::string startDirectory;
  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  MeshObject* projectileMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  PhysicsWorld world;
  std::vector<std::unique_ptr<Tank>> tanks;
  // Made once per test, as the game makes it once per run.
  Projectiles* pool = nullptr;
};

TEST_F(ProjectilePool, EverySlotStartsFreeWithAnInactiveShellBodyInTheWorld) {
  makePool(6);
  ASSERT_EQ(world.currentDynamicObjects, 6);
  EXPECT_EQ(pool->inactiveProjectiles, (std::set<int>{0, 1, 2, 3, 4, 5}));
  for (int i = 0; i < 6; ++i) {
    const PhysicsObject* body = pool->bodies[i];
    EXPECT_EQ(world.dynamicObjects[i], body);
    EXPECT_FALSE(body->active);
    EXPECT_EQ(body->type, PROJECTILE);
    EXPECT_TRUE(body->ignoreGravity);
    EXPECT_TRUE(body->fixedRotation);
    EXPECT_FALSE(body->kinematic);
    EXPECT_EQ(body->mass, 0.01f);
    EXPECT_EQ(body->collider.radius, 0.05f);
    EXPECT_EQ(body->owner, &pool->records[i]);
    EXPECT_EQ(pool->timeToLive[i], 0.0f);
    // No slot has flown yet, so none has a trail.
    EXPECT_EQ(pool->trails[i], nullptr);
  }
  EXPECT_EQ(pool->vertexBuffers[0], projectileMesh->vertexBuffers[0]);
  EXPECT_EQ(pool->vertexBuffers[1]->count(), 6);
}

TEST_F(ProjectilePool, ShotsTakeTheSmallestFreeSlotAndReuseEndedOnes) {
  makePool(8);
  Tank* shooter = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));

  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 0);
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 1);
  EXPECT_EQ(pool->timeToLive[1], 3.0f);
  EXPECT_EQ(pool->records[1].damage, 1);
  EXPECT_EQ(pool->records[1].shooter, shooter);
  EXPECT_EQ(pool->records[1].target, target);
  EXPECT_EQ(pool->targets[1], target);
  EXPECT_EQ(pool->shooters[1], shooter);
  EXPECT_TRUE(live(0));
  EXPECT_TRUE(live(1));

  // A slot's first shot makes its trail of 100 particles, all waiting.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(pool->trails[i], nullptr);
    EXPECT_EQ(pool->trails[i]->count, 100);
    for (float ttl : pool->trails[i]->timeToLive) EXPECT_LE(ttl, 0.0f);
  }
  EXPECT_EQ(pool->trails[2], nullptr);

  pool->kill(0, false);
  EXPECT_FALSE(live(0));
  ParticleSystem* firstTrail = pool->trails[0];
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 0);
  // A reused slot keeps its trail.
  EXPECT_EQ(pool->trails[0], firstTrail);
  EXPECT_EQ(fire(vec3(3, 7, 0), target, shooter), 2);
  EXPECT_EQ(pool->inactiveProjectiles, (std::set<int>{3, 4, 5, 6, 7}));
}

TEST_F(ProjectilePool, FullPoolStopsTheProgram) {
  EXPECT_DEATH(
      {
        makePool(2);
        Tank* target = addTank(1, vec3(40, 6, 0));
        for (int i = 0; i < 3; ++i) pool->fire(vec3(0, 7, 0), target, 1.0f, 1, nullptr);
      },
      "inactiveProjectiles.size\\(\\) > 0");
}

// The shell leaves along the line to its target at the given speed, its nose
// (the mesh's +x) turned onto that line. Standing on its target it has no
// line yet and leaves upwards; straight along -x the turn has no axis.
TEST_F(ProjectilePool, ShellLeavesTowardsItsTargetNoseFirst) {
  struct Case {
    vec3 offset;     // target - muzzle
    vec3 direction;  // expected direction of flight
  };
  const Case cases[] = {
      {vec3(0, 0, 40), vec3(0, 0, 1)},         {vec3(30, 0, 40), vec3(0.6f, 0, 0.8f)},
      {vec3(0, -3, 4), vec3(0, -0.6f, 0.8f)},  {vec3(25, 0, 0), vec3(1, 0, 0)},
      {vec3(-25, 0, 0), vec3(-1, 0, 0)},       {vec3(-25, 1e-6f, 0), vec3(-1, 0, 0)},
      {vec3(0, 0, 0), vec3(0, 1, 0)},          {vec3(1e-9f, 0, 0), vec3(0, 1, 0)},
  };
  makePool(1);
  Tank* target = addTank(1, vec3(0, 6, 0), false);
  for (const Case& c : cases) {
    const vec3 muzzle = target->position - c.offset;
    const int slot = pool->fire(muzzle, target, 2.0f, 1, nullptr);
    PhysicsObject* body = pool->bodies[slot];
    SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y << ", " << c.offset.z);
    EXPECT_EQ(body->position, muzzle);
    EXPECT_EQ(body->collider.center, muzzle);
    EXPECT_NEAR(body->velocity.x, 2 * c.direction.x, 1e-5f);
    EXPECT_NEAR(body->velocity.y, 2 * c.direction.y, 1e-5f);
    EXPECT_NEAR(body->velocity.z, 2 * c.direction.z, 1e-5f);
    const PhysicsOrientation q = body->orientation;
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);
    // The drawing matrix carries the nose (+x) onto the direction at half size.
    const vec4 nose = body->GetMatrix() * vec4(1, 0, 0, 0);
    EXPECT_NEAR(nose.x, 0.5f * c.direction.x, 1e-5f);
    EXPECT_NEAR(nose.y, 0.5f * c.direction.y, 1e-5f);
    EXPECT_NEAR(nose.z, 0.5f * c.direction.z, 1e-5f);
    pool->kill(slot, false);
  }
}

// Shells standing on their targets, shooters whose turret point is the
// target, straight shots along the x axis: nothing that reaches a body, a
// drawing matrix or the instance records is ever NaN or infinite.
TEST_F(ProjectilePool, DegenerateShotsStayFinite) {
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

// A shell on its way passes through a tank it was not fired at: that tank
// logs the contact and keeps its health, the shell flies on. Touching its
// target ends it with a hit for its shooter.
TEST_F(ProjectilePool, ShellFliesThroughOtherTanksAndEndsOnItsTarget) {
  makePool(4);
  Tank* shooter = addTank(0, vec3(-60, 6, 0));
  Tank* bystander = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));
  const int slot = fire(vec3(-3, 6, 0), target, shooter);
  PhysicsObject* body = pool->bodies[slot];

  CaptureStdout();
  world.Update(DT);
  EXPECT_EQ(GetCapturedStdout(), "Tank collided with 1\n");
  EXPECT_TRUE(live(slot));
  EXPECT_EQ(bystander->health, 10);
  EXPECT_EQ(shooter->hits, 0);
  EXPECT_EQ(shooter->projectileId, slot);

  body->position = body->collider.center = vec3(35, 6, 0);
  CaptureStdout();
  world.Update(DT);
  EXPECT_EQ(GetCapturedStdout(), "Tank collided with 1\n");
  EXPECT_FALSE(live(slot));
  EXPECT_EQ(pool->inactiveProjectiles.count(slot), 1u);
  EXPECT_EQ(target->health, 9);
  EXPECT_EQ(bystander->health, 10);
  EXPECT_EQ(shooter->hits, 1);
  EXPECT_EQ(shooter->projectileId, -1);
}

// When its time is up a shell ends; farther than the distance threshold from
// its target it counts as a hit, within it as a miss.
TEST_F(ProjectilePool, ExpiredShellCountsByItsDistanceFromTheTarget) {
  struct Case {
    float distance;
    const char* log;
    int hits;
  };
  const Case cases[] = {
      {30.0f, "Hit, killing\n", 1},
      {20.5f, "Hit, killing\n", 1},
      {20.0f, "ttl over, killing.\n", 0},
      {5.0f, "ttl over, killing.\n", 0},
      {0.0f, "ttl over, killing.\n", 0},
  };
  makePool(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "distance " << c.distance);
    Tank* shooter = addTank(0, vec3(0, 6, 0), false);
    Tank* target = addTank(1, vec3(40, 6, 0), false);
    const int slot = fire(vec3(3, 7, 0), target, shooter);
    pool->timeToLive[slot] = 0;
    pool->bodies[slot]->position = target->position + vec3(0, 0, c.distance);
    CaptureStdout();
    pool->update(DT);
    EXPECT_EQ(GetCapturedStdout(), c.log);
    EXPECT_FALSE(live(slot));
    EXPECT_EQ(shooter->hits, c.hits);
    EXPECT_EQ(shooter->projectileId, -1);
    EXPECT_EQ(target->health, 10);
  }
}

// Left to fly, a shell whose target runs away faster than it flies ends far
// from it after three seconds; one at a target out of the world's reach
// circles it and ends within the threshold.
TEST_F(ProjectilePool, ShellsEndAfterThreeSeconds) {
  struct Case {
    const char* name;
    vec3 targetVelocity;  // units per second
    const char* log;
    int hits;
  };
  const Case cases[] = {
      {"fleeing target", vec3(0, 0, 80), "Hit, killing\n", 1},
      {"standing target", vec3(0, 0, 0), "ttl over, killing.\n", 0},
  };
  makePool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tank* shooter = addTank(0, vec3(0, 6, 0), false);
    Tank* target = addTank(1, vec3(40, 6, 0), false);
    shooter->turretAngle = -1.5707964f;
    const int slot = fire(shooter->turretPoint(), target, shooter);
    int steps = 0;
    CaptureStdout();
    while (live(slot) && steps < 400) {
      target->position += c.targetVelocity * DT;
      step();
      ++steps;
    }
    EXPECT_EQ(GetCapturedStdout(), c.log);
    // 3 s of 1/60 s steps, and the step that sees the time run out.
    EXPECT_NEAR(steps, 181, 1);
    EXPECT_EQ(shooter->hits, c.hits);
    EXPECT_EQ(shooter->projectileId, -1);
  }
}

// A shell whose target left the battle ends at its next update without a
// hit, whether its time is up or not.
TEST_F(ProjectilePool, ShellOfARemovedTargetEndsWithoutAHit) {
  const float timesLeft[] = {2.5f, 0.0f};
  makePool(2);
  for (float timeLeft : timesLeft) {
    SCOPED_TRACE(testing::Message() << "time left " << timeLeft);
    Tank* shooter = addTank(0, vec3(0, 6, 0));
    Tank* target = addTank(1, vec3(40, 6, 0));
    const int slot = fire(vec3(3, 7, 0), target, shooter);
    pool->timeToLive[slot] = timeLeft;
    world.RemoveDynamicObject(target);
    pool->forgetTank(target);
    EXPECT_EQ(pool->targets[slot], nullptr);
    EXPECT_TRUE(live(slot));
    CaptureStdout();
    pool->update(DT);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(live(slot));
    EXPECT_EQ(shooter->hits, 0);
    EXPECT_EQ(shooter->projectileId, -1);
    world.RemoveDynamicObject(shooter);
  }
}

TEST_F(ProjectilePool, ForgettingATankClearsItAsShooterAndAsTargetEverywhere) {
  makePool(4);
  Tank* a = addTank(0, vec3(0, 6, 0));
  Tank* b = addTank(1, vec3(40, 6, 0));
  Tank* c = addTank(1, vec3(-40, 6, 0));
  const int aAtB = pool->fire(vec3(3, 7, 0), b, 1.0f, 1, a);
  const int bAtA = pool->fire(vec3(37, 7, 0), a, 1.0f, 1, b);
  const int cAtB = pool->fire(vec3(-37, 7, 0), b, 1.0f, 1, c);
  pool->forgetTank(a);
  EXPECT_EQ(pool->shooters[aAtB], nullptr);
  EXPECT_EQ(pool->targets[aAtB], b);
  EXPECT_EQ(pool->shooters[bAtA], b);
  EXPECT_EQ(pool->targets[bAtA], nullptr);
  EXPECT_EQ(pool->shooters[cAtB], c);
  EXPECT_EQ(pool->targets[cAtB], b);
}

// A shell whose shooter was dropped flies without the climb of the arc and
// still ends on its target, but reports to nobody.
TEST_F(ProjectilePool, ShellOfADroppedShooterStillFliesAndEndsUnreported) {
  struct Case {
    bool dropped;
    int hits;
  };
  const Case cases[] = {{false, 1}, {true, 0}};
  makePool(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped ? "dropped" : "kept");
    Tank* shooter = addTank(0, vec3(0, 6, 0));
    Tank* target = addTank(1, vec3(40, 6, 0));
    shooter->turretAngle = -1.5707964f;
    const vec3 muzzle = shooter->turretPoint();
    const int slot = fire(vec3(muzzle.x, 6, muzzle.z), target, shooter);
    if (c.dropped) pool->dropShooter(slot);
    pool->update(DT);
    const vec3 v = pool->bodies[slot]->velocity;
    if (c.dropped) {
      EXPECT_EQ(v.y, 0.0f);
    } else {
      EXPECT_GT(v.y, 9.0f);
    }
    int steps = 1;
    while (live(slot) && steps < 200) {
      world.Update(DT);
      if (live(slot)) pool->update(DT);
      ++steps;
    }
    EXPECT_FALSE(live(slot));
    EXPECT_LT(steps, 180);
    EXPECT_EQ(target->health, 9);
    EXPECT_EQ(shooter->hits, c.hits);
    // Nobody told the dropped shooter that its shot is over.
    EXPECT_EQ(shooter->projectileId, c.dropped ? slot : -1);
    world.RemoveDynamicObject(shooter);
    world.RemoveDynamicObject(target);
  }
}

// With live shells in slots 3 and 7 only, the draw has two instances, made
// from those slots in slot order.
TEST_F(ProjectilePool, OnlyLiveSlotsAreDrawnInSlotOrder) {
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

// The game's battle step advances the pool before the world: a shell is
// steered and integrated by the pool, then integrated once more by the world,
// so it covers about twice its speed times dt per frame.
TEST_F(ProjectilePool, TheGamesBattleStepMovesShellsBeforeTheWorld) {
  resetGame();
  game.projectiles = new Projectiles(4, 20.0f, particleTexture, projectileMesh, structures, &physicsWorld);
  pool = game.projectiles;
  Tank* target = addTank(1, vec3(40, 7, 0), false);
  physicsWorld.AddDynamicObject(target);
  const int slot = pool->fire(vec3(0, 7, 0), target, 1.0f, 1, nullptr);
  stepBattle(DT);
  const PhysicsObject* body = pool->bodies[slot];
  // 20 units a second towards the target, damped by 2 % at each of the two
  // integrations.
  EXPECT_NEAR(body->position.x, 20 * DT * 0.98f + 20 * DT * 0.98f * 0.98f, 1e-5f);
  EXPECT_EQ(body->position.y, 7.0f);
  EXPECT_NEAR(body->velocity.x, 20 * 0.98f * 0.98f, 1e-4f);
  physicsWorld.RemoveDynamicObject(target);
  game.projectiles = nullptr;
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

// The game's scene program draws the pool: the shells in the live slots are
// drawn, in the frame where the bodies are.
TEST_F(ProjectilePool, DrawsTheLiveShellsWithTheGameProgram) {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  makePool(10);
  Tank* target = addTank(1, vec3(0, 0, 40), false);
  for (int i = 0; i < 8; ++i) pool->fire(vec3(i < 5 ? -6.0f : 6.0f, 0, 0), target, 1.0f, 1, nullptr);
  for (int i = 0; i < 8; ++i)
    if (i != 3 && i != 7) pool->kill(i, false);

  const mat4 P = mat4::perspectiveProjection(1.0f, (float)WIDTH / HEIGHT, 0.1f, 100.0f);
  const mat4 V = mat4::lookAt(vec3(0, 12, 0.01f), vec3(0, 0, 0), vec3(0, 0, 1));
  Tesk::Graphics::begin(window);
  Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
  g.program->set();
  Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
  Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
  Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
  Tesk::Graphics::setMatrix(g.pLocation, P);
  Tesk::Graphics::setMatrix(g.vLocation, V);
  Tesk::Graphics::setFloat3(g.lightLocation, 100, 100, 100);
  pool->render(g.vLocation, g.unit, V);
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

// A shell fired from one tank at another 40 units away climbs, comes down
// on its target within three seconds, takes one point of health and gives
// its shooter a hit; on its way it trails grey smoke over the sand.
TEST_F(ProjectilePool, ShellArcsOntoItsTargetTrailingSmoke) {
  TestSupport::GameProgram g = TestSupport::loadGameProgram(structures);
  MeshObject stones("Data/Meshes/stone.obj", "Data/Textures/stone.png", structures, 64, 1.0f);
  HeightField* ground = nullptr;
  initLevel(structures, &stones, 64, &ground, 300.0f);
  MeshObject hulls("Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", structures, 2, 10.0f);
  MeshObject turrets("Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", structures, 2, 8.0f);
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
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
    g.program->set();
    Tesk::Graphics::setBlendingMode(Tesk::SourceAlpha, Tesk::InverseSourceAlpha);
    Tesk::Graphics::setRenderState(Tesk::BlendingState, true);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    Tesk::Graphics::setMatrix(g.pLocation, P);
    Tesk::Graphics::setMatrix(g.vLocation, V);
    Tesk::Graphics::setFloat3(g.lightLocation, 100, 100, -100);
    renderLevel(g.unit);
    float* h = hulls.vertexBuffers[1]->lock();
    writeTank(h, 0, *shooter, false);
    writeTank(h, 1, *target, false);
    hulls.vertexBuffers[1]->unlock();
    hulls.render(g.unit, 2);
    float* t = turrets.vertexBuffers[1]->lock();
    writeTank(t, 0, *shooter, true);
    writeTank(t, 1, *target, true);
    turrets.vertexBuffers[1]->unlock();
    turrets.render(g.unit, 2);
    pool->render(g.vLocation, g.unit, V);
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
TEST_F(ProjectilePool, FiringIsHeard) {
  ASSERT_TRUE(soundServerRuns()) << "no sound server: start the services (scripts/services.sh)";
  PrivateSink sink;
  ASSERT_FALSE(sink.module.empty());
  setenv("PULSE_SINK", sink.name.c_str(), 1);
  makePool(4);
  Tank* shooter = addTank(0, vec3(0, 6, 0));
  Tank* target = addTank(1, vec3(40, 6, 0));
  Tesk::SoundOutput::start();

  TestSupport::ChildProcess recorder({"/usr/bin/parec", "--device=" + sink.name + ".monitor", "--format=s16le",
                                      "--rate=44100", "--channels=2", "--raw", "--latency-msec=20"},
                                     "");
  recorder.drain(0.8);
  fire(shooter->turretPoint(), target, shooter);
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
