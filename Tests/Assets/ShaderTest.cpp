#include <gtest/gtest.h>

#include "Draw/SceneProgram.h"
#include "Game/KeptPrograms.h"
#include "GeneratedFiles.h"
#include "Support/Harness.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

#include <Tesk/Display.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Program.h>
#include <Tesk/Shader.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <string>
#include <vector>

// The shader sources beside the game compile and link on the real GL driver
// with the attribute bindings the engine makes, and declare what the game
// looks up by name.
namespace {

// Failures are recorded with EXPECT, so the shader name is returned even when compiling failed and
// the driver's log ends up in the test output.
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
  // A binding takes effect only at the next link, so this loop has to stay before glLinkProgram.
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
  REQUIRE_DISPLAY();
  openWindow();
  GLuint p = link("shader.vert", "shader.frag", {{"pos", 0}, {"tex", 1}, {"nor", 2}, {"M", 3}, {"N", 7}, {"tint", 11}});
  for (const char* attribute : {"pos", "tex", "nor", "M", "N", "tint"})
    EXPECT_GE(glGetAttribLocation(p, attribute), 0) << attribute << " is not an active input";
  EXPECT_EQ(glGetAttribLocation(p, "N"), 7);
  for (const char* uniform : {"P", "V", "lightPos", "tex"})
    EXPECT_GE(glGetUniformLocation(p, uniform), 0) << uniform << " is not an active uniform";
}

TEST(Shaders, TextProgramLinksWithTheTextLayout) {
  REQUIRE_DISPLAY();
  openWindow();
  GLuint p = link("text.vert", "text.frag", {{"vertexPosition", 0}, {"texPosition", 1}, {"vertexColor", 2}});
  for (const char* attribute : {"vertexPosition", "texPosition", "vertexColor"})
    EXPECT_GE(glGetAttribLocation(p, attribute), 0) << attribute << " is not an active input";
  for (const char* uniform : {"projectionMatrix", "tex"})
    EXPECT_GE(glGetUniformLocation(p, uniform), 0) << uniform << " is not an active uniform";
}

namespace {
// The scene's program as the start-up makes it, from the shaders beside the
// game; freed with its shaders.
struct ScenePrograms {
  Tesk::VertexStructure mesh, instance;
  // Points at this object's own members, so a copy of the struct would still refer to the
  // original's layouts.
  Tesk::VertexStructure* structures[2] = {&mesh, &instance};
  std::vector<SceneProgram> made;
  // Room made first: make hands out references that must stay put.
  ScenePrograms() {
    addSceneLayouts(mesh, instance);
    // Each test makes two programs. A fifth would outgrow the four places, move the elements and
    // leave the earlier references dangling.
    made.reserve(4);
  }
  SceneProgram& make() {
    Tesk::FileReader vertex((TestSupport::runDir() + "/shader.vert").c_str());
    Tesk::FileReader fragment((TestSupport::runDir() + "/shader.frag").c_str());
    made.push_back(createSceneProgram(vertex, fragment, structures));
    return made.back();
  }
  // The store and the compile-apart flag are static settings of Tesk::Program, so they are reset
  // here to keep them from reaching the next test in the same process. The elements of made hold
  // plain pointers, which are deleted here.
  ~ScenePrograms() {
    Tesk::Program::setStore(nullptr);
    Tesk::Program::setCompileApart(false);
    for (SceneProgram& p : made) {
      delete p.program;
      delete p.vertexShader;
      delete p.fragmentShader;
    }
  }
};

// A folder that is missing or cannot be read counts as 0, since the error code ends the loop
// instead of throwing. An entry with another extension fails the test but is still counted.
int filesIn(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator i(folder, error), end; !error && i != end; i.increment(error)) {
    EXPECT_EQ(i->path().extension(), ".program");
    ++count;
  }
  return count;
}

GLint linked(const Tesk::Program& program) {
  GLint ok = 0;
  glGetProgramiv(program.program, GL_LINK_STATUS, &ok);
  return ok;
}
}  // namespace

