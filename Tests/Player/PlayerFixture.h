#pragma once

#include <gtest/gtest.h>
// X11 and GL headers after gtest.
#include <Tesk/Math.h>
#include <Tesk/VertexStructure.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PhysicsWorld.h"
#include "GameState.h"
#include "HeightField.h"
#include "ParticleRenderer.h"
#include "Tank.h"
#include "TankSystem.h"

// A tank system the player's hand works on, with a window and GL context
// (the system owns GL buffers and textures), the run folder as working
// directory, level ground at height 0, no spawning and no shells. The game
// state is fresh and points at this tank system.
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
  PhysicsWorld world;
  std::unique_ptr<HeightField> ground;
  std::unique_ptr<ParticleRenderer> particleRenderer;
  TankSystem* tanks = nullptr;
};

// The Info lines logged while f runs, one string per line.
std::vector<std::string> loggedLines(const std::function<void()>& f);
