/*
 * Pins down what one PhysicsWorld::Update does to its registered bodies: which overlapping pairs
 * are reported and in what order, how bodies are integrated, and what happens when a callback adds
 * or removes bodies during the walk. The fixture creates and owns the bodies, while the world is
 * handed raw pointers to them; their callbacks append to a shared report list that the tests
 * compare with an expected sequence. Separate tests exercise PhysicsObject without a world, and
 * death tests fill the fixed-size registries past their limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PhysicsWorld.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

// With eps 0 the comparison is exact, which the tests use to show that a value was left untouched
// and not merely changed by little.
void expectVec(vec3 actual, vec3 expected, float eps = 1e-6f) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// One callback call: which body was told, and the partner it was told about.
struct Report {
  std::string body;
  COLLIDING_OBJECT partnerType;
  void* partnerOwner;
  // Lets whole report lists be compared, so a wrong order fails as well as a wrong entry. Owners
  // are compared by address.
  bool operator==(const Report& o) const {
    return body == o.body && partnerType == o.partnerType && partnerOwner == o.partnerOwner;
  }
};

// GoogleTest prints reports through this when two lists differ.
std::ostream& operator<<(std::ostream& os, const Report& r) {
  return os << r.body << "(" << r.partnerType << ", " << r.partnerOwner << ")";
}

// A world with bodies set up like the game's: tanks (kinematic, radius 6)
// and projectiles (integrated, radius 0.05). Every callback appends a report.
struct PhysicsWorldFixture : ::testing::Test {
  PhysicsWorld world;
  // Bodies are held by pointer so that the addresses given to the world stay valid when this
  // vector grows.
  std::vector<std::unique_ptr<PhysicsObject>> bodies;
  std::vector<Report> reports;
  // The addresses serve as distinct owner identities and the values are not used. Body i takes tag
  // i, so a test can create at most 16 bodies through the fixture.
  int ownerTags[16] = {};

  // Creates a body with gravity off and rotation fixed but does not register it. Tests add it
  // themselves, because the order of registration decides the order of the reports.
  PhysicsObject* body(const std::string& name, COLLIDING_OBJECT type, bool kinematic, float radius, vec3 position) {
    auto b = std::make_unique<PhysicsObject>(type, true, true, kinematic, type == TANK ? 10.0f : 0.01f);
    b->collider.radius = radius;
    b->position = position;
    b->collider.center = position;
    // Read before the push_back below, so the size is still the index of this new body.
    b->owner = &ownerTags[bodies.size()];
    // Must be taken before the move, which leaves b empty.
    PhysicsObject* p = b.get();
    // The name is captured by value since the argument may be a temporary that is gone when the
    // callback runs.
    b->callback = [this, name](COLLIDING_OBJECT t, void* o) { reports.push_back({name, t, o}); };
    bodies.push_back(std::move(b));
    return p;
  }
  PhysicsObject* tank(const std::string& name, vec3 position) { return body(name, TANK, true, 6, position); }
  PhysicsObject* projectile(const std::string& name, vec3 position) {
    return body(name, PROJECTILE, false, 0.05f, position);
  }

  // Copies the occupied slots in order, so tests can check both membership and position in the
  // array.
  std::vector<PhysicsObject*> registered() const {
    return std::vector<PhysicsObject*>(world.dynamicObjects, world.dynamicObjects + world.currentDynamicObjects);
  }
};

TEST_F(PhysicsWorldFixture, GravityStepAppliesWeightThenIntegrates) {
  PhysicsObject b(PROJECTILE, false, true, false, 10);
  world.AddDynamicObject(&b);
  // The force is observed while the step runs: a partner later in the list
  // reports the pair before the body is integrated.
  PhysicsObject* probe = tank("probe", vec3(0, 0, 0));
  // The probe sits at the same place as b and is of another kind, so the pair is reported while b
  // still carries its weight.
  vec3 forceDuringStep;
  b.callback = [&](COLLIDING_OBJECT, void*) { forceDuringStep = b.force; };
  world.AddDynamicObject(probe);

  world.Update(0.1f);

  // Weight is 10 * -9.81 = -98.1. The velocity becomes -98.1 / 10 * 0.1 = -0.981, damped by 0.98
  // to -0.96138, and this damped value times 0.1 is the move. The force is cleared afterwards, so
  // it does not build up over steps.
  expectVec(forceDuringStep, vec3(0, -98.1f, 0));
  expectVec(b.velocity, vec3(0, -0.96138f, 0));
  expectVec(b.position, vec3(0, -0.096138f, 0));
  expectVec(b.force, vec3(0, 0, 0), 0);
  EXPECT_EQ(b.collider.center, b.position);
}

// The second constructor argument turns gravity off and the fourth makes the body kinematic.
// Either one alone must keep the weight away.
TEST_F(PhysicsWorldFixture, NoGravityForIgnoringOrKinematicBodies) {
  PhysicsObject ignoring(PROJECTILE, true, true, false, 10);
  PhysicsObject kinematic(PROJECTILE, false, true, true, 10);
  world.AddDynamicObject(&ignoring);
  world.AddDynamicObject(&kinematic);
  world.Update(0.1f);
  expectVec(ignoring.velocity, vec3(0, 0, 0), 0);
  expectVec(kinematic.velocity, vec3(0, 0, 0), 0);
  expectVec(kinematic.force, vec3(0, 0, 0), 0);
}

struct PairCase {
  const char* name;
  COLLIDING_OBJECT secondType;
  float secondRadius;
  float distance;  // negative: exactly the sum of the radii
  bool secondActive;
  bool reported;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface. TestWithParam would bring in a second Test base.
class PairTest : public PhysicsWorldFixture, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairTest, ReportsOverlapsOfDifferentKindsOnly) {
  const PairCase& c = GetParam();
  PhysicsObject* first = tank("tank", vec3(1, 2, 3));
  // The touching distance is summed from the actual radii, 6 + 0.05 = 6.05, so it follows a change
  // of either one.
  float distance = c.distance < 0 ? first->collider.radius + c.secondRadius : c.distance;
  PhysicsObject* second = body("other", c.secondType, c.secondType == TANK, c.secondRadius, vec3(1 + distance, 2, 3));
  second->active = c.secondActive;
  // Both bodies get a velocity so that an unwanted contact response would show as a change.
  second->velocity = vec3(0.5f, 0, 0);
  first->velocity = vec3(0, 0.25f, 0);
  world.AddDynamicObject(first);
  world.AddDynamicObject(second);

  world.Update(0.1f);

  if (c.reported) {
    // The later body's callback first, each told about the other.
    std::vector<Report> expected = {{"other", TANK, first->owner}, {"tank", c.secondType, second->owner}};
    EXPECT_EQ(reports, expected);
  } else {
    EXPECT_TRUE(reports.empty());
  }
  // Contacts between bodies change no velocity; the kinematic tank is not moved.
  expectVec(first->velocity, vec3(0, 0.25f, 0), 0);
  expectVec(first->position, vec3(1, 2, 3), 0);
  // An active projectile is integrated, so its speed is damped to 0.5 * 0.98 = 0.49. A tank is
  // kinematic and an inactive body is skipped, so both keep exactly 0.5.
  if (c.secondType == PROJECTILE && c.secondActive) {
    expectVec(second->velocity, vec3(0.5f * 0.98f, 0, 0));
  } else {
    expectVec(second->velocity, vec3(0.5f, 0, 0), 0);
  }
}

// At distance 6 the centres are closer than 6.05 and the pair is reported; at exactly the sum of
// the radii it is not. Two tanks in the same place stay silent because they are of the same kind.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairTest,
    ::testing::Values(PairCase{"ProjectileSixAway", PROJECTILE, 0.05f, 6.0f, true, true},
                      PairCase{"ProjectileTouching", PROJECTILE, 0.05f, -1, true, false},
                      PairCase{"ProjectileInside", PROJECTILE, 0.05f, 0.0f, true, true},
                      PairCase{"TankOnTopOfTank", TANK, 6.0f, 0.0f, true, false},
                      PairCase{"InactiveProjectile", PROJECTILE, 0.05f, 1.0f, false, false}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// With the registration order reversed the tank is told first, so the order follows the position
// in the list and not the kind of body.
TEST_F(PhysicsWorldFixture, ProjectileEarlierInTheListIsToldSecond) {
  PhysicsObject* p = projectile("projectile", vec3(6, 0, 0));
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  world.AddDynamicObject(p);
  world.AddDynamicObject(t);
  world.Update(0.01f);
  std::vector<Report> expected = {{"tank", PROJECTILE, p->owner}, {"projectile", TANK, t->owner}};
  EXPECT_EQ(reports, expected);
}

TEST_F(PhysicsWorldFixture, HandleCollisionTellsThePartnerFirstAndMovesNothing) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(0, 6, 0));
  p->velocity = vec3(0, -1, 0);
  // The receiver plays the part of the earlier body in the list, and its partner is told before
  // it.
  t->HandleCollision(p, 0.1f);
  std::vector<Report> expected = {{"projectile", TANK, t->owner}, {"tank", PROJECTILE, p->owner}};
  EXPECT_EQ(reports, expected);
  expectVec(p->velocity, vec3(0, -1, 0), 0);
  expectVec(p->position, vec3(0, 6, 0), 0);
}

// The overlap, the velocity and the enabled gravity would each leave a trace if the inactive body
// were processed.
TEST_F(PhysicsWorldFixture, InactiveBodyIsNeitherIntegratedNorReporting) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  p->active = false;
  p->velocity = vec3(0, 0, 3);
  p->ignoreGravity = false;
  world.AddDynamicObject(p);
  world.AddDynamicObject(t);
  world.Update(0.1f);
  EXPECT_TRUE(reports.empty());
  expectVec(p->velocity, vec3(0, 0, 3), 0);
  expectVec(p->position, vec3(1, 0, 0), 0);
  expectVec(p->force, vec3(0, 0, 0), 0);
}

// Gravity is switched on and a velocity set, so the unchanged values come from the kinematic flag
// alone. The two reports show that the overlap test still ran.
TEST_F(PhysicsWorldFixture, KinematicBodyIsTestedButNotMoved) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  t->velocity = vec3(2, 0, 0);
  t->ignoreGravity = false;
  PhysicsObject* p = projectile("projectile", vec3(3, 0, 0));
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  world.Update(0.1f);
  EXPECT_EQ(reports.size(), 2u);
  expectVec(t->velocity, vec3(2, 0, 0), 0);
  expectVec(t->position, vec3(0, 0, 0), 0);
  expectVec(t->force, vec3(0, 0, 0), 0);
}

// One missing callback silences the whole pair: the projectile has a callback but is not told
// either. The message is printed once.
TEST_F(PhysicsWorldFixture, EarlierBodyWithoutCallbackIsLoggedAndSkipped) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  t->callback = nullptr;
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  ::testing::internal::CaptureStdout();
  world.Update(0.1f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No callback\n");
  EXPECT_TRUE(reports.empty());
}

// The same outcome with the roles exchanged: the tank, which does have a callback, hears nothing.
TEST_F(PhysicsWorldFixture, LaterBodyWithoutCallbackIsLoggedAndSkipped) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  p->callback = nullptr;
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  ::testing::internal::CaptureStdout();
  world.Update(0.1f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No callback\n");
  EXPECT_TRUE(reports.empty());
}

TEST(PhysicsObject, ConstructorDefaults) {
  PhysicsObject b(TANK, true, false, true, 10);
  EXPECT_EQ(b.type, TANK);
  EXPECT_TRUE(b.active);
  EXPECT_EQ(b.owner, nullptr);
  EXPECT_EQ(b.orientation.w, 1);
  EXPECT_EQ(b.collider.radius, 0.5f);
  EXPECT_FALSE(b.callback);
  // Solid sphere inertia: 2/5 * 10 * 0.5^2 = 1, so the matrix and its inverse are both the
  // identity for this mass.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(b.inertia.get(r, c), r == c ? 1.0f : 0.0f);
      EXPECT_FLOAT_EQ(b.inverseInertia.get(r, c), r == c ? 1.0f : 0.0f);
    }
  PhysicsObject light(PROJECTILE, true, true, false, 0.01f);
  // 2/5 * 0.01 * 0.25 = 0.001, whose inverse is 1000. It is set although this body has fixed
  // rotation.
  EXPECT_FLOAT_EQ(light.inverseInertia.get(1, 1), 1000.0f);
}

// The spin is damped first, to 0.98, and half of it times dt is added to the orientation: 0.5 *
// 0.98 * 0.1 = 0.049 in z. That w stays at 1 shows the quaternion was not brought back to unit
// length.
TEST(PhysicsObject, AngularStepTurnsTheOrientationWithoutNormalising) {
  PhysicsObject b(PROJECTILE, true, false, false, 1);
  b.angularVelocity = vec3(0, 0, 1);
  b.Integrate(0.1f);
  expectVec(b.angularVelocity, vec3(0, 0, 0.98f));
  EXPECT_FLOAT_EQ(b.orientation.w, 1);
  EXPECT_FLOAT_EQ(b.orientation.x, 0);
  EXPECT_FLOAT_EQ(b.orientation.y, 0);
  EXPECT_FLOAT_EQ(b.orientation.z, 0.049f);
}

// The third constructor argument fixes the rotation, so the spin is neither damped nor applied.
TEST(PhysicsObject, FixedRotationKeepsSpinAndOrientation) {
  PhysicsObject b(PROJECTILE, true, true, false, 1);
  b.angularVelocity = vec3(0, 0, 1);
  b.Integrate(0.1f);
  expectVec(b.angularVelocity, vec3(0, 0, 1), 0);
  EXPECT_EQ(b.orientation.z, 0);
}

TEST(PhysicsObject, AddVelocityIgnoresMassAndForceDoesNot) {
  PhysicsObject b(PROJECTILE, true, true, false, 4);
  b.AddVelocity(vec3(1, 0, 0));
  expectVec(b.velocity, vec3(1, 0, 0), 0);
  // Forces add up until the next Integrate: 8 + 8 = 16, and 16 / 4 * 0.5 = 2, which damping turns
  // into 1.96.
  b.ApplyForce(vec3(0, 8, 0));
  b.ApplyForce(vec3(0, 8, 0));
  b.Integrate(0.5f);
  // (v + F / m * dt) * 0.98, then moved by the damped velocity.
  expectVec(b.velocity, vec3(0.98f, 1.96f, 0));
  expectVec(b.position, vec3(0.49f, 0.98f, 0));
}

TEST(PhysicsObject, GetMatrixOfZeroOrientationIsTranslationTimesHalfScale) {
  PhysicsObject b(PROJECTILE, true, true, false, 1);
  b.position = vec3(1, 2, 3);
  b.orientation = PhysicsOrientation{0, 0, 0, 0};
  mat4 m = b.GetMatrix();
  // A zero quaternion has no length to divide by. GetMatrix replaces it with the identity rotation
  // and stores that in the body.
  EXPECT_EQ(b.orientation.w, 1);
  EXPECT_EQ(b.orientation.x, 0);
  mat4 expected = mat4::translation(1, 2, 3) * mat4::scale(0.5f, 0.5f, 0.5f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

TEST(PhysicsObject, GetMatrixNormalisesAndRotatesBeforeScaling) {
  PhysicsObject b(PROJECTILE, true, true, false, 1);
  b.position = vec3(10, 0, 0);
  // A quarter turn about z, stored at twice its length.
  b.orientation = PhysicsOrientation{2, 0, 0, 2};
  mat4 m = b.GetMatrix();
  const float h = std::sqrt(0.5f);
  // GetMatrix writes the normalised orientation back, so calling it changes the body: 2 / sqrt(8)
  // = sqrt(0.5).
  EXPECT_FLOAT_EQ(b.orientation.w, h);
  EXPECT_FLOAT_EQ(b.orientation.z, h);
  // The point (1, 0, 0) is scaled to (0.5, 0, 0), turned to (0, 0.5, 0) and moved to (10, 0.5, 0).
  vec4 p = m * vec4(1, 0, 0, 1);
  EXPECT_NEAR(p.x, 10, 1e-6f);
  EXPECT_NEAR(p.y, 0.5f, 1e-6f);
  EXPECT_NEAR(p.z, 0, 1e-6f);
  EXPECT_FLOAT_EQ(p.w, 1);
}

// Outside a step a removal takes effect at once and does not keep the order: taking a out of {a,
// b, c} puts c in slot 0. Removing the last body just shortens the list, and removing an
// unregistered one leaves it as it was.
TEST_F(PhysicsWorldFixture, RemovingMovesTheLastBodyIntoTheGap) {
  PhysicsObject* a = projectile("a", vec3(0, 0, 0));
  PhysicsObject* b = projectile("b", vec3(0, 0, 0));
  PhysicsObject* c = projectile("c", vec3(0, 0, 0));
  PhysicsObject* stranger = projectile("d", vec3(0, 0, 0));
  world.RemoveDynamicObject(a);  // empty world: nothing happens
  EXPECT_EQ(world.currentDynamicObjects, 0);
  world.AddDynamicObject(a);
  world.AddDynamicObject(b);
  world.AddDynamicObject(c);
  world.RemoveDynamicObject(stranger);
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{a, b, c}));
  world.RemoveDynamicObject(a);
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{c, b}));
  world.RemoveDynamicObject(b);
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{c}));
}

// Callbacks that change the registry while Update walks it. A removed body is
// never touched again in that step and bodies do not move until it ends; a
// body registered in a callback takes part in the rest of the step.

TEST_F(PhysicsWorldFixture, PartnerCallbackRemovingTheEarlierBodySkipsItsCallbackAndRest) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  // Made non-kinematic and given a velocity so that the rest of the step would have something to
  // integrate.
  t->kinematic = false;
  t->velocity = vec3(1, 0, 0);
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  PhysicsObject* q = projectile("later", vec3(-1, 0, 0));
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  world.AddDynamicObject(q);
  // The tank was created first, so it is bodies[0]. The pointer stays valid because no further
  // body is created after this.
  std::unique_ptr<PhysicsObject>* owning = &bodies[0];
  // Replaces the fixture's callback, so it has to append the report itself. The partner is told
  // first, which lets it remove the tank before the tank's own callback is due.
  p->callback = [&](COLLIDING_OBJECT type, void* o) {
    reports.push_back({"projectile", type, o});
    world.RemoveDynamicObject(t);
    owning->reset();  // the owner deletes the tank at once
  };
  world.Update(0.1f);
  // The tank's callback is not called and the pair with the later projectile
  // is not tested; both projectiles are integrated once.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].body, "projectile");
  // The last body q fills the tank's slot 0, and the slot it leaves is cleared to null.
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{q, p}));
  EXPECT_EQ(world.dynamicObjects[2], nullptr);
}

TEST_F(PhysicsWorldFixture, OwnCallbackRemovingTheBodyStopsItsStep) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  t->kinematic = false;
  t->velocity = vec3(1, 0, 0);
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  PhysicsObject* q = projectile("later", vec3(-1, 0, 0));
  q->velocity = vec3(1, 0, 0);
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  world.AddDynamicObject(q);
  // The tank is told second, so both reports of the first pair are in before it removes itself. It
  // is not deleted here, which lets the test read its state afterwards.
  t->callback = [&](COLLIDING_OBJECT type, void* o) {
    reports.push_back({"tank", type, o});
    world.RemoveDynamicObject(t);
  };
  world.Update(0.1f);
  ASSERT_EQ(reports.size(), 2u);  // the pair with p only
  expectVec(t->velocity, vec3(1, 0, 0), 0);  // not integrated
  expectVec(t->position, vec3(0, 0, 0), 0);
  expectVec(q->velocity, vec3(0.98f, 0, 0));  // later bodies still run
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{q, p}));
}

TEST_F(PhysicsWorldFixture, RemovingALaterBodySkipsItForTheRestOfTheStep) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  PhysicsObject* q = projectile("later", vec3(-1, 0, 0));
  q->velocity = vec3(1, 0, 0);
  // Too far away to touch the tank, this body is here to fill the gap that q leaves.
  PhysicsObject* last = projectile("last", vec3(50, 0, 0));
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  world.AddDynamicObject(q);
  world.AddDynamicObject(last);
  // Runs during the tank's pair with p, before its pair with q is reached. Neither p nor the tank
  // is removed, so the tank still gets its report.
  p->callback = [&](COLLIDING_OBJECT type, void* o) {
    reports.push_back({"projectile", type, o});
    world.RemoveDynamicObject(q);
  };
  world.Update(0.1f);
  EXPECT_EQ(reports.size(), 2u);  // q overlaps the tank but is gone
  expectVec(q->velocity, vec3(1, 0, 0), 0);
  expectVec(q->position, vec3(-1, 0, 0), 0);
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{t, p, last}));
}

// The tank in slot 2 removes a, whose slot 0 the walk has already passed. If d moved there at once
// it would never be reached in this step, so the gap has to wait until the walk is over.
TEST_F(PhysicsWorldFixture, RemovingAnEarlierBodyKeepsTheOrderUntilTheStepEnds) {
  PhysicsObject* a = projectile("a", vec3(100, 0, 0));
  PhysicsObject* b = projectile("b", vec3(200, 0, 0));
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("p", vec3(1, 0, 0));
  PhysicsObject* d = projectile("d", vec3(300, 0, 0));
  d->velocity = vec3(1, 0, 0);
  for (PhysicsObject* o : {a, b, t, p, d}) world.AddDynamicObject(o);
  t->callback = [&](COLLIDING_OBJECT type, void* o) {
    reports.push_back({"tank", type, o});
    world.RemoveDynamicObject(a);
  };
  world.Update(0.1f);
  // d is integrated exactly once although it takes a's slot.
  expectVec(d->velocity, vec3(0.98f, 0, 0));
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{d, b, t, p}));
}

TEST_F(PhysicsWorldFixture, BodyRegisteredByACallbackTakesPartInTheRestOfTheStep) {
  PhysicsObject* t = tank("tank", vec3(0, 0, 0));
  PhysicsObject* p = projectile("projectile", vec3(1, 0, 0));
  PhysicsObject* added = projectile("added", vec3(-1, 0, 0));
  added->velocity = vec3(1, 0, 0);
  world.AddDynamicObject(t);
  world.AddDynamicObject(p);
  bool once = false;
  p->callback = [&](COLLIDING_OBJECT type, void* o) {
    reports.push_back({"projectile", type, o});
    // The flag keeps the body from being registered twice should this callback run again.
    if (!once) world.AddDynamicObject(added);
    once = true;
  };
  world.Update(0.1f);
  // The tank meets both projectiles; the new one is integrated once.
  std::vector<Report> expected = {{"projectile", TANK, t->owner},
                                  {"tank", PROJECTILE, p->owner},
                                  {"added", TANK, t->owner},
                                  {"tank", PROJECTILE, added->owner}};
  // The new body stands later in the list than the tank, so it is told first, like any later
  // partner.
  EXPECT_EQ(reports, expected);
  expectVec(added->velocity, vec3(0.98f, 0, 0));
  EXPECT_EQ(registered(), (std::vector<PhysicsObject*>{t, p, added}));
}

TEST(PhysicsWorldDeathTest, TooManyDynamicObjects) {
  PhysicsWorld world;
  PhysicsObject b(PROJECTILE, true, true, false, 1);
  // The same body fills every slot, as adding does not reject duplicates. A full registry is
  // allowed, and the next add fails.
  for (int i = 0; i < MAX_DYNAMIC_MESHES; ++i) world.AddDynamicObject(&b);
  // The statement runs in a child process, so the abort does not end the test run. The pattern
  // expects the file, the function signature and the failed condition, so renaming any of them
  // breaks this test.
  EXPECT_DEATH(world.AddDynamicObject(&b),
               "Sources/Engine/PhysicsWorld\\.cpp.*void PhysicsWorld::AddDynamicObject\\(PhysicsObject\\*\\).*"
               "currentDynamicObjects < MAX_DYNAMIC_MESHES");
}

TEST(PhysicsWorldDeathTest, TooManyStaticColliders) {
  PhysicsWorld world;
  // A null mesh is enough, because the test counts registrations and never steps the world.
  TriangleMeshCollider collider(nullptr);
  for (int i = 0; i < MAX_STATIC_MESHES; ++i) world.AddStaticCollider(&collider);
  EXPECT_DEATH(world.AddStaticCollider(&collider),
               "Sources/Engine/PhysicsWorld\\.cpp.*void PhysicsWorld::AddStaticCollider\\(TriangleMeshCollider\\*\\).*"
               "currentStaticColliders < MAX_STATIC_MESHES");
}

}  // namespace
