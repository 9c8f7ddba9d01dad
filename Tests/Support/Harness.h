#pragma once

// What a test needs of the harness that scripts/test.sh starts: the X
// servers and the sound server's sink for the game. A test that finds one
// missing fails at once and says how to run it.
#include <gtest/gtest.h>

#include "Support/TestSupport.h"

// Fails the test (or the fixture's SetUp) at once when there is no X display.
#define REQUIRE_DISPLAY()                                                                       \
  do {                                                                                          \
    if (!TestSupport::haveDisplay()) GTEST_FAIL() << "no X display: run the tests through scripts/test.sh"; \
  } while (0)
// Switches to the X server kept for input tests, or fails when there is none.
#define REQUIRE_INPUT_DISPLAY()                                                          \
  do {                                                                                   \
    if (!TestSupport::useInputDisplay())                                                 \
      GTEST_FAIL() << "no X server for input tests: run the tests through scripts/test.sh"; \
  } while (0)
// Fails the test when the game's sink is not there.
#define REQUIRE_GAME_SINK()                                                         \
  do {                                                                              \
    if (TestSupport::gameSink().empty())                                            \
      GTEST_FAIL() << "no sound server: run the tests through scripts/test.sh"; \
  } while (0)
