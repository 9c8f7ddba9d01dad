// The assertions are on in every build type, a Release build too: a pool
// or table past its capacity ends the program with the expression, the
// function and the source named, however the build was configured. A
// build that turned them off (NDEBUG) fails here, in the test's own code
// and in the game's libraries alike.
#include <gtest/gtest.h>

#include <cassert>

#include <Tesk/VertexStructure.h>

#include "Engine/PhysicsWorld.h"

TEST(Assertions, AreOnInThisBuild) {
#ifdef NDEBUG
  ADD_FAILURE() << "this build defines NDEBUG: its assertions are off";
#endif
  // A capacity checked in a header of the engine, compiled here...
  Tesk::VertexStructure structure;
  for (int i = 0; i < Tesk::VertexStructure::MAX_ELEMENTS; ++i) structure.add("a", Tesk::Float1);
  EXPECT_DEATH(structure.add("one too many", Tesk::Float1), "size < MAX_ELEMENTS");
  // ... and one checked in the game's library, compiled there.
  PhysicsWorld world;
  PhysicsObject body(PROJECTILE, true, true, false, 1);
  for (int i = 0; i < MAX_DYNAMIC_MESHES; ++i) world.AddDynamicObject(&body);
  EXPECT_DEATH(world.AddDynamicObject(&body), "currentDynamicObjects < MAX_DYNAMIC_MESHES");
}
