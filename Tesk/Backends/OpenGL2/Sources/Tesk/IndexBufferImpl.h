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
  IndexBufferImpl(int count, CpuCopy copy, IndexSize size);
  virtual ~IndexBufferImpl();

  // count 32-bit indices, owned; null while a buffer that drops its copy is
  // not locked, and always for a buffer of 16-bit indices.
  int* data;
  int32_t count;
  unsigned buffer;
  // Whether the CPU copy stays after an upload.
  CpuCopy copy;
  // How many indices the last unlock uploaded: what a new CPU copy reads back.
  int32_t uploaded;
  // Index16: the indices are 16-bit, in shortData (count of them, owned),
  // uploaded and drawn as such.
  IndexSize size;
  uint16_t* shortData;
};

}  // namespace Tesk
