#include <Tesk/GraphicsState.h>
#include <Tesk/Log.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/VertexStructure.h>
#include <epoxy/gl.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Tesk {

namespace {
const ProgramStore* store = nullptr;

// FNV-1a over the bytes, continued from `hash`.
uint64_t hashBytes(uint64_t hash, const void* bytes, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

uint64_t hashText(uint64_t hash, const char* text) {
  // The terminator goes in too, so that "ab" + "c" differs from "a" + "bc".
  return hashBytes(hash, text != nullptr ? text : "", text != nullptr ? strlen(text) + 1 : 1);
}

// The name of a program in the store: the driver, every shader's source in
// its slot and the attribute locations the structures give.
std::string programKey(Shader* const* slots, int slotCount, VertexStructure** structures, int count) {
  uint64_t hash = 14695981039346656037ull;
  const GLenum driver[] = {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION};
  for (GLenum name : driver) hash = hashText(hash, reinterpret_cast<const char*>(glGetString(name)));
  for (int s = 0; s < slotCount; ++s) hash = hashText(hash, slots[s] != nullptr ? slots[s]->source : nullptr);
  for (int s = 0; s < count; ++s)
    for (int e = 0; e < structures[s]->size; ++e) {
      hash = hashText(hash, structures[s]->elements[e].name);
      const int data = structures[s]->elements[e].data;
      hash = hashBytes(hash, &data, sizeof data);
    }
  char key[17];
  snprintf(key, sizeof key, "%016llx", (unsigned long long)hash);
  return key;
}

// Loads the program kept under `key`: its binary format, then the driver's
// bytes. False, with the program left to be linked anew, when none is kept
// or the driver does not take it (another driver, a damaged file).
bool loadKept(unsigned program, const std::string& key) {
  std::vector<uint8_t> bytes;
  if (!store->load(key.c_str(), bytes, store->user) || bytes.size() <= sizeof(GLenum)) return false;
  GLenum format = 0;
  memcpy(&format, bytes.data(), sizeof format);
  glProgramBinary(program, format, bytes.data() + sizeof format, (GLsizei)(bytes.size() - sizeof format));
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

// Hands the linked program's binary, after its format, to the store.
void keep(unsigned program, const std::string& key) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  std::vector<uint8_t> bytes(sizeof(GLenum) + (size_t)length);
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, bytes.data() + sizeof format);
  if (written <= 0) return;
  memcpy(bytes.data(), &format, sizeof format);
  bytes.resize(sizeof format + (size_t)written);
  store->keep(key.c_str(), bytes, store->user);
}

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

void Program::setStore(const ProgramStore* programStore) { store = programStore; }

void Program::link(VertexStructure** structures, int count) {
  assert(vertexShader != nullptr && fragmentShader != nullptr);
  std::string key;
  if (store != nullptr) {
    Shader* slots[] = {vertexShader, fragmentShader, geometryShader, tessellationControlShader,
                       tessellationEvaluationShader};
    key = programKey(slots, 5, structures, count);
    if (loadKept(program, key)) return;
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  }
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
  } else if (store != nullptr) {
    keep(program, key);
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
