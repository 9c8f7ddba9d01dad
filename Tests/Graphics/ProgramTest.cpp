/*
 * Links small GLSL programs in a real context and checks attribute locations, texture units,
 * uniform setters, printed errors and shader stages. The later tests link through a store of
 * linked programs, in memory or on disk, or compile in a scratch context. Both modes are set by
 * static calls on Program, so they outlast a test unless it or its fixture resets them. In those
 * tests LinkedProgram does the link and drawnCentre draws with the result and reads one pixel;
 * whether a shader was compiled or loaded is read from its GL name and its `compiled` flag.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/GraphicsState.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/glx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Game/KeptPrograms.h"
#include "Support/TempDirs.h"

using namespace Tesk;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {
// Uses every attribute of both layouts, so that all of them stay active.
const char* ALL_ATTRIBUTES_VS = R"(#version 330
in vec3 pos; in vec2 tex; in vec3 nor; in mat4 M; in mat4 N; in vec4 tint;
out vec4 color;
void main() {
  color = tint + vec4(tex, nor.x, 1.0);
  gl_Position = M * vec4(pos, 1.0) + N * vec4(nor, 1.0);
}
)";

const char* COLOR_FS = R"(#version 330
in vec4 color; out vec4 fragColor;
void main() { fragColor = color; }
)";

// Takes pos as a clip-space position, so tests that need no matrices can link it with a structure
// of one attribute.
const char* SAMPLERS_VS = R"(#version 330
in vec3 pos;
void main() { gl_Position = vec4(pos, 1.0); }
)";

// The sum reads all three samplers: one that is declared but not read could be dropped by the
// linker and would then have no location to check.
const char* SAMPLERS_FS = R"(#version 330
uniform sampler2D tex; uniform sampler2D other; uniform sampler2D third;
out vec4 fragColor;
void main() {
  fragColor = texture(tex, vec2(0.5)) + texture(other, vec2(0.5)) + texture(third, vec2(0.5));
}
)";

// One uniform of every type the constant setters write.
const char* CONSTANTS_VS = R"(#version 330
in vec3 pos;
uniform bool b; uniform int i; uniform float f; uniform vec2 v2; uniform vec3 v3; uniform vec4 v4;
uniform float fs[3]; uniform mat4 m4; uniform mat3 m3;
out vec4 color;
void main() {
  float s = f + v2.x + v3.y + v4.z + fs[0] + fs[1] + fs[2] + m3[1][2] + float(i) + (b ? 1.0 : 0.0);
  color = vec4(s);
  gl_Position = m4 * vec4(pos, 1.0);
}
)";

GLint shaderType(GLuint shader) {
  GLint type = 0;
  glGetShaderiv(shader, GL_SHADER_TYPE, &type);
  return type;
}

GLint linkStatus(GLuint program) {
  GLint status = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &status);
  return status;
}
}  // namespace

using ProgramTest = GraphicsTest;

// Locations are counted on from one structure to the next, and a matrix takes one for each column:
// pos 0, tex 1, nor 2, M 3 to 6, N 7 to 10, tint 11.
TEST_F(ProgramTest, AttributeLocationsRunOnAcrossStructures) {
  VertexStructure mesh = meshStructure();
  VertexStructure instances = instanceStructure();
  VertexStructure* structures[] = {&mesh, &instances};
  Program* program = buildProgram(ALL_ATTRIBUTES_VS, COLOR_FS, structures, 2);
  ASSERT_EQ(GL_TRUE, linkStatus(program->program));
  struct Case {
    const char* name;
    int location;
  } cases[] = {{"pos", 0}, {"tex", 1}, {"nor", 2}, {"M", 3}, {"N", 7}, {"tint", 11}};
  for (const Case& c : cases) {
    // For a matrix, GL gives the location of its first column.
    EXPECT_EQ(c.location, glGetAttribLocation(program->program, c.name)) << c.name;
  }
}

// With the instance structure first, M takes 0 to 3, N 4 to 7 and tint 8, and the mesh attributes
// follow from 9. The order of the array decides the binding, not the order of the declarations in
// the shader.
TEST_F(ProgramTest, StructuresInTheOtherOrderBindTheOtherWay) {
  VertexStructure mesh = meshStructure();
  VertexStructure instances = instanceStructure();
  VertexStructure* structures[] = {&instances, &mesh};
  Program* program = buildProgram(ALL_ATTRIBUTES_VS, COLOR_FS, structures, 2);
  EXPECT_EQ(0, glGetAttribLocation(program->program, "M"));
  EXPECT_EQ(4, glGetAttribLocation(program->program, "N"));
  EXPECT_EQ(8, glGetAttribLocation(program->program, "tint"));
  EXPECT_EQ(9, glGetAttribLocation(program->program, "pos"));
  EXPECT_EQ(10, glGetAttribLocation(program->program, "tex"));
  EXPECT_EQ(11, glGetAttribLocation(program->program, "nor"));
}

// A unit is given at the first request for a name and stays with it. A name the shader lacks takes
// one as well: "missing" gets 2, so "third" gets 3 and the count ends at 4.
TEST_F(ProgramTest, TextureUnitsInOrderOfFirstRequest) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  Program* program = buildProgram(SAMPLERS_VS, SAMPLERS_FS, structures, 1);
  struct Case {
    const char* name;
    int unit;
  } cases[] = {{"other", 0}, {"other", 0}, {"tex", 1}, {"other", 0}, {"missing", 2}, {"third", 3}, {"tex", 1}};
  CaptureStderr();
  for (const Case& c : cases) EXPECT_EQ(c.unit, program->getTextureUnit(c.name)) << c.name;
  // Unknown sampler names are looked up without a warning.
  EXPECT_EQ("", GetCapturedStderr());
  EXPECT_EQ(4, program->textureCount);
  // Unit 2 belongs to "missing", which has no uniform to point at it, hence the location -1.
  EXPECT_EQ(-1, program->textureLocations[2]);

  // set() points each sampler at its unit.
  program->set();
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ((GLint)program->program, current);
  struct Sampler {
    const char* name;
    int unit;
  } samplers[] = {{"other", 0}, {"tex", 1}, {"third", 3}};
  // "missing" is left out, having no uniform to read. `value` starts at -1 so that a query that
  // writes nothing does not pass for unit 0.
  for (const Sampler& s : samplers) {
    GLint value = -1;
    glGetUniformiv(program->program, glGetUniformLocation(program->program, s.name), &value);
    EXPECT_EQ(s.unit, value) << s.name;
  }
}

TEST_F(ProgramTest, TextureNamesAreComparedAsStrings) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  Program* program = buildProgram(SAMPLERS_VS, SAMPLERS_FS, structures, 1);
  // Two arrays with the same text at different addresses: a comparison of pointers would take them
  // for two names and give the second one unit 1.
  char first[] = "tex";
  char second[] = "tex";
  EXPECT_EQ(0, program->getTextureUnit(first));
  EXPECT_EQ(0, program->getTextureUnit(second));
}

TEST_F(ProgramTest, MissingUniformWarnsAndGivesMinusOne) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  Program* program = buildProgram(CONSTANTS_VS, COLOR_FS, structures, 1);
  CaptureStderr();
  // Asked twice on purpose: the warning is printed at each failed look-up, not once a name. The
  // look-up of "f" that follows succeeds and must add nothing to the text.
  EXPECT_EQ(-1, program->getConstantLocation("nothing"));
  EXPECT_EQ(-1, program->getConstantLocation("nothing"));
  EXPECT_GE(program->getConstantLocation("f"), 0);
  EXPECT_EQ("Uniform nothing not found.\nUniform nothing not found.\n", GetCapturedStderr());
  // Setting a constant at -1 is ignored.
  program->set();
  // The program is made current first, because setting a uniform with no program in use is a GL
  // error of its own and would hide what is tested here.
  Graphics::setFloat(-1, 1.0f);
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// Each value is written by a setter, which acts on the current program, and read back from GL by
// program name. The setters that come in two forms are given other numbers the second time, so a
// call that does nothing would leave the old ones and fail.
TEST_F(ProgramTest, ConstantSetters) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  Program* program = buildProgram(CONSTANTS_VS, COLOR_FS, structures, 1);
  program->set();
  auto location = [&](const char* name) { return program->getConstantLocation(name); };
  auto floats = [&](const char* name, int n) {
    std::vector<float> values(n);
    // The size of the buffer goes along, so a uniform larger than expected gives a GL error
    // instead of writing past the end of the vector.
    glGetnUniformfv(program->program, location(name), n * sizeof(float), values.data());
    return values;
  };
  auto integer = [&](const char* name) {
    // Starts at a value no case expects, so a failed query cannot look like a result.
    GLint value = -99;
    glGetUniformiv(program->program, location(name), &value);
    return value;
  };

  Graphics::setBool(location("b"), true);
  EXPECT_EQ(1, integer("b"));
  Graphics::setBool(location("b"), false);
  EXPECT_EQ(0, integer("b"));
  Graphics::setInt(location("i"), -42);
  EXPECT_EQ(-42, integer("i"));
  Graphics::setFloat(location("f"), 2.5f);
  EXPECT_EQ(std::vector<float>({2.5f}), floats("f", 1));
  Graphics::setFloat2(location("v2"), 1, 2);
  EXPECT_EQ(std::vector<float>({1, 2}), floats("v2", 2));
  Graphics::setFloat2(location("v2"), vec2(3, 4));
  EXPECT_EQ(std::vector<float>({3, 4}), floats("v2", 2));
  Graphics::setFloat3(location("v3"), 1, 2, 3);
  EXPECT_EQ(std::vector<float>({1, 2, 3}), floats("v3", 3));
  Graphics::setFloat3(location("v3"), vec3(4, 5, 6));
  EXPECT_EQ(std::vector<float>({4, 5, 6}), floats("v3", 3));
  Graphics::setFloat4(location("v4"), 1, 2, 3, 4);
  EXPECT_EQ(std::vector<float>({1, 2, 3, 4}), floats("v4", 4));
  Graphics::setFloat4(location("v4"), vec4(5, 6, 7, 8));
  EXPECT_EQ(std::vector<float>({5, 6, 7, 8}), floats("v4", 4));
  float values[3] = {0.5f, 1.5f, 2.5f};
  // The name of the array stands for its first element, and the setter fills three from there.
  // They are then read one by one as fs[0], fs[1] and fs[2], which shows that none was skipped.
  Graphics::setFloats(location("fs"), values, 3);
  for (int k = 0; k < 3; ++k) {
    std::string name = "fs[" + std::to_string(k) + "]";
    EXPECT_EQ(values[k], floats(name.c_str(), 1)[0]) << name;
  }

  // Matrices go in storage order, untransposed: element (row, column).
  mat4 m = mat4::translation(1, 2, 3) * mat4::scale(4, 5, 6);
  Graphics::setMatrix(location("m4"), m);
  std::vector<float> m4 = floats("m4", 16);
  EXPECT_EQ(std::vector<float>(m.data, m.data + 16), m4);
  // Index 12 is column 3, row 0, as 3 * 4 + 0 = 12; a transposed upload would have put the 1 at
  // index 3.
  EXPECT_EQ(1.0f, m4[12]);  // translation x in column 3
  mat3 n;
  // Nine different numbers, so that a swap of rows and columns shows: transposed, the second value
  // read would be 4, not 2.
  for (int k = 0; k < 9; ++k) n.data[k] = (float)k + 1;
  Graphics::setMatrix(location("m3"), n);
  EXPECT_EQ(std::vector<float>(n.data, n.data + 9), floats("m3", 9));
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

// One bad fragment shader gives two messages, first from the compiler and then from the linker,
// both on stdout. Both streams are captured to show that stderr stays empty.
TEST_F(ProgramTest, CompilerAndLinkerErrorsArePrintedAndSurvived) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  const char* brokenFs = "#version 330\nout vec4 fragColor;\nvoid main() { fragColor = undefinedThing; }\n";
  CaptureStdout();
  CaptureStderr();
  Program* program = buildProgram(SAMPLERS_VS, brokenFs, structures, 1);
  std::string out = GetCapturedStdout();
  std::string err = GetCapturedStderr();
  EXPECT_NE(std::string::npos, out.find("GLSL compiler error: ")) << out;
  EXPECT_NE(std::string::npos, out.find("undefinedThing")) << out;
  EXPECT_NE(std::string::npos, out.find("GLSL linker error: ")) << out;
  EXPECT_LT(out.find("GLSL compiler error: "), out.find("GLSL linker error: "));
  EXPECT_EQ("", err);
  EXPECT_EQ(GL_FALSE, linkStatus(program->program));
  // The program stays usable: set and look-ups go on, drawing reports nothing.
  program->set();
  CaptureStderr();
  // A program that failed to link has no uniforms to find, so the look-up takes the ordinary path
  // of a missing name, with its warning and -1.
  EXPECT_EQ(-1, program->getConstantLocation("f"));
  EXPECT_EQ("Uniform f not found.\n", GetCapturedStderr());
  // Units are numbered by request and need no linked program, so the first name still gets 0.
  EXPECT_EQ(0, program->getTextureUnit("tex"));
}

TEST_F(ProgramTest, LinkerErrorAlone) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  // Both compile; the fragment shader has no main function.
  const char* vs = "#version 330\nin vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
  const char* fs = "#version 330\nout vec4 c;\nvoid notMain() { c = vec4(1.0); }\n";
  CaptureStdout();
  Program* program = buildProgram(vs, fs, structures, 1);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(std::string::npos, out.find("GLSL compiler error"));
  // Found at position 0: nothing at all is printed ahead of the linker's message.
  EXPECT_EQ(0u, out.find("GLSL linker error: ")) << out;
  EXPECT_EQ(GL_FALSE, linkStatus(program->program));
}

TEST_F(ProgramTest, TheSlotDecidesTheShaderStage) {
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  // Vertex code constructed as a "fragment shader" and fragment code as a
  // "vertex shader": put in the right slots, both compile and link.
  Shader vertex(SAMPLERS_VS, (int)strlen(SAMPLERS_VS), FragmentShader);
  // The constructor's stage is wrong in both shaders. The slot each is put in replaces it, as the
  // types read from GL after the link show.
  Shader fragment(COLOR_FS, (int)strlen(COLOR_FS), VertexShader);
  Program program;
  program.setVertexShader(&vertex);
  program.setFragmentShader(&fragment);
  CaptureStdout();
  program.link(structures, 1);
  EXPECT_EQ("", GetCapturedStdout());
  EXPECT_EQ(GL_VERTEX_SHADER, shaderType(vertex.shader));
  EXPECT_EQ(GL_FRAGMENT_SHADER, shaderType(fragment.shader));
  EXPECT_EQ(GL_TRUE, linkStatus(program.program));
}

TEST_F(ProgramTest, SourceWithoutTerminatorIsCopiedAndTerminated) {
  // Exactly `length` bytes followed by bytes that are not GLSL.
  std::string text = std::string(SAMPLERS_VS) + "garbage that must not be compiled {{{";
  // Only the length marks where the source ends. If the constructor looked for a terminator
  // instead, the tail would be compiled too and the link would print errors.
  Shader shader(text.data(), (int)strlen(SAMPLERS_VS), VertexShader);
  EXPECT_EQ((int)strlen(SAMPLERS_VS), shader.length);
  EXPECT_STREQ(SAMPLERS_VS, shader.source);
  // Constructing a shader only copies the text. Its GL name stays 0 until a link compiles it,
  // which the store tests rely on to tell a compiled program from a loaded one.
  EXPECT_EQ(0u, shader.shader);
  Shader fragment(COLOR_FS, (int)strlen(COLOR_FS), FragmentShader);
  VertexStructure mesh;
  mesh.add("pos", Float3);
  VertexStructure* structures[] = {&mesh};
  Program program;
  program.setVertexShader(&shader);
  program.setFragmentShader(&fragment);
  CaptureStdout();
  program.link(structures, 1);
  EXPECT_EQ("", GetCapturedStdout());
  EXPECT_NE(0u, shader.shader);
  EXPECT_EQ(GL_TRUE, linkStatus(program.program));
}

TEST_F(ProgramTest, TessellationMakesDrawsUsePatches) {
  const char* vs = "#version 400\nin vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
  // Passes the three corners through and sets every level to 1, so the patch comes out as the one
  // triangle that went in.
  const char* tcs = R"(#version 400
layout(vertices = 3) out;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter[0] = 1.0; gl_TessLevelOuter[1] = 1.0; gl_TessLevelOuter[2] = 1.0;
  gl_TessLevelInner[0] = 1.0;
}
)";
  const char* tes = R"(#version 400
layout(triangles) in;
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
}
)";
  const char* fs = "#version 400\nout vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0); }\n";
  Shader vertex(vs, (int)strlen(vs), VertexShader);
  Shader control(tcs, (int)strlen(tcs), TessellationControlShader);
  Shader evaluation(tes, (int)strlen(tes), TessellationEvaluationShader);
  Shader fragment(fs, (int)strlen(fs), FragmentShader);
  VertexStructure structure;
  structure.add("pos", Float3);
  VertexStructure* structures[] = {&structure};
  Program tessellated;
  tessellated.setVertexShader(&vertex);
  tessellated.setFragmentShader(&fragment);
  tessellated.setTessellationControlShader(&control);
  tessellated.setTessellationEvaluationShader(&evaluation);
  CaptureStdout();
  tessellated.link(structures, 1);
  // Stops here on any message, since the draws below would tell nothing about a program that did
  // not link.
  ASSERT_EQ("", GetCapturedStdout());
  EXPECT_EQ(GL_TESS_CONTROL_SHADER, shaderType(control.shader));
  EXPECT_EQ(GL_TESS_EVALUATION_SHADER, shaderType(evaluation.shader));

  // One triangle over the whole window.
  VertexBuffer vertices(3, structure);
  float* v = vertices.lock();
  // The long side runs from (3, -1) to (-1, 3) along x + y = 2 and so touches the corner (1, 1);
  // the whole clip square from -1 to 1 lies inside.
  float corners[] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
  memcpy(v, corners, sizeof(corners));
  vertices.unlock();
  IndexBuffer indices(3);
  int* i = indices.lock();
  i[0] = 0;
  i[1] = 1;
  i[2] = 2;
  indices.unlock();

  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  tessellated.set();
  // The flag is shared state in Graphics, written by set(), and the draws go by it: a program with
  // a control shader needs patches, not triangles.
  EXPECT_TRUE(Graphics::programUsesTessellation);
  Graphics::setIndexBuffer(indices);
  Graphics::setVertexBuffer(vertices);
  // Empties GL's error queue, so that the check after the draw speaks of the draw alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  Graphics::drawIndexedVertices();
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  // Alpha is masked off, as the window may not store it.
  EXPECT_EQ(rgb(0, 255, 0), readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);

  // A program without a tessellation control shader draws triangles again.
  Program plain;
  plain.setVertexShader(&vertex);
  plain.setFragmentShader(&fragment);
  // Links the vertex and fragment shaders already used by the tessellated program, so the same
  // shader objects serve two programs.
  plain.link(structures, 1);
  plain.set();
  // set() must clear the flag as well as raise it: patches drawn without an evaluation shader are
  // a GL error.
  EXPECT_FALSE(Graphics::programUsesTessellation);
  // Cleared to black again, or the green of the first draw could pass for that of the second.
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  Graphics::drawIndexedVertices();
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  EXPECT_EQ(rgb(0, 255, 0), readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);
}

namespace {
// A program store in memory, counting what links ask of it.
struct MemoryStore {
  std::map<std::string, std::vector<uint8_t>> kept;
  int loads = 0, keeps = 0;
  // Holds the address of this object, so a MemoryStore must stay where it was made: in a copy,
  // `store` would still point to the first one.
  ProgramStore store = {load, keep, this};

  // Returning false tells the link that nothing is kept under the key. Every request is counted,
  // found or not.
  static bool load(const char* key, std::vector<uint8_t>& bytes, void* user) {
    MemoryStore& self = *static_cast<MemoryStore*>(user);
    ++self.loads;
    auto found = self.kept.find(key);
    if (found == self.kept.end()) return false;
    bytes = found->second;
    return true;
  }
  static void keep(const char* key, const std::vector<uint8_t>& bytes, void* user) {
    MemoryStore& self = *static_cast<MemoryStore*>(user);
    ++self.keeps;
    // Bytes kept again under the same key replace the old ones, so the map grows only with new
    // keys.
    self.kept[key] = bytes;
  }
};

// The scene's two layouts.
VertexStructure meshLayout() {
  VertexStructure s;
  s.add("pos", Float3);
  s.add("tex", Float2);
  s.add("nor", Float3);
  return s;
}
// 16 + 16 + 4 = 36 floats a record, the size that drawnCentre fills by hand.
VertexStructure instanceLayout() {
  VertexStructure s;
  s.add("M", Float4x4);
  s.add("N", Float4x4);
  s.add("tint", Float4);
  return s;
}

// Plain green, with `color` still read at weight 0, so that the output of the vertex shader, and
// with it the instance's tint, has a reader.
const char* GREEN_FS = "#version 330\nin vec4 color; out vec4 c;\nvoid main() { c = vec4(0.0, 1.0, 0.0, 1.0) + 0.0 * color; }\n";

// A program of its own shaders (freed with it) linked against the two scene
// layouts, or against them the other way round.
struct LinkedProgram {
  // Members are destroyed in reverse order, so the program goes before the shaders it was linked
  // from.
  Shader vertex, fragment;
  Program program;
  LinkedProgram(const char* vs, const char* fs, bool swapped = false)
      : vertex(vs, (int)strlen(vs), VertexShader), fragment(fs, (int)strlen(fs), FragmentShader) {
    // Static, so the layouts are built once and stay valid after the constructor returns.
    static VertexStructure mesh = meshLayout(), instance = instanceLayout();
    VertexStructure* structures[] = {swapped ? &instance : &mesh, swapped ? &mesh : &instance};
    program.setVertexShader(&vertex);
    program.setFragmentShader(&fragment);
    // The shaders must be in their slots by now: the link is what compiles them, or takes the
    // program from the store and leaves their GL names at 0.
    program.link(structures, 2);
  }
};

// What the program draws: one instance of a triangle over the whole window.
uint32_t drawnCentre(Program& program) {
  const VertexStructure meshStructure = meshLayout(), instanceStructure = instanceLayout();
  VertexBuffer mesh(3, meshStructure, 0);
  float* v = mesh.lock();
  // Each row is pos, tex, nor, eight floats. With identity matrices, ALL_ATTRIBUTES_VS adds (nor,
  // 1) to (pos, 1), so w is 2 and the corner (3, -1, 0) lands at (1.5, -0.5) after the division.
  // The centre of the window, (0, 0), still lies well inside the triangle.
  const float corners[3][8] = {{-1, -1, 0, 0, 0, 0, 0, 1}, {3, -1, 0, 0, 0, 0, 0, 1}, {-1, 3, 0, 0, 0, 0, 0, 1}};
  memcpy(v, corners, sizeof corners);
  mesh.unlock();
  VertexBuffer instance(1, instanceStructure, 1);
  float* r = instance.lock();
  // Zeroes the whole record first; M and N are filled next, and the tint stays 0.
  memset(r, 0, 36 * sizeof(float));
  memcpy(r, mat4::identity().data, 16 * sizeof(float));
  memcpy(r + 16, mat4::identity().data, 16 * sizeof(float));
  instance.unlock();
  IndexBuffer indices(3);
  int* i = indices.lock();
  i[0] = 0, i[1] = 1, i[2] = 2;
  indices.unlock();
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  program.set();
  Graphics::setIndexBuffer(indices);
  // Mesh first and instance second, as in the link that is not swapped. A program linked the other
  // way round would need the buffers in the other order.
  VertexBuffer* buffers[] = {&mesh, &instance};
  Graphics::setVertexBuffers(buffers, 2);
  Graphics::drawIndexedVerticesInstanced(1);
  return readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff;
}

// The second program binds the scene's layouts as the first does (M from
// location 3, N from 7), and both draw the triangle green.
void expectBindsAndDrawsAsTheFirst(Program& first, Program& second) {
  EXPECT_EQ(glGetAttribLocation(second.program, "M"), 3);
  EXPECT_EQ(glGetAttribLocation(second.program, "N"), 7);
  Graphics::begin(0);
  // The first program is drawn too, so a fault in the drawing itself is not blamed on the second.
  EXPECT_EQ(rgb(0, 255, 0), drawnCentre(first));
  EXPECT_EQ(rgb(0, 255, 0), drawnCentre(second));
  Graphics::end(0);
}

// Puts a store in memory behind Program's links. The store is new for each test, so the counts
// start at 0 and the first link always compiles.
class ProgramStoreTest : public GraphicsTest {
 protected:
  void SetUp() override {
    // The base comes first for its window and context, and is taken down last.
    GraphicsTest::SetUp();
    Program::setStore(&memory.store);
  }
  void TearDown() override {
    // Program holds a pointer into `memory`, which dies with the fixture; cleared here, it cannot
    // be followed by a later link.
    Program::setStore(nullptr);
    GraphicsTest::TearDown();
  }
  MemoryStore memory;
};
}  // namespace

// A program linked once is kept; linked again from the same sources, it is
// loaded as the driver linked it, without compiling a shader, and draws and
// binds its attributes the same.
TEST_F(ProgramStoreTest, AProgramKeptIsLoadedWithoutCompilingItsShaders) {
  // Links the same sources twice with the store set. The vertex shader's GL name tells the two
  // ways apart: not 0 after the first link, which compiled it, and 0 after the second, which did
  // not need it.
  LinkedProgram compiled(ALL_ATTRIBUTES_VS, GREEN_FS);
  ASSERT_EQ(GL_TRUE, linkStatus(compiled.program.program));
  EXPECT_NE(0u, compiled.vertex.shader);
  ASSERT_EQ(memory.kept.size(), 1u);
  const std::string key = memory.kept.begin()->first;
  // The key is 16 lower-case hexadecimal digits, which can serve as a file name as it stands.
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  EXPECT_EQ(memory.keeps, 1);

  LinkedProgram loaded(ALL_ATTRIBUTES_VS, GREEN_FS);
  EXPECT_EQ(GL_TRUE, linkStatus(loaded.program.program));
  EXPECT_EQ(0u, loaded.vertex.shader) << "compiled, not loaded";
  EXPECT_EQ(0u, loaded.fragment.shader);
  // A load must not write the program back.
  EXPECT_EQ(memory.keeps, 1) << "nothing new to keep";
  expectBindsAndDrawsAsTheFirst(compiled.program, loaded.program);
}

// The key follows the sources and the attribute locations: a program that
// differs in either is compiled and kept beside the others.
TEST_F(ProgramStoreTest, ProgramsThatDifferAreKeptApart) {
  // Differs from GREEN_FS in its colour alone, so the sources differ while the attributes stay the
  // same.
  const char* redFs = "#version 330\nin vec4 color; out vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, 1.0) + 0.0 * color; }\n";
  struct Case {
    const char* what;
    const char* fs;
    bool swapped;
    size_t keptAfter;
    bool compiled;
  };
  // The cases run in order on one store, so keptAfter builds up: 1 after the first, still 1 after
  // the repeat, then 2 for the other source and 3 for the other locations.
  const Case cases[] = {
      {"first", GREEN_FS, false, 1, true},
      {"the same again", GREEN_FS, false, 1, false},
      {"another fragment shader", redFs, false, 2, true},
      {"the layouts the other way round", GREEN_FS, true, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkedProgram p(ALL_ATTRIBUTES_VS, c.fs, c.swapped);
    EXPECT_EQ(GL_TRUE, linkStatus(p.program.program));
    EXPECT_EQ(memory.kept.size(), c.keptAfter);
    EXPECT_EQ(p.vertex.shader != 0, c.compiled);
  }
  // The last case has already kept this program, so this link finds it in the store, and M must
  // still sit at 0, where the swapped order put it.
  LinkedProgram swapped(ALL_ATTRIBUTES_VS, GREEN_FS, true);
  EXPECT_EQ(glGetAttribLocation(swapped.program.program, "M"), 0);
}

// What the driver does not take (damaged bytes, too few of them, another
// format) is linked anew from the sources and kept again; a program that
// fails to link is not kept at all.
TEST_F(ProgramStoreTest, WhatTheDriverDoesNotTakeIsLinkedAnew) {
  LinkedProgram first(ALL_ATTRIBUTES_VS, GREEN_FS);
  ASSERT_EQ(memory.kept.size(), 1u);
  const std::string key = memory.kept.begin()->first;
  // A copy, not a reference: the entry in the map is overwritten in each round below and compared
  // with this one afterwards.
  const std::vector<uint8_t> good = memory.kept[key];
  std::vector<uint8_t> damaged = good;
  // Flips bits in every seventh byte from the ninth on; the first eight bytes and the length stay
  // as they were.
  for (size_t k = 8; k < damaged.size(); k += 7) damaged[k] ^= 0x5a;
  std::vector<uint8_t> otherFormat = good;
  // Changes the first byte alone and leaves the rest of the bytes intact.
  otherFormat[0] ^= 0xff;
  const std::vector<std::vector<uint8_t>> stored = {damaged, {1, 2}, otherFormat, {}};
  for (const std::vector<uint8_t>& bytes : stored) {
    SCOPED_TRACE(bytes.size());
    // Puts the bad bytes under the right key, so the link finds an entry and has to give it up,
    // rather than miss it.
    memory.kept[key] = bytes;
    const int keeps = memory.keeps;
    CaptureStdout();
    LinkedProgram again(ALL_ATTRIBUTES_VS, GREEN_FS);
    // Bytes the driver refuses are no error to report on stdout: the link goes on from the sources
    // in silence.
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ(GL_TRUE, linkStatus(again.program.program));
    EXPECT_NE(0u, again.vertex.shader) << "compiled anew";
    EXPECT_EQ(memory.keeps, keeps + 1);
    // The bad entry is replaced by the very bytes of the first link, so the check also needs the
    // driver to give the same binary for the same program.
    EXPECT_EQ(memory.kept[key], good);
    // GL may raise an error when it refuses a binary; none may be left for whoever asks next.
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  }
  const size_t keptBefore = memory.kept.size();
  CaptureStdout();
  // This source has a key of its own, so a failed link that was kept would show as one more entry.
  LinkedProgram broken(ALL_ATTRIBUTES_VS, "#version 330\nout vec4 c;\nvoid notMain() { c = vec4(1.0); }\n");
  EXPECT_NE(std::string::npos, GetCapturedStdout().find("GLSL linker error: "));
  EXPECT_EQ(memory.kept.size(), keptBefore);
}

namespace {
// Links compiled in a scratch context, which ends with each link.
class ProgramApartTest : public GraphicsTest {
 protected:
  // Only the switch is set here. A test that wants the store sets it itself, and TearDown clears
  // both even when an assertion ends the test early.
  void SetUp() override {
    GraphicsTest::SetUp();
    Program::setCompileApart(true);
  }
  void TearDown() override {
    Program::setCompileApart(false);
    Program::setStore(nullptr);
    GraphicsTest::TearDown();
  }
  MemoryStore memory;
};

// Counts each place where `what` begins. The search goes on one character further, so matches that
// overlap count as well: "aa" occurs twice in "aaa".
size_t occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}
}  // namespace

// Compiled apart, a program is linked in the window's context all the same:
// it draws and binds its attributes as one compiled in place, the window's
// context and its program stay current, and the shaders' names went with
// the scratch context. With a store, it is kept and loaded as any other.
TEST_F(ProgramApartTest, AProgramCompiledApartDrawsAsOneCompiledInPlace) {
  // The reference is compiled in place, so the switch that SetUp turned on is off for this one
  // link. No store is set yet, so it is not kept and cannot be loaded by the links below.
  Program::setCompileApart(false);
  LinkedProgram inPlace(ALL_ATTRIBUTES_VS, GREEN_FS);
  Program::setCompileApart(true);
  for (const bool withStore : {false, true}) {
    SCOPED_TRACE(withStore ? "with a store" : "without a store");
    Program::setStore(withStore ? &memory.store : nullptr);
    // Makes a known program current, so the check after the link can tell whether the link put it
    // back.
    inPlace.program.set();
    const GLXContext context = glXGetCurrentContext();
    CaptureStdout();
    LinkedProgram apart(ALL_ATTRIBUTES_VS, GREEN_FS);
    EXPECT_EQ("", GetCapturedStdout());
    // The link makes a scratch context current for the compiling; drawing would go to the wrong
    // place if the window's own were not restored.
    EXPECT_EQ(glXGetCurrentContext(), context);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLuint)current, inPlace.program.program);
    ASSERT_EQ(GL_TRUE, linkStatus(apart.program.program));
    // With the scratch context gone the GL names are 0, as they are after a load, so here only
    // `compiled` shows that the compiler ran.
    EXPECT_TRUE(apart.vertex.compiled);
    EXPECT_TRUE(apart.fragment.compiled);
    EXPECT_EQ(0u, apart.vertex.shader);
    EXPECT_EQ(0u, apart.fragment.shader);
    expectBindsAndDrawsAsTheFirst(inPlace.program, apart.program);
    // The round without a store keeps nothing, and the round with one keeps a single program.
    EXPECT_EQ(memory.kept.size(), withStore ? 1u : 0u);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  }
  // The store of the last round is still set, so this link is answered from it: `compiled` stays
  // false and the count of keeps stays 1.
  LinkedProgram loaded(ALL_ATTRIBUTES_VS, GREEN_FS);
  EXPECT_EQ(GL_TRUE, linkStatus(loaded.program.program));
  EXPECT_FALSE(loaded.vertex.compiled) << "kept by the link apart, loaded";
  EXPECT_EQ(memory.keeps, 1);
}

// Shaders that do not compile or link apart are said once, as in place; the
// program stays unlinked, nothing is kept, the window's context is current
// again, and the next link apart works.
TEST_F(ProgramApartTest, ErrorsApartAreSaidOnceAndTheNextLinkWorks) {
  struct Case {
    const char* what;
    const char* fs;
    size_t compilerErrors;
  };
  // The compiler complains in the first case only. The linker fails in both, so its message is
  // expected exactly once each time; a second one would mean that the link was tried again and
  // reported twice.
  const Case cases[] = {
      {"does not compile", "#version 330\nout vec4 c;\nvoid main() { c = undefinedThing; }\n", 1},
      {"compiles but does not link", "#version 330\nout vec4 c;\nvoid notMain() { c = vec4(1.0); }\n", 0},
  };
  // Set so that the test can show a failed link leaves nothing behind in it.
  Program::setStore(&memory.store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GLXContext context = glXGetCurrentContext();
    CaptureStdout();
    LinkedProgram broken(ALL_ATTRIBUTES_VS, c.fs);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "GLSL compiler error: "), c.compilerErrors) << out;
    EXPECT_EQ(occurrences(out, "GLSL linker error: "), 1u) << out;
    EXPECT_EQ(GL_FALSE, linkStatus(broken.program.program));
    EXPECT_EQ(glXGetCurrentContext(), context);
    EXPECT_TRUE(memory.kept.empty());
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  }
  // Linked after two failures in the same test, to show that they left nothing that stops the next
  // scratch context or the drawing in the window's own.
  LinkedProgram good(ALL_ATTRIBUTES_VS, GREEN_FS);
  EXPECT_EQ(GL_TRUE, linkStatus(good.program.program));
  Graphics::begin(0);
  EXPECT_EQ(rgb(0, 255, 0), drawnCentre(good.program));
  Graphics::end(0);
}

// The game's own store, in the player's cache: what stands in the place of
// a kept program without being a file of one (a FIFO) is said once, never
// waited on, and the program is compiled again and kept in its place.
TEST_F(GraphicsTest, AKeptProgramThatIsNotAFileIsCompiledAgainAndKept) {
  const std::string folder = makeTempDir();
  std::string path;
  {
    // The first store lives in this block alone, so the second link below goes through a new one
    // and has nothing but the folder to go by.
    KeptPrograms kept;
    keepProgramsIn(kept, folder);
    LinkedProgram first(ALL_ATTRIBUTES_VS, GREEN_FS);
    ASSERT_EQ(GL_TRUE, linkStatus(first.program.program));
    // The folder is new and one program was linked, so the entry found is that program's file;
    // with no entry, `path` stays empty and the next check stops the test.
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
      path = e.path().string();
  }
  ASSERT_FALSE(path.empty()) << "nothing was kept";
  // The file has to go first, since mkfifo fails on a path that exists.
  ASSERT_EQ(unlink(path.c_str()), 0);
  // Opening a FIFO to read normally waits for a writer, and there is none here, so a store that
  // simply opened the path would hang the test.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

  KeptPrograms kept;
  keepProgramsIn(kept, folder);
  CaptureStderr();
  LinkedProgram again(ALL_ATTRIBUTES_VS, GREEN_FS);
  const std::string said = GetCapturedStderr();
  // Put back by hand, because the plain GraphicsTest fixture resets neither of them, and `kept`
  // ends with this test.
  Program::setStore(nullptr);
  Program::setCompileApart(false);
  EXPECT_EQ(GL_TRUE, linkStatus(again.program.program));
  EXPECT_EQ(said, "Could not load the linked shaders " + path +
                      ": it is a FIFO, not a file; they are compiled again.\n");
  // The program compiled again must replace the FIFO with a regular file, or the same message
  // would come at the next start.
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "kept in its place";
}
