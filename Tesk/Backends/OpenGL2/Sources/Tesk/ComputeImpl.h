#pragma once

#include <cstdint>

namespace Tesk {

class ComputeShaderImpl {
 public:
  ComputeShaderImpl(const void* source, int length);
  virtual ~ComputeShaderImpl();

  unsigned shader;
  // A program holding only the compute shader.
  unsigned program;
  // A NUL-terminated copy of the source text, owned.
  char* source;
  int32_t length;
};

}  // namespace Tesk
