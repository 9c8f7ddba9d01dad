#pragma once

#include "Draw/TerrainRenderer.h"

// A terrain of a test's own: its GL objects are freed (releaseLevel) when it
// goes, with the window's GL context still current.
struct TestLevel : Level {
  TestLevel() = default;
  ~TestLevel() { releaseLevel(*this); }
  TestLevel(const TestLevel&) = delete;
  TestLevel& operator=(const TestLevel&) = delete;
};
