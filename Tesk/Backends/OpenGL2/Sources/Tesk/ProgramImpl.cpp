#include <Tesk/GraphicsState.h>
#include <Tesk/Log.h>
#include <Tesk/Program.h>
#include <Tesk/ScratchContext.h>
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

// Gives the program the driver's binary `bytes` (its format, then the
// driver's own bytes). False, with the program left unlinked, where the
// driver does not take it (another driver, damaged bytes).
bool loadBinary(unsigned program, const std::vector<uint8_t>& bytes) {
  if (bytes.size() <= sizeof(GLenum)) return false;
  GLenum format = 0;
  memcpy(&format, bytes.data(), sizeof format);
  glProgramBinary(program, format, bytes.data() + sizeof format, (GLsizei)(bytes.size() - sizeof format));
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint status = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status == GL_TRUE;
}

// Fills `bytes` with the linked program's binary, after its format; false
// where the driver gives none.
bool binaryOf(unsigned program, std::vector<uint8_t>& bytes) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return false;
  bytes.assign(sizeof(GLenum) + (size_t)length, 0);
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, bytes.data() + sizeof format);
  if (written <= 0) return false;
  memcpy(bytes.data(), &format, sizeof format);
  bytes.resize(sizeof format + (size_t)written);
  return true;
}

// What a message calls the shader in a slot: its name, or its stage.
std::string shaderName(const Shader* shader, GLenum type) {
  if (shader->name != nullptr) return std::string("shader ") + shader->name;
  switch (type) {
    case GL_VERTEX_SHADER: return "the vertex shader";
    case GL_FRAGMENT_SHADER: return "the fragment shader";
    case GL_GEOMETRY_SHADER: return "the geometry shader";
    case GL_TESS_CONTROL_SHADER: return "the tessellation control shader";
    default: return "the tessellation evaluation shader";
  }
}

// The first line of a compiler's or linker's log, as the end of a sentence.
std::string firstLine(const char* log) {
  std::string line(log, strcspn(log, "\n"));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
  if (line.empty()) return "the driver gave no reason.";
  if (line.back() != '.') line += '.';
  return line;
}

// Keeps the first problem of a link for Program::problem.
void noteProblem(char* problem, const std::string& text) {
  if (problem[0] == 0) snprintf(problem, ProgramImpl::PROBLEM_SIZE, "%s", text.c_str());
}

void compileShader(Shader* shader, GLenum type, char* problem) {
  shader->shader = glCreateShader(type);
  shader->compiled = true;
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
    noteProblem(problem, "Could not compile " + shaderName(shader, type) + ": " + firstLine(message));
    fflush(stdout);
    delete[] message;
  }
}

// The shader slots of a program in order, and the stage of each.
const int SLOTS = 5;
const GLenum SLOT_TYPES[SLOTS] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER,
                                  GL_TESS_EVALUATION_SHADER};

// Compiles the shaders in the slots, attaches them, binds the attributes the
// structures give and links. Errors are printed, and the first is noted in
// problem. True when linked.
bool compileAndLink(unsigned program, Shader* const* slots, VertexStructure** structures, int count, char* problem) {
  for (int s = 0; s < SLOTS; ++s)
    if (slots[s] != nullptr) compileShader(slots[s], SLOT_TYPES[s], problem);
  for (int s = 0; s < SLOTS; ++s)
    if (slots[s] != nullptr) glAttachShader(program, slots[s]->shader);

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
  if (status == GL_TRUE) return true;
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  char* message = new char[length + 1];
  message[0] = 0;
  glGetProgramInfoLog(program, length + 1, nullptr, message);
  printf("GLSL linker error: %s\n", message);
  fflush(stdout);
  std::string names;
  int named = 0, total = 0;
  for (int s = 0; s < SLOTS; ++s) total += slots[s] != nullptr;
  for (int s = 0; s < SLOTS; ++s) {
    if (slots[s] == nullptr) continue;
    std::string name = slots[s]->name != nullptr ? slots[s]->name : shaderName(slots[s], SLOT_TYPES[s]);
    names += (named == 0 ? "" : named + 1 == total ? " and " : ", ") + name;
    ++named;
  }
  noteProblem(problem, "Could not link the program of " + names + ": " + firstLine(message));
  delete[] message;
  return false;
}

bool compileApart = false;

enum class Apart { Unavailable, Failed, Linked };

// Compiles and links the shaders in a scratch context and fills `bytes` with
// the linked binary, for the window's own context to load. The shaders'
// names die with the scratch context: their `shader` is 0 afterwards.
// Unavailable where the driver gives no binaries or no scratch context can
// be made; Failed, with the errors printed, where the shaders do not compile
// or link.
Apart linkApart(Shader* const* slots, VertexStructure** structures, int count, std::vector<uint8_t>& bytes,
                char* problem) {
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats <= 0 || !beginScratchContext()) return Apart::Unavailable;
  const unsigned scratch = glCreateProgram();
  glProgramParameteri(scratch, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  const bool linked = compileAndLink(scratch, slots, structures, count, problem);
  const bool binary = linked && binaryOf(scratch, bytes);
  for (int s = 0; s < SLOTS; ++s) {
    if (slots[s] == nullptr) continue;
    glDeleteShader(slots[s]->shader);
    slots[s]->shader = 0;
  }
  glDeleteProgram(scratch);
  endScratchContext();
  if (!linked) return Apart::Failed;
  return binary ? Apart::Linked : Apart::Unavailable;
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
      textureCount(0),
      linkProblem{} {}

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

void Program::setCompileApart(bool apart) { compileApart = apart; }

bool Program::link(VertexStructure** structures, int count) {
  assert(vertexShader != nullptr && fragmentShader != nullptr);
  linkProblem[0] = 0;
  Shader* const slots[SLOTS] = {vertexShader, fragmentShader, geometryShader, tessellationControlShader,
                                tessellationEvaluationShader};
  std::string key;
  std::vector<uint8_t> bytes;
  if (store != nullptr) {
    key = programKey(slots, SLOTS, structures, count);
    if (store->load(key.c_str(), bytes, store->user) && loadBinary(program, bytes)) return true;
  }
  if (compileApart) {
    switch (linkApart(slots, structures, count, bytes, linkProblem)) {
      case Apart::Failed:
        return false;  // said; the program stays unlinked, as one that fails here
      case Apart::Linked:
        if (loadBinary(program, bytes)) {
          if (store != nullptr) store->keep(key.c_str(), bytes, store->user);
          return true;
        }
        break;  // the driver refused its own binary: compiled here instead
      case Apart::Unavailable:
        break;
    }
  }
  if (store != nullptr) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  if (!compileAndLink(program, slots, structures, count, linkProblem)) return false;
  if (store != nullptr && binaryOf(program, bytes)) store->keep(key.c_str(), bytes, store->user);
  return true;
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