// The first start keeps the scene's program in the folder it is given (made
// when missing); a later start loads it from there without compiling the
// shaders, and finds the same constants.
TEST(Shaders, TheSceneProgramIsKeptForLaterStarts) {
  REQUIRE_DISPLAY();
  openWindow();
  const std::string folder = makeTempDir() + "/cache/programs";
  KeptPrograms kept;
  ScenePrograms programs;
  keepProgramsIn(kept, folder);
  SceneProgram& first = programs.make();
  EXPECT_EQ(linked(*first.program), GL_TRUE);
  EXPECT_TRUE(first.vertexShader->compiled);
  EXPECT_EQ(first.vertexShader->shader, 0u) << "compiled in a scratch context, whose names are gone";
  EXPECT_EQ(filesIn(folder), 1);
  SceneProgram& later = programs.make();
  EXPECT_EQ(linked(*later.program), GL_TRUE);
  EXPECT_FALSE(later.vertexShader->compiled) << "loaded, not compiled";
  EXPECT_EQ(later.pLocation, first.pLocation);
  EXPECT_EQ(later.vLocation, first.vLocation);
  EXPECT_EQ(later.lightPosLocation, first.lightPosLocation);
  EXPECT_EQ(glGetAttribLocation(later.program->program, "N"), 7);
  EXPECT_EQ(filesIn(folder), 1);
}

// A folder that cannot be written costs the compiling only: the programs
// link, and the log says so once.
TEST(Shaders, AFolderThatCannotBeWrittenIsSaidOnce) {
  REQUIRE_DISPLAY();
  openWindow();
  const std::string file = makeTempDir() + "/a file";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  KeptPrograms kept;
  ScenePrograms programs;
  keepProgramsIn(kept, file + "/programs");
  testing::internal::CaptureStderr();
  SceneProgram& first = programs.make();
  SceneProgram& second = programs.make();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(linked(*first.program), GL_TRUE);
  EXPECT_EQ(linked(*second.program), GL_TRUE);
  EXPECT_TRUE(second.vertexShader->compiled);
  const std::string warning = "Could not keep the linked shaders for the next start: ";
  ASSERT_NE(said.find(warning), std::string::npos) << said;
  EXPECT_EQ(said.find(warning, said.find(warning) + 1), std::string::npos) << said;
}

// A shader that does not compile, or a program that does not link, is a
// failed link whose problem names the shader by its file (or its stage, when
// it has no name) with the driver's first line; compiled apart in a scratch
// context, the same.
TEST(Shaders, AFailedLinkNamesTheShaderThatFailed) {
  ASSERT_TRUE(TestSupport::haveDisplay());
  openWindow();
  const std::string vertex = "#version 130\nin vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
  const std::string fragment = "#version 130\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n";
  struct Case {
    std::string vertexSource, fragmentSource;
    const char *vertexName, *fragmentName;
    std::string problem;  // the start of it; "" when the program links
  };
  const Case cases[] = {
      {vertex, fragment, "good.vert", "good.frag", ""},
      {"", fragment, "empty.vert", "good.frag", "Could not compile shader empty.vert: "},
      {vertex, fragment.substr(0, 40), "good.vert", "cut.frag", "Could not compile shader cut.frag: "},
      {vertex, fragment.substr(0, 40), nullptr, nullptr, "Could not compile the fragment shader: "},
      {vertex, "#version 130\nvoid other() {}\n", "good.vert", "nomain.frag",
       "Could not link the program of good.vert and nomain.frag: "},
  };
  Tesk::VertexStructure layout;
  layout.add("pos", Tesk::Float3);
  Tesk::VertexStructure* structures[1] = {&layout};
  for (bool apart : {false, true}) {
    Tesk::Program::setCompileApart(apart);
    for (const Case& c : cases) {
      Tesk::Shader vs(c.vertexSource.data(), int(c.vertexSource.size()), Tesk::VertexShader, c.vertexName);
      Tesk::Shader fs(c.fragmentSource.data(), int(c.fragmentSource.size()), Tesk::FragmentShader, c.fragmentName);
      Tesk::Program program;
      program.setVertexShader(&vs);
      program.setFragmentShader(&fs);
      testing::internal::CaptureStdout();
      const bool ok = program.link(structures, 1);
      const std::string printed = testing::internal::GetCapturedStdout();
      const std::string problem = program.problem();
      SCOPED_TRACE(c.problem + (apart ? " (compiled apart)" : ""));
      EXPECT_EQ(ok, c.problem.empty());
      EXPECT_EQ(linked(program), ok ? GL_TRUE : GL_FALSE);
      if (c.problem.empty()) {
        EXPECT_EQ(problem, "");
        continue;
      }
      EXPECT_EQ(problem.compare(0, c.problem.size(), c.problem), 0) << problem;
      EXPECT_GT(problem.size(), c.problem.size() + 1) << "the driver's words follow";
      EXPECT_EQ(problem.back(), '.');
      EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
      // The compiler's or linker's whole message is printed as it was.
      EXPECT_NE(printed.find("GLSL "), std::string::npos) << printed;
    }
  }
  Tesk::Program::setCompileApart(false);
}
