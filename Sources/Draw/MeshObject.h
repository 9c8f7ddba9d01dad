#pragma once

struct Mesh;

namespace Tesk {
class IndexBuffer;
class Texture;
class VertexBuffer;
struct VertexStructure;
}  // namespace Tesk

// One drawable kind of thing: an OBJ mesh uploaded once, its texture, and a
// buffer of per-instance records, so that every copy of it in the world is
// drawn with one instanced draw. The owner of the instances writes their
// records into vertexBuffers[1] (lock, 36 floats per instance, unlock) and
// then calls render with how many it wrote.
class MeshObject {
 public:
  // Element 0: the mesh vertices (not instanced); element 1: the instance
  // records (one per instance).
  Tesk::VertexBuffer* vertexBuffers[2];
  Tesk::IndexBuffer* indexBuffer;
  Mesh* mesh;              // kept: the terrain and the physics read it
  Tesk::Texture* texture;  // nullptr for a mesh drawn with another's texture
  // The radius about the mesh's origin that holds its uploaded (scaled)
  // vertices: with the instance's model matrix, the sphere a drawing judges
  // the instance's size on screen by.
  float radius = 0;
  float scale;  // the positions' scale at upload

  // Loads the mesh and the texture, if textureFile is not nullptr (a
  // missing file ends the program), and
  // uploads the vertices with positions scaled by `scale` and the texture
  // coordinate v flipped. structures: the vertex layout and the instance
  // layout. Needs the GL context current.
  // With `mipmapped` the texture is sampled from its mipmap chain, built
  // on the CPU: a thing a few pixels wide shows the mean of the texels it
  // covers, not a few of them at random.
  MeshObject(const char* meshFile, const char* textureFile, Tesk::VertexStructure** structures, int maxInstances,
             float scale, bool mipmapped = false);
  ~MeshObject();
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  // Draws the first `count` instance records (at most the maximum given at
  // construction) with the texture bound at `unit`.
  void render(int unit, int count);
  // The same with another texture: a coarser mesh drawn with its finer
  // mesh's.
  void renderWith(Tesk::Texture* texture, int unit, int count);
};
