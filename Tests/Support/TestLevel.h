#pragma once

#include "Draw/MeshObject.h"
#include "Draw/TerrainRenderer.h"

// A terrain of a test's own: its GL objects and the stones it was built
// with are freed when it goes (unless releaseLevel let go of them before),
// with the window's GL context still current.
struct TestLevel : Level {
  TestLevel() = default;
  ~TestLevel() {
    MeshObject* builtWith = stones;
    releaseLevel(*this);
    delete builtWith;
  }
  TestLevel(const TestLevel&) = delete;
  TestLevel& operator=(const TestLevel&) = delete;
};
