#pragma once

#include <Tesk/CpuCopy.h>
#include <Tesk/VertexStructure.h>

#include <cstdint>

namespace Tesk {

class VertexBufferImpl {
 public:
  VertexBufferImpl(int count, const VertexStructure& structure, int instanceDataStepRate, CpuCopy copy);
  virtual ~VertexBufferImpl();

  // count * stride bytes of vertex data, owned; null while a buffer that
  // drops its copy is not locked.
  float* data;
  int32_t count;
  // Bytes per vertex: the sum of the element sizes of the structure.
  int32_t stride;
  unsigned buffer;
  VertexStructure structure;
  // The attribute divisor: 0 per vertex, 1 per instance.
  int32_t instanceDataStepRate;
  // Set by the first unlock; binding needs uploaded data.
  bool initialized;
  // Whether the CPU copy stays after an upload.
  CpuCopy copy;
  // How many vertices the last unlock uploaded: what a new CPU copy reads
  // back.
  int32_t uploaded;
};

}  // namespace Tesk
