#pragma once

#include <Tesk/CpuCopy.h>

#include <cstdint>

namespace Tesk {

class IndexBuffer;

// The index buffer set last: the draws use it, and binding vertex buffers
// binds it again so that the vertex array object records it.
extern IndexBuffer* currentIndexBuffer;

class IndexBufferImpl {
 public:
  IndexBufferImpl(int count, CpuCopy copy);
  virtual ~IndexBufferImpl();

  // count 32-bit indices, owned; null while a buffer that drops its copy is
  // not locked.
  int* data;
  int32_t count;
  unsigned buffer;
  // Whether the CPU copy stays after an upload.
  CpuCopy copy;
  // How many indices the last unlock uploaded: what a new CPU copy reads back.
  int32_t uploaded;
};

}  // namespace Tesk
