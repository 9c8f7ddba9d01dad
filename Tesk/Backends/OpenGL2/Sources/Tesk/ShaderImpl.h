#pragma once

#include <cstdint>

namespace Tesk {

class ShaderImpl {
 public:
  ShaderImpl(const void* source, int length, const char* name);
  virtual ~ShaderImpl();

  // The GL shader object, made by the link of a program that uses the shader;
  // 0 where that link loaded a kept program or compiled in a scratch context.
  unsigned shader;
  // Set once a link has compiled the source, here or in a scratch context.
  bool compiled = false;
  // A NUL-terminated copy of the source text, owned.
  char* source;
  int32_t length;
  // What messages call the shader (its file's name), owned; null when the
  // shader was given none.
  char* name;
};

}  // namespace Tesk
