#pragma once

class MeshObject;
namespace Tesk {
struct VertexStructure;
}

// The meshes the game draws, in one list: each from its OBJ with its
// texture, for as many instances as one draw of it holds, its positions
// scaled at upload, its texture sampled from a mipmap chain or not, and the
// coarser mesh drawn in its place when it is small on screen (with the same
// texture and scale). The start-up, the renderers, the tests, the
// benchmarks and the tools all make them from here.
struct GameMesh {
  const char* mesh;     // "Data/Meshes/NAME.obj"
  const char* texture;  // "Data/Textures/NAME.png"
  int capacity;         // instances one draw holds
  float scale;          // of the positions at upload
  bool mipmapped;
  const char* farMesh;  // the coarser mesh, or nullptr
};

extern const GameMesh STONE_MESH;
extern const GameMesh PROJECTILE_MESH;
extern const GameMesh TANK_BOTTOM_MESH;
extern const GameMesh TANK_TOP_MESH;
extern const GameMesh FLAG_MESH;

// Makes the mesh object of one of them from the files in the working folder
// (a missing file ends the program), for `capacity` instances, or the
// mesh's own capacity when 0. Needs the GL context current.
MeshObject* makeMesh(const GameMesh& mesh, Tesk::VertexStructure** structures, int capacity = 0);
// The same for its coarser mesh, without a texture of its own: drawn with
// the fine mesh's (MeshObject::renderWith).
MeshObject* makeFarMesh(const GameMesh& mesh, Tesk::VertexStructure** structures, int capacity = 0);
