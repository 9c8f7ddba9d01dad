#pragma once

#include <Tesk/ShaderImpl.h>

namespace Tesk {

enum ShaderType {
  FragmentShader = 0,
  VertexShader = 1,
  GeometryShader = 2,
  TessellationControlShader = 3,
  TessellationEvaluationShader = 4
};

// GLSL source text. The stage it is compiled for is the program slot it is put
// in, not the type given here. The name (copied), usually the file the source
// was read from, is what the messages of a failed compile or link call it.
class Shader : public ShaderImpl {
 public:
  Shader(const void* source, int length, ShaderType type, const char* name = nullptr);
};

}  // namespace Tesk
