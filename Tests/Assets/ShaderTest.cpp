#include <gtest/gtest.h>

#include "GeneratedFiles.h"
#include "Support/TestSupport.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

// The shader sources beside the game compile and link on the real GL driver
// with the attribute bindings the engine makes, and declare what the game
// looks up by name.
namespace {

GLuint compile(GLenum type, const std::string& path) {
  std::vector<uint8_t> bytes = GeneratedFiles::read(path);
  std::string source(bytes.begin(), bytes.end());
  EXPECT_FALSE(source.empty()) << path;
  const char* text = source.c_str();
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  char log[2048] = "";
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  EXPECT_TRUE(ok) << path << ": " << log;
  return shader;
}

GLuint link(const char* vert, const char* frag, const std::vector<std::pair<const char*, int>>& attributes) {
  GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, TestSupport::runDir() + "/" + vert));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, TestSupport::runDir() + "/" + frag));
  for (auto& a : attributes) glBindAttribLocation(program, a.second, a.first);
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  char log[2048] = "";
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  EXPECT_TRUE(ok) << log;
  return program;
}

void openWindow() {
  Tesk::initDisplays();
  Tesk::WindowOptions o;
  o.title = "shaders";
  o.width = 64;
  o.height = 64;
  ASSERT_GE(Tesk::System::createWindow(o), 0);
}

}  // namespace

TEST(Shaders, SceneProgramLinksWithTheMeshAndInstanceLayouts) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  openWindow();
  GLuint p = link("shader.vert", "shader.frag", {{"pos", 0}, {"tex", 1}, {"nor", 2}, {"M", 3}, {"N", 7}, {"tint", 11}});
  for (const char* attribute : {"pos", "tex", "nor", "M", "N", "tint"})
    EXPECT_GE(glGetAttribLocation(p, attribute), 0) << attribute << " is not an active input";
  EXPECT_EQ(glGetAttribLocation(p, "N"), 7);
  for (const char* uniform : {"P", "V", "lightPos", "tex"})
    EXPECT_GE(glGetUniformLocation(p, uniform), 0) << uniform << " is not an active uniform";
}

TEST(Shaders, TextProgramLinksWithTheTextLayout) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  openWindow();
  GLuint p = link("text.vert", "text.frag", {{"vertexPosition", 0}, {"texPosition", 1}, {"vertexColor", 2}});
  for (const char* attribute : {"vertexPosition", "texPosition", "vertexColor"})
    EXPECT_GE(glGetAttribLocation(p, attribute), 0) << attribute << " is not an active input";
  for (const char* uniform : {"projectionMatrix", "tex"})
    EXPECT_GE(glGetUniformLocation(p, uniform), 0) << uniform << " is not an active uniform";
}
