/*
 * Runs compute shaders on a real GL context and checks the texels they write and the exact text
 * they log to standard error. A shader is built from a source string, made current with set(),
 * given its uniform and image, and dispatched. Standard error is captured around the calls under
 * test and compared with the expected text. That text holds line numbers of the implementation, so
 * a GL check that moves there needs a new number here. GL's error flags belong to the context,
 * which is why they are drained before a call is measured.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/Compute.h>
#include <Tesk/Texture.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Tesk;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {
// Writes (x, y, value, 1) into every pixel of the output image.
const char* FILL_CS = R"(#version 430
layout(local_size_x = 4, local_size_y = 4) in;
layout(rgba32f, binding = 0) writeonly uniform image2D image;
uniform float value;
void main() {
  ivec2 p = ivec2(gl_GlobalInvocationID.xy);
  imageStore(image, p, vec4(float(p.x), float(p.y), value, 1.0));
}
)";

const char* BROKEN_CS = "#version 430\nlayout(local_size_x = 1) in;\nvoid main() { nothing = 1; }\n";

// The code is printed in decimal: GL_INVALID_ENUM (0x0500) gives "GL Error 1280 ", then the path,
// the line of the check and an empty line.
std::string errorLine(int code, int line) {
  return "GL Error " + std::to_string(code) + " Tesk/Backends/OpenGL2/Sources/Tesk/ComputeImpl " +
         std::to_string(line) + "\n\n";
}

// One glGetError call returns and clears a single flag, and several may be set, so it is repeated
// until none is left.
void drainErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}
}  // namespace

using ComputeTest = GraphicsTest;

TEST_F(ComputeTest, WritesATextureThatIsReadBack) {
  CaptureStderr();
  ComputeShader shader(FILL_CS, (int)strlen(FILL_CS));
  Texture texture(8, 8, Image::RGBA128, false);
  shader.set();
  int location = shader.getConstantLocation("value");
  EXPECT_GE(location, 0);
  shader.setFloat(location, 0.25f);
  shader.setTexture(shader.getTextureUnit("image"), &texture);
  // 2 x 2 groups of the shader's 4 x 4 local size make 8 x 8 invocations, one for each texel of
  // the texture.
  shader.compute(2, 2, 1);
  EXPECT_EQ("", GetCapturedStderr());

  std::vector<float> pixels(8 * 8 * 4);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
  int wrong = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Four floats per texel, rows of eight: texel (3, 2) starts at float (2 * 8 + 3) * 4 = 76.
      const float* p = &pixels[(y * 8 + x) * 4];
      // Exact comparison works here, because small whole numbers and 0.25 have exact float values.
      // Counting the misses gives one failure instead of up to 64.
      wrong += p[0] != x || p[1] != y || p[2] != 0.25f || p[3] != 1.0f;
    }
  }
  EXPECT_EQ(0, wrong);
}

TEST_F(ComputeTest, TextureUnitIsAlwaysZero) {
  ComputeShader shader(FILL_CS, (int)strlen(FILL_CS));
  for (const char* name : {"image", "anything", ""}) EXPECT_EQ(0, shader.getTextureUnit(name)) << name;
}

TEST_F(ComputeTest, MissingUniformWarns) {
  ComputeShader shader(FILL_CS, (int)strlen(FILL_CS));
  CaptureStderr();
  EXPECT_EQ(-1, shader.getConstantLocation("missing"));
  EXPECT_EQ("Uniform missing not found.\n", GetCapturedStderr());
}

TEST_F(ComputeTest, SourceWithoutTerminator) {
  // The tail would break the compile if the shader read past the given length, so an empty log
  // shows that it stopped there.
  std::string text = std::string(FILL_CS) + "}}} not GLSL";
  CaptureStderr();
  ComputeShader shader(text.data(), (int)strlen(FILL_CS));
  EXPECT_EQ("", GetCapturedStderr());
  EXPECT_STREQ(FILL_CS, shader.source);
  EXPECT_EQ((int)strlen(FILL_CS), shader.length);
}

TEST_F(ComputeTest, GlErrorsAreLoggedWithTheirCallSites) {
  ComputeShader shader(FILL_CS, (int)strlen(FILL_CS));
  Texture texture(4, 4, Image::RGBA128, true);
  shader.set();
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string log;
  } cases[] = {
      {"no error", [&] { shader.setFloat(shader.getConstantLocation("value"), 1); }, ""},
      {"float at a location the program lacks", [&] { shader.setFloat(1234, 1); },
       errorLine(GL_INVALID_OPERATION, 86)},
      {"texture unit out of range", [&] { shader.setTexture(units + 10, &texture); },
       errorLine(GL_INVALID_ENUM, 92)},
      {"image binding of a name that is no texture",
       [&] {
         // The wrong name is in place for this one call; afterwards the Texture object holds the
         // name it was created with again.
         unsigned name = texture.texture;
         texture.texture = 987654;
         shader.setTexture(0, &texture);
         texture.texture = name;
       },
       errorLine(GL_INVALID_VALUE, 93)},
      {"too many work groups", [&] { shader.compute(1 << 30, 1, 1); }, errorLine(GL_INVALID_VALUE, 105)},
      // An error left by an earlier call is reported at the next check.
      {"earlier error",
       [&] {
         glEnable(0xBEEF);
         shader.set();
       },
       errorLine(GL_INVALID_ENUM, 99)},
      {"checks drain the errors", [&] { shader.set(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Errors left over from building the shader or from an earlier case would otherwise be logged
    // as this case's own.
    drainErrors();
    CaptureStderr();
    c.call();
    EXPECT_EQ(c.log, GetCapturedStderr());
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  }
}

TEST_F(ComputeTest, CompileErrorIsLoggedAndTheShaderStaysUsable) {
  CaptureStderr();
  ComputeShader shader(BROKEN_CS, (int)strlen(BROKEN_CS));
  std::string log = GetCapturedStderr();
  EXPECT_EQ(0u, log.find("GLSL compiler error: ")) << log;
  EXPECT_NE(std::string::npos, log.find("nothing")) << log;
  EXPECT_NE(std::string::npos, log.find("\n\nGLSL linker error: ")) << log;
  EXPECT_EQ("\n\n", log.substr(log.size() - 2));

  Texture texture(4, 4, Image::RGBA128, true);
  drainErrors();
  // A failed glUseProgram leaves the current program as it was. With none current here, the
  // dispatch further down still has no program after set() has failed.
  glUseProgram(0);
  // Using the program that failed to link, and dispatching without a program,
  // are GL errors: they are logged and nothing stops.
  CaptureStderr();
  shader.set();
  EXPECT_EQ(errorLine(GL_INVALID_OPERATION, 99), GetCapturedStderr());
  CaptureStderr();
  EXPECT_EQ(-1, shader.getConstantLocation("value"));
  // GL refuses to look up a uniform in an unlinked program, so its error is logged first and the
  // warning about the -1 it returned comes second.
  EXPECT_EQ(errorLine(GL_INVALID_OPERATION, 70) + "Uniform value not found.\n", GetCapturedStderr());
  CaptureStderr();
  shader.setTexture(0, &texture);
  shader.compute(1, 1, 1);
  // Binding an image needs no program, so setTexture adds nothing and the one line comes from the
  // dispatch.
  EXPECT_EQ(errorLine(GL_INVALID_OPERATION, 105), GetCapturedStderr());
}
