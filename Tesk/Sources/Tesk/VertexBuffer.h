#pragma once

#include <Tesk/VertexBufferImpl.h>

namespace Tesk {

// Vertices (or, with an instanceDataStepRate of 1, per-instance records) in the
// layout of one structure, written between lock and unlock and uploaded whole
// at every unlock. With DropCpuCopy the CPU copy is freed after each upload.
class VertexBuffer : public VertexBufferImpl {
 public:
  VertexBuffer(int count, const VertexStructure& structure, int instanceDataStepRate = 0,
               CpuCopy copy = KeepCpuCopy);

  // The CPU copy, for writing (and reading). A buffer that dropped its copy
  // makes a new one holding what was uploaded last.
  float* lock();
  void unlock();
  // Uploads only the first `used` vertices (at least one, at most count),
  // for an instance buffer of which each frame draws a varying part: the GL
  // copy holds only what is drawn.
  void unlock(int used);
  int count();
  int stride();

  // Points the attributes at this buffer from attribute location `offset` on;
  // returns the number of locations used. Called by Graphics::setVertexBuffers.
  int _set(int offset);
};

}  // namespace Tesk
