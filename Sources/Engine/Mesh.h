#pragma once

// An indexed triangle list loaded from an OBJ file. Every vertex carries
// 8 floats: position x, y, z, texture coordinate u, v and normal nx, ny, nz.
// The arrays are sized by a counting pass and may be longer than the filled
// part. The Mesh owns its arrays; the game keeps its meshes for the whole run.
struct Mesh {
  int numFaces = 0;     // triangles in indices
  int numVertices = 0;  // vertices in vertices
  int numUVs = 0;       // "vt" lines: pairs in uvs
  int numNormals = 0;   // "vn" lines: triples in normals
  float* vertices = nullptr;
  int* indices = nullptr;
  float* uvs = nullptr;
  float* normals = nullptr;

  Mesh() {}
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
};
