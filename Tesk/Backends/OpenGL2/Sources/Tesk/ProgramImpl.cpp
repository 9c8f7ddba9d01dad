#include <Tesk/GraphicsState.h>
#include <Tesk/Log.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#include <cassert>
#include <cstdio>
#include <cstring>

namespace Tesk {

namespace {
void compileShader(Shader* shader, GLenum type) {
  shader->shader = glCreateShader(type);
  const GLchar* source = shader->source;
  glShaderSource(shader->shader, 1, &source, nullptr);
  glCompileShader(shader->shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader->shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    GLint length = 0;
    glGetShaderiv(shader->shader, GL_INFO_LOG_LENGTH, &length);
    char* message = new char[length + 1];
    message[0] = 0;
    glGetShaderInfoLog(shader->shader, length + 1, nullptr, message);
    printf("GLSL compiler error: %s\n", message);
    fflush(stdout);
    delete[] message;
  }
}
}  // namespace

ProgramImpl::ProgramImpl()
    : program(glCreateProgram()),
      vertexShader(nullptr),
      fragmentShader(nullptr),
      geometryShader(nullptr),
      tessellationControlShader(nullptr),
      tessellationEvaluationShader(nullptr),
      textureNames(new const char*[MAX_TEXTURES]),
      textureLocations(new int[MAX_TEXTURES]),
      textureCount(0) {}

namespace {
Program* currentProgram = nullptr;
}

ProgramImpl::~ProgramImpl() {
  if (static_cast<ProgramImpl*>(currentProgram) == this) currentProgram = nullptr;
  glDeleteProgram(program);
  delete[] textureNames;
  delete[] textureLocations;
}

Program::Program() {}

void Program::setVertexShader(Shader* shader) { vertexShader = shader; }
void Program::setFragmentShader(Shader* shader) { fragmentShader = shader; }
void Program::setGeometryShader(Shader* shader) { geometryShader = shader; }
void Program::setTessellationControlShader(Shader* shader) { tessellationControlShader = shader; }
void Program::setTessellationEvaluationShader(Shader* shader) { tessellationEvaluationShader = shader; }

void Program::link(VertexStructure** structures, int count) {
  assert(vertexShader != nullptr && fragmentShader != nullptr);
  compileShader(vertexShader, GL_VERTEX_SHADER);
  compileShader(fragmentShader, GL_FRAGMENT_SHADER);
  if (geometryShader) compileShader(geometryShader, GL_GEOMETRY_SHADER);
  if (tessellationControlShader) compileShader(tessellationControlShader, GL_TESS_CONTROL_SHADER);
  if (tessellationEvaluationShader) compileShader(tessellationEvaluationShader, GL_TESS_EVALUATION_SHADER);

  glAttachShader(program, vertexShader->shader);
  glAttachShader(program, fragmentShader->shader);
  if (geometryShader) glAttachShader(program, geometryShader->shader);
  if (tessellationControlShader) glAttachShader(program, tessellationControlShader->shader);
  if (tessellationEvaluationShader) glAttachShader(program, tessellationEvaluationShader->shader);

  int location = 0;
  for (int s = 0; s < count; ++s) {
    const VertexStructure* structure = structures[s];
    for (int e = 0; e < structure->size; ++e) {
      glBindAttribLocation(program, location, structure->elements[e].name);
      location += structure->elements[e].data == Float4x4 ? 4 : 1;
    }
  }

  glLinkProgram(program);
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    char* message = new char[length + 1];
    message[0] = 0;
    glGetProgramInfoLog(program, length + 1, nullptr, message);
    printf("GLSL linker error: %s\n", message);
    fflush(stdout);
    delete[] message;
  }
}

Program* Program::current() { return currentProgram; }

void Program::set() {
  currentProgram = this;
  Graphics::programUsesTessellation = tessellationControlShader != nullptr;
  glUseProgram(program);
  for (int i = 0; i < textureCount; ++i) glUniform1i(textureLocations[i], i);
}

int Program::getConstantLocation(const char* name) {
  int location = glGetUniformLocation(program, name);
  if (location < 0) log(Warning, "Uniform %s not found.", name);
  return location;
}

int Program::getTextureUnit(const char* name) {
  for (int i = 0; i < textureCount; ++i) {
    if (strcmp(textureNames[i], name) == 0) return i;
  }
  assert(textureCount < MAX_TEXTURES);
  textureNames[textureCount] = name;
  textureLocations[textureCount] = glGetUniformLocation(program, name);
  return textureCount++;
}

}  // namespace Tesk
