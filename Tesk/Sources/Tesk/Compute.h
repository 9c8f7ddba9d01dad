#pragma once

#include <Tesk/ComputeImpl.h>

namespace Tesk {

class Texture;

// A GLSL compute shader in a program of its own. Every GL call it makes is
// followed by a check that logs each pending GL error with its call site.
class ComputeShader : public ComputeShaderImpl {
 public:
  ComputeShader(const void* source, int length);

  // Makes the program current.
  void set();
  // The uniform location; -1 with a warning when there is no such uniform.
  int getConstantLocation(const char* name);
  // Always 0: the output image is bound to image unit 0.
  int getTextureUnit(const char* name);
  void setFloat(int location, float value);
  // Binds the texture, as RGBA32F level 0, write-only, to image unit 0.
  void setTexture(int unit, Texture* texture);
  // Dispatches x * y * z work groups and waits for their image writes.
  void compute(int x, int y, int z);
};

}  // namespace Tesk
