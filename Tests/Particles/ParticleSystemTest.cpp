// The particle systems' rules and the instance records drawn from them.
// Both are plain C++: these tests need no window and no GL context.
#include <gtest/gtest.h>

#include <Tesk/Random.h>

#include <cmath>
#include <string>
#include <vector>

#include "Battle/Explosion.h"
#include "Battle/ParticleSystem.h"
#include "Draw/ParticleRenderer.h"
#include "World/InstanceData.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const vec4 grey(0.5f, 0.5f, 0.5f, 1);
// Differs from grey in alpha only, so a particle blended from one to the other fades out without
// changing its hue.
const vec4 clearGrey(0.5f, 0.5f, 0.5f, 0);

// A shell trail as the game builds it.
struct Trail : ParticleSystem {
  // In order: slots, position, velocity, size, lifetime in seconds, start and end colour, gravity.
  Trail() : ParticleSystem(100, vec3(1, 2, 3), vec3(0, 10, 0), 10, 0.3f, grey, clearGrey, 0) {}
};

// Counts the slots with time left. A slot at exactly zero counts as dead, although the emitter
// cannot reuse it yet.
int liveCount(const ParticleSystem& s) {
  int n = 0;
  for (float t : s.timeToLive) n += t > 0;
  return n;
}

// Slots that were born in the last update: their life is one step short of
// the full lifetime.
std::vector<int> bornLastUpdate(const ParticleSystem& s, float dt) {
  std::vector<int> born;
  // A newborn is aged in the update that emits it, so a Trail particle shows 0.3 - 0.02 = 0.28 s.
  // The tolerance absorbs float rounding.
  for (int i = 0; i < s.count; ++i)
    if (std::abs(s.timeToLive[i] - (s.lifetime - dt)) < 1e-6f) born.push_back(i);
  return born;
}

TEST(Particles, NewSystemIsDeadWithItsEmitterBoxAroundThePosition) {
  Trail trail;
  EXPECT_EQ(liveCount(trail), 0);
  for (int i = 0; i < trail.count; ++i) {
    EXPECT_EQ(trail.timeToLive[i], 0);
    EXPECT_EQ(trail.positions[i], vec3(0, 0, 0));
    EXPECT_EQ(trail.velocities[i], vec3(0, 0, 0));
  }
  EXPECT_FLOAT_EQ(trail.spawnTimer, 0.05f);
  EXPECT_EQ(trail.size, 10);
  // The box reaches 0.1 to each side of the position on every axis: x = 1 gives 0.9 to 1.1.
  EXPECT_EQ(trail.emitMin, vec3(0.9f, 1.9f, 2.9f));
  EXPECT_EQ(trail.emitMax, vec3(1.1f, 2.1f, 3.1f));
  trail.setVelocity(vec3(0, 1, 0));
  EXPECT_EQ(trail.velocity, vec3(0, 1, 0));
}

// The timer starts at 0.05 and loses 0.02 per update: 0.03, 0.01, then -0.01, which emits and sets
// it back to the full 0.05. The overshoot is not carried over, so births are 0.06 s apart, not
// 0.05. After update 30 the particles born at updates 18, 21, 24, 27 and 30 are alive; the one
// from update 15 has been aged 16 times, 0.32 s, and is dead.
TEST(Particles, EmitsOnEveryThirdUpdateAtFiftyHertz) {
  Trail trail;
  const float dt = 0.02f;
  const float timers[3] = {0.03f, 0.01f, 0.05f};
  int nextSlot = 0;
  for (int update = 1; update <= 30; ++update) {
    trail.update(dt);
    EXPECT_NEAR(trail.spawnTimer, timers[(update - 1) % 3], 1e-6f) << "update " << update;
    std::vector<int> born = bornLastUpdate(trail, dt);
    if (update % 3 == 0) {
      // The smallest dead slot that has been stepped below zero.
      ASSERT_EQ(born.size(), 1u) << "update " << update;
      // Slots are handed out in rising order only until the first one is free again. Slot 0, born
      // at update 3, has been aged 15 times after update 17, which leaves 0.3 - 0.3, so rounding
      // decides whether update 18 may reuse it.
      if (update <= 15) {
        EXPECT_EQ(born[0], nextSlot++);
      }
    } else {
      EXPECT_TRUE(born.empty()) << "update " << update;
    }
  }
  // A particle lives 0.3 s and one is born every 0.06 s.
  EXPECT_EQ(liveCount(trail), 5);
}

