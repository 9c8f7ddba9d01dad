#include <Tesk/Shader.h>
#include <epoxy/gl.h>

#include <cstring>

namespace Tesk {

ShaderImpl::ShaderImpl(const void* source, int length) : shader(0), length(length) {
  // Sources read from files carry no terminator: keep a terminated copy.
  this->source = new char[length + 1];
  memcpy(this->source, source, length);
  this->source[length] = 0;
}

ShaderImpl::~ShaderImpl() {
  delete[] source;
  if (shader != 0) glDeleteShader(shader);
}

Shader::Shader(const void* source, int length, ShaderType type) : ShaderImpl(source, length) {}

}  // namespace Tesk
