#pragma once

#include <Tesk/ProgramImpl.h>

#include <cstdint>
#include <vector>

namespace Tesk {

class Shader;
struct VertexStructure;

// Where linked programs are kept between runs, as the driver's own binaries:
// a program found there is loaded without compiling its shaders, which
// spares the memory the shader compiler would keep for the rest of the run.
// `key` names the program (its sources, its attribute locations and the
// driver), 16 hexadecimal digits.
struct ProgramStore {
  // Fills `bytes` with what keep stored under the key; false when there is
  // nothing.
  bool (*load)(const char* key, std::vector<uint8_t>& bytes, void* user);
  // Stores `bytes` under the key for later runs.
  void (*keep)(const char* key, const std::vector<uint8_t>& bytes, void* user);
  void* user;
};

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
  // run on across them (a Float4x4 takes four). The compiler's and linker's
  // messages are printed as they come, and nothing is fatal here: returns
  // whether the program is linked, and when it is not, problem() says why in
  // one line that names the shader (by its name) that failed.
  // With a store set, a program kept there is loaded instead, and its shaders
  // are not compiled (their `shader` stays 0); one linked anew is kept.
  // Compiled apart (below), the shaders' `shader` is 0 afterwards too.
  bool link(VertexStructure** structures, int count);
  // "Could not compile shader NAME: the compiler's first line." or "Could
  // not link the program of NAME and NAME: the linker's first line.", after
  // a link that failed (a shader without a name is called by its stage, "the
  // vertex shader"); empty otherwise.
  const char* problem() const { return linkProblem; }
  // From now on, links compile and link in a scratch context of their own and
  // load the driver's binary of the result into the window's context, where
  // the driver gives binaries. The shader compiler's memory, which the
  // driver would otherwise keep for the rest of the run, goes with the
  // scratch context. Off by default.
  static void setCompileApart(bool apart);
  // The store every link looks in from now on; null (the default) for none.
  // The store must outlive the links.
  static void setStore(const ProgramStore* store);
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
