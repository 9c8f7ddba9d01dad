#pragma once

#include <Tesk/VertexBufferImpl.h>

namespace Tesk {

// Vertices (or, with an instanceDataStepRate of 1, per-instance records) in the
// layout of one structure, written between lock and unlock and uploaded whole
// at every unlock.
class VertexBuffer : public VertexBufferImpl {
 public:
  VertexBuffer(int count, const VertexStructure& structure, int instanceDataStepRate = 0);

  float* lock();
  void unlock();
  int count();
  int stride();

  // Points the attributes at this buffer from attribute location `offset` on;
  // returns the number of locations used. Called by Graphics::setVertexBuffers.
  int _set(int offset);
};

}  // namespace Tesk
