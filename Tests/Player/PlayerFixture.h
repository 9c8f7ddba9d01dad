#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Battle/Battle.h"
#include "Battle/HeightField.h"
#include "Battle/Tank.h"
#include "Battle/TankSystem.h"
#include "Engine/PhysicsWorld.h"
#include "Game/GameState.h"

// The game's battle, whose tank system the player's hand works on, on level
// ground with no spawning and no shells, with a window and GL context (for
// the overlay's text) and the run folder as working directory. The game
// is the test's own, fresh, and holds this battle.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A live tank of the side at p, listed and registered as a spawned one.
  Tank* addTank(int side, Tesk::vec3 p);
  // Unregisters and deletes every listed tank, for a table's next case.
  void removeAllTanks();
  // The indices in the tank list of the selection's entries, in order
  // (-1 for an entry that is not listed).
  std::vector<int> selectionIndices();

  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  Game game;
  TankSystem* tanks = nullptr;
};

// Where the view's last frame showed a world point, in pixels of a 1024 x
// 768 window (top left origin).
Tesk::vec2 projectToPixel(const View& view, Tesk::vec3 p);

// The Info lines logged while f runs, one string per line.
std::vector<std::string> loggedLines(const std::function<void()>& f);
