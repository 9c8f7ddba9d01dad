#pragma once

#include <gtest/gtest.h>

// X11 and GL headers after gtest.
#include <Tesk/Texture.h>
#include <Tesk/VertexStructure.h>

#include <vector>

#include "Draw/BattleRenderer.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Support/Harness.h"
#include "Support/ShellPool.h"
#include "Support/TestSupport.h"
#include "World/InstanceData.h"

// The pool with the instance records its drawing writes.
class ShellRecords : public ProjectilePool {
 protected:
  // The instance records the drawing writes for the live shells.
  std::vector<float> instanceRecords() {
    std::vector<float> records(pool->capacity * INSTANCE_FLOATS, -1.0f);
    const int written = writeShellRecords(*pool, 1.0f, records.data());
    records.resize(written * INSTANCE_FLOATS);
    return records;
  }
};

// The pool with what drawing it takes: a window with the game's GL context
// and layouts, the shell mesh, the particle texture and the battle's
// renderer (whose tank meshes are not drawn here).
class ShellDrawing : public ShellRecords {
 protected:
  static const int WIDTH = 480;
  static const int HEIGHT = 360;

  void SetUp() override {
    ShellRecords::SetUp();
    if (HasFatalFailure()) return;
    REQUIRE_DISPLAY();
    window = TestSupport::openTestWindow("projectiles", WIDTH, HEIGHT);
    ASSERT_EQ(0, window);
    addSceneLayouts(meshStructure, instanceStructure);
    projectileMesh = makeMesh(PROJECTILE_MESH, structures);
    particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);
    renderer = new BattleRenderer(structures, projectileMesh, projectileMesh, projectileMesh, projectileMesh,
                                  particleTexture);
  }

  void TearDown() override {
    ShellRecords::TearDown();
    delete renderer;
    delete projectileMesh;
    delete particleTexture;
  }

  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  MeshObject* projectileMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  BattleRenderer* renderer = nullptr;
};
