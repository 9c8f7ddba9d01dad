#pragma once

#include <gtest/gtest.h>

// X11 and GL headers after gtest.
#include <Tesk/VertexStructure.h>

#include "Draw/BattleRenderer.h"
#include "Draw/TerrainRenderer.h"

class MeshObject;
struct HeightField;
namespace Tesk {
class Texture;
}

// What drawing a battle takes, made once per test process: a window with its
// GL context, the game's two vertex layouts, the tank and shell meshes, the
// particle texture and the battle's renderer. The working directory is the
// game's run folder, for Data/. The battle's rules need none of it.
struct BattleResources {
  Tesk::VertexStructure meshStructure;
  Tesk::VertexStructure instanceStructure;
  Tesk::VertexStructure* structures[2] = {&meshStructure, &instanceStructure};
  int window = -1;
  MeshObject* bottomMesh = nullptr;
  MeshObject* topMesh = nullptr;
  MeshObject* flagMesh = nullptr;
  MeshObject* projectileMesh = nullptr;
  Tesk::Texture* particleTexture = nullptr;
  BattleRenderer* renderer = nullptr;

  BattleResources() = default;
  // Deletes what open made (the terrain stays for the process).
  ~BattleResources();
  BattleResources(const BattleResources&) = delete;
  BattleResources& operator=(const BattleResources&) = delete;
  // Opens the window and loads everything; the GL context stays current.
  void open(int width = 320, int height = 240);
  // The game's terrain made as the game makes it, for drawing, into
  // level(); built once per process, with the window open.
  HeightField* drawnTerrain();
  // The terrain drawnTerrain built: the same for every BattleResources of
  // the process.
  static Level& level();
};
