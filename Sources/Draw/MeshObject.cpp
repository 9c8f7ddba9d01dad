#include "Draw/MeshObject.h"

#include <cmath>

#include <Tesk/Graphics.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include "Draw/ObjLoader.h"
#include "Engine/Mesh.h"

MeshObject::MeshObject(const char* meshFile, const char* textureFile, Tesk::VertexStructure** structures,
                       int maxInstances, float scale, bool mipmapped)
    : scale(scale) {
  mesh = loadObj(meshFile);
  // Nothing reads the texture's pixels back: only its GL copy is kept (its
  // mipmaps are built from the pixels first).
  texture = textureFile != nullptr ? new Tesk::Texture(textureFile, mipmapped) : nullptr;
  if (texture != nullptr && mipmapped) {
    texture->buildMipmaps();
    texture->dropPixels();
  }

  // The mesh's vertices and triangles are uploaded once: their buffers keep
  // no CPU copy (a lock reads them back).
  vertexBuffers[0] = new Tesk::VertexBuffer(mesh->numVertices, *structures[0], 0, Tesk::DropCpuCopy);
  float* vertices = vertexBuffers[0]->lock();
  for (int i = 0; i < mesh->numVertices; ++i) {
    const float* from = mesh->vertices + i * 8;
    float* to = vertices + i * 8;
    // Only the position is scaled; OBJ counts v upwards, the textures
    // downwards.
    to[0] = from[0] * scale;
    to[1] = from[1] * scale;
    to[2] = from[2] * scale;
    radius = std::fmax(radius, std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]));
    to[3] = from[3];
    to[4] = 1.0f - from[4];
    to[5] = from[5];
    to[6] = from[6];
    to[7] = from[7];
  }
  vertexBuffers[0]->unlock();

  // The owner writes the instance records before each draw; until then the
  // buffer holds zeros (degenerate instances), so that binding it for a draw
  // of no instances finds uploaded storage rather than stopping the game.
  vertexBuffers[1] = new Tesk::VertexBuffer(maxInstances, *structures[1], 1);
  float* records = vertexBuffers[1]->lock();
  const int recordFloats = maxInstances * vertexBuffers[1]->stride() / (int)sizeof(float);
  for (int i = 0; i < recordFloats; ++i) records[i] = 0.0f;
  vertexBuffers[1]->unlock();

  indexBuffer = new Tesk::IndexBuffer(mesh->numFaces * 3, Tesk::DropCpuCopy);
  int* indices = indexBuffer->lock();
  for (int i = 0; i < mesh->numFaces * 3; ++i) indices[i] = mesh->indices[i];
  indexBuffer->unlock();
}

MeshObject::~MeshObject() {
  delete vertexBuffers[0];
  delete vertexBuffers[1];
  delete indexBuffer;
  delete texture;
  delete mesh;
}

void MeshObject::render(int unit, int count) { renderWith(texture, unit, count); }

void MeshObject::renderWith(Tesk::Texture* texture, int unit, int count) {
  Tesk::Graphics::setTexture(unit, texture);
  Tesk::Graphics::setVertexBuffers(vertexBuffers, 2);
  Tesk::Graphics::setIndexBuffer(*indexBuffer);
  Tesk::Graphics::drawIndexedVerticesInstanced(count);
}
