#pragma once

#include <cstdint>

namespace Tesk {

class IndexBuffer;

// The index buffer set last: the draws use it, and binding vertex buffers
// binds it again so that the vertex array object records it.
extern IndexBuffer* currentIndexBuffer;

class IndexBufferImpl {
 public:
  explicit IndexBufferImpl(int count);
  virtual ~IndexBufferImpl();

  // count 32-bit indices, owned.
  int* data;
  int32_t count;
  unsigned buffer;
};

}  // namespace Tesk
