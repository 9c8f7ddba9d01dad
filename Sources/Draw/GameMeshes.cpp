/*
 * Turns a constant table of mesh files, capacities and scales into MeshObjects the caller owns,
 * either the fine mesh with its texture or the coarser one without.
 */
#include "Draw/GameMeshes.h"

#include "Battle/TankSystem.h"
#include "Draw/MeshObject.h"
#include "World/Terrain.h"

const GameMesh STONE_MESH = {"Data/Meshes/stone.obj", "Data/Textures/stone.png", STONE_COUNT, 1.0f, true,
                             "Data/Meshes/stone_far.obj"};
// Room for one instance record by default, and no coarser file for makeFarMesh to load.
const GameMesh PROJECTILE_MESH = {"Data/Meshes/projectile.obj", "Data/Textures/projectile.png", 1, 1.0f, false,
                                  nullptr};
const GameMesh TANK_BOTTOM_MESH = {"Data/Meshes/tank_bottom.obj", "Data/Textures/tank_bottom.png", MAX_TANKS, 10.0f,
                                   false, "Data/Meshes/tank_bottom_far.obj"};
// Scaled apart from the bottom: a file coordinate of 0.5 uploads as 4 here, as 5 there.
const GameMesh TANK_TOP_MESH = {"Data/Meshes/tank_top.obj", "Data/Textures/tank_top.png", MAX_TANKS, 8.0f, false,
                                "Data/Meshes/tank_top_far.obj"};
const GameMesh FLAG_MESH = {"Data/Meshes/flag.obj", "Data/Textures/flag.png", MAX_TANKS, 2.0f, false,
                            "Data/Meshes/flag_far.obj"};

// A negative capacity also falls back to the mesh's own.
MeshObject* makeMesh(const GameMesh& mesh, Tesk::VertexStructure** structures, int capacity) {
  return new MeshObject(mesh.mesh, mesh.texture, structures, capacity > 0 ? capacity : mesh.capacity, mesh.scale,
                        mesh.mipmapped);
}

// The texture stays null, so mipmapped is left at its default; sharing the scale keeps both meshes
// the same size.
MeshObject* makeFarMesh(const GameMesh& mesh, Tesk::VertexStructure** structures, int capacity) {
  return new MeshObject(mesh.farMesh, nullptr, structures, capacity > 0 ? capacity : mesh.capacity, mesh.scale);
}
