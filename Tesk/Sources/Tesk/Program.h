#pragma once

#include <Tesk/ProgramImpl.h>

namespace Tesk {

class Shader;
struct VertexStructure;

// Up to five shaders linked against the vertex layouts that feed them.
class Program : public ProgramImpl {
 public:
  Program();

  void setVertexShader(Shader* shader);
  void setFragmentShader(Shader* shader);
  void setGeometryShader(Shader* shader);
  void setTessellationControlShader(Shader* shader);
  void setTessellationEvaluationShader(Shader* shader);

  // Compiles the shaders and links them. The structures come in the order in
  // which their vertex buffers will be bound together: attribute locations
  // run on across them (a Float4x4 takes four). Errors are printed, not fatal.
  void link(VertexStructure** structures, int count);
  // Makes the program current and points sampler i at texture unit i.
  void set();
  // The program last made current with set(), or null: lets a drawing that
  // switches to a program of its own put the caller's back.
  static Program* current();
  // The uniform location; -1 with a warning when the program has no such uniform.
  int getConstantLocation(const char* name);
  // Texture units are numbered in order of first request; call after link.
  // The name is not copied.
  int getTextureUnit(const char* name);
};

}  // namespace Tesk
