#pragma once

#include <cstdint>

namespace Tesk {

class Shader;

class ProgramImpl {
 public:
  static const int MAX_TEXTURES = 16;
  static const int PROBLEM_SIZE = 1024;

  ProgramImpl();
  virtual ~ProgramImpl();

  unsigned program;
  // Not owned.
  Shader* vertexShader;
  Shader* fragmentShader;
  Shader* geometryShader;
  Shader* tessellationControlShader;
  Shader* tessellationEvaluationShader;
  // Sampler names (the caller's strings) and their uniform locations; the
  // index of a name is its texture unit.
  const char** textureNames;
  int* textureLocations;
  int32_t textureCount;
  // Why the last link failed, naming the shaders; empty when it linked.
  char linkProblem[PROBLEM_SIZE];
};

}  // namespace Tesk
