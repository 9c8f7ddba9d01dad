/*
 * Sets up what a test needs to draw a battle and frees it again. Opening goes in steps that lean
 * on the ones before: run folder, window, vertex layouts, meshes and texture, then the renderer
 * that takes them. The terrain is built apart from this, on first request, into statics that the
 * destructor leaves alone.
 */
#include "Support/BattleResources.h"

#include <Tesk/Texture.h>

#include <unistd.h>

#include "Battle/TankSystem.h"
#include "Draw/GameMeshes.h"
#include "Draw/MeshObject.h"
#include "Draw/SceneProgram.h"
#include "Game/StartUp.h"
#include "Support/TestSupport.h"

void BattleResources::open(int width, int height) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  ASSERT_EQ(chdir(TestSupport::runDir().c_str()), 0);
  window = TestSupport::openTestWindow("battle", width, height);
  ASSERT_EQ(0, window);
  addSceneLayouts(meshStructure, instanceStructure);
  topMesh = makeMesh(TANK_TOP_MESH, structures);
  bottomMesh = makeMesh(TANK_BOTTOM_MESH, structures);
  flagMesh = makeMesh(FLAG_MESH, structures);
  projectileMesh = makeMesh(PROJECTILE_MESH, structures);
  particleTexture = new Tesk::Texture("Data/Textures/particle.png", true);
  renderer = new BattleRenderer(structures, bottomMesh, topMesh, flagMesh, projectileMesh, particleTexture);
}

HeightField* BattleResources::drawnTerrain() {
  static HeightField* terrain = nullptr;
  if (terrain == nullptr) {
    MeshObject* stones = nullptr;
    createLevel(level(), structures, 0, 4711, &stones, &terrain);
  }
  return terrain;
}

Level& BattleResources::level() {
  static Level* terrain = new Level();
  return *terrain;
}

BattleResources::~BattleResources() {
  // Goes before the meshes and texture whose pointers it was given. If open stopped early, the
  // pointers not yet set are null and delete does nothing.
  delete renderer;
  delete bottomMesh;
  delete topMesh;
  delete flagMesh;
  delete projectileMesh;
  delete particleTexture;
}
