#pragma once

// An indexed triangle list as loaded from an OBJ file: 8 floats per vertex
// (x, y, z, u, v, nx, ny, nz) and 3 zero-based vertex indices per triangle.
// The arrays may be longer than their filled part.
struct Mesh {
  int numFaces = 0;
  int numVertices = 0;
  int numUVs = 0;
  int numNormals = 0;
  float* vertices = nullptr;
  int* indices = nullptr;
  float* uvs = nullptr;
  float* normals = nullptr;
};
