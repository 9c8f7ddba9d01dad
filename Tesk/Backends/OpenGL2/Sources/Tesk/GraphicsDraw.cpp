// Binding vertex and index buffers, and the indexed draws.
#include <Tesk/Graphics.h>
#include <Tesk/GraphicsState.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <cassert>
#include <cstdint>

namespace Tesk {

namespace {
// The choice follows the program set last, so a program has to be set before the draw. GL accepts
// only patches while a tessellation stage is active.
GLenum primitive() { return Graphics::programUsesTessellation ? GL_PATCHES : GL_TRIANGLES; }

// The GL type of the current index buffer's indices, and the byte offset of
// index `start` in it.
GLenum indexType() { return currentIndexBuffer->size == Index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }

// With an element buffer bound, GL reads the pointer argument of a draw as a byte offset: start 6
// gives 12 for 16-bit indices and 24 for 32-bit ones. Widening before the multiplication keeps a
// large start from overflowing int.
const void* indexOffset(int start) {
  return (const void*)((intptr_t)start * (currentIndexBuffer->size == Index16 ? 2 : 4));
}
}  // namespace

void Graphics::setVertexBuffers(VertexBuffer** buffers, int count) {
  glBindVertexArray(vertexArray[_currentWindow()]);
  int offset = 0;
  // Each buffer starts at the sum of what the earlier ones returned, so the order of the array
  // matters.
  for (int i = 0; i < count; ++i) offset += buffers[i]->_set(offset);
}

void Graphics::setVertexBuffer(VertexBuffer& buffer) {
  VertexBuffer* buffers[1] = {&buffer};
  setVertexBuffers(buffers, 1);
}

void Graphics::setIndexBuffer(IndexBuffer& buffer) { buffer.set(); }

void Graphics::drawIndexedVertices() {
  assert(currentIndexBuffer != nullptr);
  // count() is the size the buffer was created with, not what the last unlock uploaded. After a
  // partial unlock, pass the range explicitly.
  drawIndexedVertices(0, currentIndexBuffer->count());
}

void Graphics::drawIndexedVertices(int start, int count) {
  assert(currentIndexBuffer != nullptr);
  glDrawElements(primitive(), count, indexType(), indexOffset(start));
}

void Graphics::drawIndexedVerticesInstanced(int instanceCount) {
  assert(currentIndexBuffer != nullptr);
  drawIndexedVerticesInstanced(instanceCount, 0, currentIndexBuffer->count());
}

void Graphics::drawIndexedVerticesInstanced(int instanceCount, int start, int count) {
  assert(currentIndexBuffer != nullptr);
  glDrawElementsInstanced(primitive(), count, indexType(), indexOffset(start), instanceCount);
}

}  // namespace Tesk