TEST(Particles, EmittedParticleStartsInTheBoxWithTheSystemVelocityAndMoves) {
  ParticleSystem s(3, vec3(10, 20, 30), vec3(0, 10, 0), 10, 1.0f, grey, clearGrey, 5);
  s.timeToLive = {0.5f, -0.1f, -0.1f};
  // Less than one step remains, so the next update is due to emit.
  s.spawnTimer = 0.01f;
  s.update(0.02f);
  // Slot 1 is the first dead one.
  EXPECT_FLOAT_EQ(s.timeToLive[1], 0.98f);
  // Only one particle is born per due update; the other dead slot just keeps ageing, from -0.1 to
  // -0.12.
  EXPECT_FLOAT_EQ(s.timeToLive[2], -0.12f);
  // Gravity already acts in the update of the birth: 10 - 5 * 0.02 = 9.9.
  EXPECT_FLOAT_EQ(s.velocities[1].y, 10 - 5 * 0.02f);
  // The move uses the velocity after gravity, so stepping back with that same velocity recovers
  // the point of birth. The bounds below are the emitter box, widened a little for rounding.
  const vec3 start = s.positions[1] - s.velocities[1] * 0.02f;
  EXPECT_GE(start.x, 9.9f - 1e-5f);
  EXPECT_LE(start.x, 10.1f + 1e-5f);
  EXPECT_GE(start.y, 19.9f - 1e-5f);
  EXPECT_LE(start.y, 20.1f + 1e-5f);
  EXPECT_GE(start.z, 29.9f - 1e-5f);
  EXPECT_LE(start.z, 30.1f + 1e-5f);
}

