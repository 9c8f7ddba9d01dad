/*
 * Copies a shader's source and name into memory it owns until destruction; nothing is compiled
 * here, so the constructor makes no GL call.
 */
#include <Tesk/Shader.h>
#include <epoxy/gl.h>

#include <cstring>

namespace Tesk {

ShaderImpl::ShaderImpl(const void* source, int length, const char* name)
    : shader(0), length(length), name(nullptr) {
  // Sources read from files carry no terminator: keep a terminated copy.
  this->source = new char[length + 1];
  memcpy(this->source, source, length);
  // The length excludes the terminator: 5 characters take 6 bytes, with the 0 at index 5.
  this->source[length] = 0;
  if (name != nullptr) {
    this->name = new char[strlen(name) + 1];
    strcpy(this->name, name);
  }
}

ShaderImpl::~ShaderImpl() {
  delete[] source;
  delete[] name;
  // Needs a current GL context only when a shader object was made.
  if (shader != 0) glDeleteShader(shader);
}

Shader::Shader(const void* source, int length, ShaderType type, const char* name)
    : ShaderImpl(source, length, name) {}

}  // namespace Tesk
