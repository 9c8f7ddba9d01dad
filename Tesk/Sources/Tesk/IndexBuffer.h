#pragma once

#include <Tesk/IndexBufferImpl.h>

namespace Tesk {

// 32-bit triangle indices, written between lock and unlock and uploaded at unlock.
class IndexBuffer : public IndexBufferImpl {
 public:
  explicit IndexBuffer(int count);

  int* lock();
  void unlock();
  // Makes this the index buffer the draws use.
  void set();
  int count();
};

}  // namespace Tesk
