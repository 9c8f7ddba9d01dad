/*
 * Frees the arrays a Mesh owns; delete[] ignores those still null.
 */
#include "Engine/Mesh.h"

Mesh::~Mesh() {
  delete[] vertices;
  delete[] indices;
  delete[] uvs;
  delete[] normals;
}
