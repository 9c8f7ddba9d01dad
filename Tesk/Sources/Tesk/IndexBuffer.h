#pragma once

#include <Tesk/IndexBufferImpl.h>

namespace Tesk {

// 32-bit triangle indices, written between lock and unlock and uploaded at
// unlock. With DropCpuCopy the CPU copy is freed after each upload. With
// Index16 the indices are 16-bit, written through lockShort, and drawn as
// such.
class IndexBuffer : public IndexBufferImpl {
 public:
  explicit IndexBuffer(int count, CpuCopy copy = KeepCpuCopy, IndexSize size = Index32);

  // The CPU copy, for writing (and reading). A buffer that dropped its copy
  // makes a new one holding what was uploaded last.
  int* lock();
  // The same for a buffer of 16-bit indices; null for one of 32-bit indices
  // (whose lock is null in turn for one of 16-bit indices).
  uint16_t* lockShort();
  void unlock();
  // Uploads only the first `used` indices (at most count), for a buffer
  // whose contents change in length from frame to frame.
  void unlock(int used);
  // Makes this the index buffer the draws use.
  void set();
  int count();
};

}  // namespace Tesk
