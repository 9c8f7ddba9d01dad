#pragma once

#include <cstdint>

namespace Tesk {

class ShaderImpl {
 public:
  ShaderImpl(const void* source, int length);
  virtual ~ShaderImpl();

  // The GL shader object, made by the link of a program that uses the shader.
  unsigned shader;
  // A NUL-terminated copy of the source text, owned.
  char* source;
  int32_t length;
};

}  // namespace Tesk