struct SlotCase {
  const char* name;
  // The life left before the update, which decides whether the slot is free.
  float timeToLive;
  bool emitted;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotTest, OnlyASlotBelowZeroTakesAParticle) {
  const SlotCase& c = GetParam();
  ParticleSystem s(1, vec3(0, 0, 0), vec3(0, 1, 0), 1, 1.0f, grey, clearGrey, 0);
  s.timeToLive[0] = c.timeToLive;
  s.spawnTimer = 0.01f;
  s.update(0.02f);
  // The slot is tested before it is aged. A taken slot restarts at 1 and loses the step, giving
  // 0.98; a refused one only ages, so exactly zero becomes -0.02.
  EXPECT_FLOAT_EQ(s.timeToLive[0], c.emitted ? 0.98f : c.timeToLive - 0.02f);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Slots, SlotTest,
                         ::testing::Values(SlotCase{"ExactlyZero", 0.0f, false}, SlotCase{"BelowZero", -0.001f, true},
                                           SlotCase{"Alive", 0.5f, false}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// A new system's slots start at exactly zero, so its first due emission finds none free. That
// update takes the slot to -0.02, and the next due one fills it. The timer is set by hand before
// both updates to make each of them due.
TEST(Particles, SlotAtZeroIsTakenAfterOneMoreUpdate) {
  ParticleSystem s(1, vec3(0, 0, 0), vec3(0, 1, 0), 1, 1.0f, grey, clearGrey, 0);
  s.spawnTimer = 0.01f;
  s.update(0.02f);
  EXPECT_FLOAT_EQ(s.timeToLive[0], -0.02f);
  s.spawnTimer = 0.01f;
  s.update(0.02f);
  EXPECT_FLOAT_EQ(s.timeToLive[0], 0.98f);
}

TEST(Particles, ExplosionBurstsOnceAndFinishesAfterTheThirdHalfSecond) {
  Tesk::Random::init(1);
  Explosion e(200, vec3(0, 10, 0), 3, 10);
  EXPECT_FALSE(e.isFinished());
  // With a lifetime of 1 s, steps of 0.5 s leave 0.5, 0 and -0.5 s in turn, values that floats
  // hold exactly.
  e.update(0.5f);
  EXPECT_TRUE(e.spawned);
  EXPECT_EQ(liveCount(e), 200);
  for (int i = 0; i < e.count; ++i) {
    const vec3 v = e.velocities[i] + vec3(0, 10 * 0.5f, 0);  // before this update's gravity
    EXPECT_GE(v.x, -7.0f);
    EXPECT_LE(v.x, 7.0f);
    EXPECT_GE(v.y, 10.0f - 1e-5f);
    EXPECT_LE(v.y, 15.0f + 1e-5f);
    EXPECT_GE(v.z, -7.0f);
    EXPECT_LE(v.z, 7.0f);
    // Undoes the move to find the point of birth, which lies within 3 of the centre: y from 10 - 3
    // = 7 to 10 + 3 = 13.
    const vec3 start = e.positions[i] - e.velocities[i] * 0.5f;
    EXPECT_GE(start.x, -3.0f - 1e-4f);
    EXPECT_LE(start.x, 3.0f + 1e-4f);
    EXPECT_GE(start.y, 7.0f - 1e-4f);
    EXPECT_LE(start.y, 13.0f + 1e-4f);
  }
  EXPECT_FALSE(e.isFinished());
  e.update(0.5f);  // every particle dies now, but they were alive before
  EXPECT_EQ(liveCount(e), 0);
  EXPECT_FALSE(e.isFinished());
  e.update(0.5f);
  // An explosion finishes in the update that finds no particle alive at its start, which is one
  // update after the last particles died.
  EXPECT_TRUE(e.isFinished());
  // It never emits again.
  e.update(0.5f);
  EXPECT_EQ(liveCount(e), 0);
  EXPECT_TRUE(e.isFinished());
}

TEST(Particles, ARestartedExplosionBurstsAsANewOneWould) {
  // A burnt-out explosion kept by the tank system for the next tank that
  // dies: restarted elsewhere, it draws the same chance and moves the same as
  // one made there.
  Explosion kept(200, vec3(0, 10, 0), 3, 10);
  Tesk::Random::init(1);
  // Three updates finish it; the fourth leaves the slots further below zero than a new
  // explosion's, so restart has real leftovers to clear.
  for (int i = 0; i < 4; ++i) kept.update(0.5f);
  ASSERT_TRUE(kept.isFinished());
  const vec3 there(40, 6, -25);
  kept.restart(there);
  EXPECT_FALSE(kept.spawned);
  EXPECT_FALSE(kept.isFinished());
  EXPECT_EQ(liveCount(kept), 0);

  Explosion made(200, there, 3, 10);
  // Both explosions exist before the generator is rewound, and each then runs all its updates from
  // the same seed. Interleaving the updates would split one random sequence between them and make
  // the comparison meaningless.
  Tesk::Random::restart(2);
  const float dts[] = {0.25f, 0.25f};  // alive still: every particle is compared in flight
  for (float dt : dts) kept.update(dt);
  Tesk::Random::restart(2);
  for (float dt : dts) made.update(dt);
  ASSERT_EQ(kept.count, made.count);
  // Exact equality is intended: the same draws and the same arithmetic in the same slot order must
  // give identical floats.
  for (int i = 0; i < made.count; ++i) {
    EXPECT_EQ(kept.positions[i], made.positions[i]) << i;
    EXPECT_EQ(kept.velocities[i], made.velocities[i]) << i;
    EXPECT_EQ(kept.timeToLive[i], made.timeToLive[i]) << i;
  }
  EXPECT_EQ(kept.isFinished(), made.isFinished());
  // The emitter box has to move with the restart: around (40, 6, -25) it spans x from 37 to 43.
  EXPECT_EQ(kept.emitMin, made.emitMin);
  EXPECT_EQ(kept.emitMax, made.emitMax);
}

TEST(Particles, ExplosionUpdatedThroughTheBaseStillBurstsOnlyOnce) {
  // The renderer and owners may hold an explosion as a plain particle system:
  // updating it through that pointer must not start a continuous emission.
  Tesk::Random::init(2);
  Explosion e(20, vec3(0, 10, 0), 3, 10);
  ParticleSystem* system = &e;
  system->update(0.5f);
  EXPECT_EQ(liveCount(e), 20);
  // These are five more seconds, far beyond the 1 s lifetime. Had the base class's timed emission
  // run, a particle born in the last update would still have 0.5 s left and be counted below.
  for (int i = 0; i < 10; ++i) system->update(0.5f);
  EXPECT_EQ(liveCount(e), 0);
  EXPECT_TRUE(e.isFinished());
}

TEST(Particles, ExplosionUsesTheSparkSettings) {
  Explosion e(5, vec3(1, 2, 3), 3, 10);
  // The third argument is half the box's edge: (1, 2, 3) minus and plus 3 on each axis.
  EXPECT_EQ(e.emitMin, vec3(-2, -1, 0));
  EXPECT_EQ(e.emitMax, vec3(4, 5, 6));
  EXPECT_EQ(e.lifetime, 1.0f);
  EXPECT_EQ(e.size, 7);
  // Green is the channel that falls from full to none, which takes the sparks from yellow through
  // orange.
  EXPECT_EQ(e.colorStart.y, 1);
  EXPECT_EQ(e.colorEnd.y, 0);
  EXPECT_EQ(e.gravity, 10);
}

// With no slots, the first update already finds nothing alive, so the wait for the last particles
// to die is skipped.
TEST(Particles, ExplosionWithoutParticlesFinishesAtOnce) {
  Explosion e(0, vec3(0, 0, 0), 3, 10);
  e.update(0.01f);
  EXPECT_TRUE(e.isFinished());
}

struct TintCase {
  const char* name;
  float timeLeft;  // as a share of the lifetime
  vec4 expected;
};

void PrintTo(const TintCase& c, std::ostream* os) { *os << c.name; }

class TintTest : public ::testing::TestWithParam<TintCase> {};

// The tint is end + (start - end) * share of life left. For Tenth, green is 0.1 and alpha is 0.5 +
// 0.5 * 0.1 = 0.55. The lifetime is 2 s so that seconds left and share left differ: at Half, 1 s
// remains but the share is 0.5.
TEST_P(TintTest, BlendsFromStartToEndColour) {
  const TintCase& c = GetParam();
  ParticleSystem s(2, vec3(0, 0, 0), vec3(0, 1, 0), 7, 2.0f, vec4(1, 1, 0, 1), vec4(1, 0, 0, 0.5f), 0);
  // Slot 0 is dead, so the live particle of slot 1 must land in record 0.
  s.timeToLive = {0, c.timeLeft * s.lifetime};
  float records[2 * INSTANCE_FLOATS];
  ASSERT_EQ(writeParticleRecords(s, records, mat4::identity()), 1);
  const float* tint = records + INSTANCE_TINT_OFFSET;
  EXPECT_FLOAT_EQ(tint[0], c.expected.x);
  EXPECT_FLOAT_EQ(tint[1], c.expected.y);
  EXPECT_FLOAT_EQ(tint[2], c.expected.z);
  EXPECT_FLOAT_EQ(tint[3], c.expected.w);
}

INSTANTIATE_TEST_SUITE_P(Tints, TintTest,
                         ::testing::Values(TintCase{"New", 1.0f, vec4(1, 1, 0, 1)},
                                           TintCase{"Half", 0.5f, vec4(1, 0.5f, 0, 0.75f)},
                                           TintCase{"Tenth", 0.1f, vec4(1, 0.1f, 0, 0.55f)}),
                         [](const ::testing::TestParamInfo<TintCase>& info) { return std::string(info.param.name); });

TEST(Particles, InstancesFaceTheCameraAtTheLiveParticles) {
  ParticleSystem s(4, vec3(0, 0, 0), vec3(0, 1, 0), 10, 1.0f, grey, clearGrey, 0);
  s.timeToLive = {0, 0.5f, -1, 0.25f};
  s.positions = {vec3(9, 9, 9), vec3(1, 2, 3), vec3(8, 8, 8), vec3(-4, 5, 6)};
  const mat4 V = mat4::lookAt(vec3(0, 50, -20), vec3(0, 0, 0), vec3(0, 0, 1));
  // The buffer has room for every slot and is filled with a marker value, so a write past the live
  // records shows up.
  std::vector<float> records(4 * INSTANCE_FLOATS, -7);
  ASSERT_EQ(writeParticleRecords(s, records.data(), V), 2);
  // Live particles are packed without gaps in slot order: slots 1 and 3 become records 0 and 1.
  const vec3 expected[2] = {vec3(1, 2, 3), vec3(-4, 5, 6)};
  for (int k = 0; k < 2; ++k) {
    mat4 M, N;
    for (int i = 0; i < 16; ++i) {
      M.data[i] = records[k * INSTANCE_FLOATS + i];
      N.data[i] = records[k * INSTANCE_FLOATS + INSTANCE_N_OFFSET + i];
    }
    // Column 3 of the matrix holds the translation, which is the particle's position.
    EXPECT_NEAR(M.get(0, 3), expected[k].x, 1e-5f);
    EXPECT_NEAR(M.get(1, 3), expected[k].y, 1e-5f);
    EXPECT_NEAR(M.get(2, 3), expected[k].z, 1e-5f);
    // Seen from the camera, the quad is upright and square, 0.2 of its size.
    const mat4 view = V * M;
    // The view's rotation cancels the one in M, leaving the bare scale. It is 0.2 whatever the
    // system's size: 10 here, and 7 for the sparks in the next test.
    EXPECT_NEAR(view.get(0, 0), 0.2f, 1e-5f);
    EXPECT_NEAR(view.get(1, 1), 0.2f, 1e-5f);
    EXPECT_NEAR(view.get(2, 2), 0.2f, 1e-5f);
    EXPECT_NEAR(view.get(0, 1), 0, 1e-5f);
    EXPECT_NEAR(view.get(1, 0), 0, 1e-5f);
    const mat4 expectedN = normalMatrix(M);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(N.data[i], expectedN.data[i]);
  }
  EXPECT_EQ(records[2 * INSTANCE_FLOATS], -7);  // nothing beyond the live records
}

TEST(Particles, SparkMatricesEqualTheProductAndItsInverseTranspose) {
  // The records of an explosion's sparks against M = translation(p) × S(0.2)
  // × R and its normal matrix computed by the general inverse, for the
  // game's cameras and others, with sparks near and far.
  struct Case {
    const char* what;
    vec3 eye, at, up;
  };
  // The up vector must not be parallel to the line of sight, or lookAt has no sideways axis; a
  // camera looking straight down y therefore uses z as up.
  const Case cases[] = {
      {"straight down after the intro", vec3(0, 150, 0), vec3(0, 149, 0), vec3(0, 0, 1)},
      {"oblique during the intro", vec3(10, 80, -5), vec3(10, 79, -4.5f), vec3(0, 0, 1)},
      {"low, looking along the ground", vec3(-140, 10, 140), vec3(-139, 9, 141), vec3(0, 0, 1)},
      {"tilted, y up", vec3(30, 20, -60), vec3(-5, 3, 7), vec3(0, 1, 0)},
  };
  const vec3 positions[] = {vec3(0, 0, 0), vec3(1, 2, 3), vec3(-149.5f, 8, 149.9f), vec3(120, 40, -75),
                            vec3(1000, -300, 999)};
  const int n = (int)(sizeof positions / sizeof positions[0]);
  // Never updated: positions and lives are set by hand, and all slots are alive, so record k
  // belongs to positions[k].
  Explosion sparks(n, vec3(0, 0, 0), 3, 10);
  for (int k = 0; k < n; ++k) {
    sparks.positions[k] = positions[k];
    sparks.timeToLive[k] = 0.5f;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const mat4 V = mat4::lookAt(c.eye, c.at, c.up);
    // The inverse of the view is the camera's own placement; with its translation column cleared,
    // only the rotation that turns a quad towards the camera remains.
    mat4 R = Tesk::inverse(V);
    for (int row = 0; row < 3; ++row) R.set(row, 3, 0);
    std::vector<float> records(n * INSTANCE_FLOATS);
    ASSERT_EQ(writeParticleRecords(sparks, records.data(), V), n);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      const vec3 p = positions[k];
      // Read from the right: rotate, scale, then move. Moving first would rotate and shrink the
      // position too.
      const mat4 M = mat4::translation(p.x, p.y, p.z) * mat4::scale(0.2f, 0.2f, 0.2f) * R;
      const mat4 N = normalMatrix(M);
      for (int i = 0; i < 16; ++i) {
        const float* record = records.data() + k * INSTANCE_FLOATS;
        // The tolerance grows with the entry, since float error does: about 0.001 for a coordinate
        // of 1000, 1e-6 near zero.
        EXPECT_NEAR(record[i], M.data[i], 1e-6f * (1 + std::abs(M.data[i]))) << "M " << i;
        EXPECT_NEAR(record[INSTANCE_N_OFFSET + i], N.data[i], 1e-5f * (1 + std::abs(N.data[i]))) << "N " << i;
      }
    }
  }
}

TEST(Particles, NoLiveParticleWritesNoInstance) {
  Trail trail;
  // Room for one record is enough for the trail's 100 slots only because all of them are dead.
  float record[INSTANCE_FLOATS];
  EXPECT_EQ(writeParticleRecords(trail, record, mat4::identity()), 0);
}

}  // namespace
