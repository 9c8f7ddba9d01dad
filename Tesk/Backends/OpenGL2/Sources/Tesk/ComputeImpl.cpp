/*
 * Compiles GLSL text into a program that holds one compute shader, then sets its uniforms and runs
 * it. Compile and link failures are logged, not returned, so the constructor carries on after
 * them. set must come before setFloat and compute, since both act on the program in use.
 */
#include <Tesk/Compute.h>
#include <Tesk/Log.h>
#include <Tesk/Texture.h>
#include <epoxy/gl.h>

#include <cstring>

namespace Tesk {

namespace {
// Call sites named in the GL error lines. The numbers stay fixed so that logs
// from different builds can be compared.
const char* SOURCE_NAME = "Tesk/Backends/OpenGL2/Sources/Tesk/ComputeImpl";
const int SITE_GET_CONSTANT_LOCATION = 70;
const int SITE_SET_FLOAT = 86;
const int SITE_SET_TEXTURE_UNIT = 92;
const int SITE_SET_TEXTURE_IMAGE = 93;
const int SITE_SET = 99;
const int SITE_COMPUTE_DISPATCH = 105;
const int SITE_COMPUTE_BARRIER = 106;

// Logs every pending GL error, with the call site; never stops the program.
void checkErrors(int site) {
  // glGetError hands out one recorded error per call and clears it, so the loop runs until none is
  // left.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    log(Error, "GL Error %d %s %d\n", (int)code, SOURCE_NAME, site);
  }
}
}  // namespace

ComputeShaderImpl::ComputeShaderImpl(const void* source, int length) : shader(0), program(0), length(length) {
  // The source comes with a length and need not end in a NUL. The extra byte holds one, because
  // glShaderSource is given no length and reads up to it.
  this->source = new char[length + 1];
  memcpy(this->source, source, length);
  this->source[length] = 0;

  shader = glCreateShader(GL_COMPUTE_SHADER);
  const GLchar* text = this->source;
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != GL_TRUE) {
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    char* message = new char[size + 1];
    message[0] = 0;
    glGetShaderInfoLog(shader, size + 1, nullptr, message);
    log(Error, "GLSL compiler error: %s\n", message);
    delete[] message;
  }

  program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    GLint size = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
    char* message = new char[size + 1];
    message[0] = 0;
    glGetProgramInfoLog(program, size + 1, nullptr, message);
    log(Error, "GLSL linker error: %s\n", message);
    delete[] message;
  }
}

ComputeShaderImpl::~ComputeShaderImpl() {
  delete[] source;
  // GL puts off deleting a program that is in use until it no longer is.
  glDeleteProgram(program);
  glDeleteShader(shader);
}

ComputeShader::ComputeShader(const void* source, int length) : ComputeShaderImpl(source, length) {}

void ComputeShader::set() {
  glUseProgram(program);
  checkErrors(SITE_SET);
}

int ComputeShader::getConstantLocation(const char* name) {
  int location = glGetUniformLocation(program, name);
  checkErrors(SITE_GET_CONSTANT_LOCATION);
  // A uniform the compiler dropped as unused also gives -1; glUniform calls ignore that location.
  if (location < 0) log(Warning, "Uniform %s not found.", name);
  return location;
}

int ComputeShader::getTextureUnit(const char* name) { return 0; }

void ComputeShader::setFloat(int location, float value) {
  glUniform1f(location, value);
  checkErrors(SITE_SET_FLOAT);
}

void ComputeShader::setTexture(int unit, Texture* texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  checkErrors(SITE_SET_TEXTURE_UNIT);
  glBindImageTexture(0, texture->texture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
  checkErrors(SITE_SET_TEXTURE_IMAGE);
}

void ComputeShader::compute(int x, int y, int z) {
  // The arguments count work groups, not pixels: with a local size of 16 by 16, compute(4, 4, 1)
  // runs 64 by 64 invocations.
  glDispatchCompute(x, y, z);
  checkErrors(SITE_COMPUTE_DISPATCH);
  // Makes image loads and stores of later commands see what this dispatch wrote.
  glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  checkErrors(SITE_COMPUTE_BARRIER);
}

}  // namespace Tesk
