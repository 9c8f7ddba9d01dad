/*
 * Checks textures and render targets against a live GL context. Each test builds an object,
 * changes it through its own methods or through Graphics, and then asks GL itself for sizes,
 * formats, bindings and texels, so the CPU-side fields and the GL state are compared with each
 * other. Texels are read back directly, or a textured quad is drawn and the window's pixels are
 * read. GL's current bindings are shared by all of this: several queries read whatever texture or
 * framebuffer the call before them left bound, so the order of calls inside a test matters.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/GraphicsState.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/RenderTarget.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace Tesk;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {
// Leaves the texture bound on the active unit, and callers use that for the queries that follow.
// The start value -1 stays in place if GL rejects the query, so a failed query does not pass for a
// size of 0.
GLint levelParameter(GLuint texture, int level, GLenum name) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint value = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
  return value;
}

// Width and height must be the size of level 0 as GL holds it, padding included, because
// glGetTexImage writes the whole level whatever the vector's size. A 300 x 200 texture created by
// size needs 512 x 256 here.
std::vector<uint32_t> texturePixels(GLuint texture, int width, int height) {
  std::vector<uint32_t> pixels(width * height);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Red follows x, green y and blue their sum, so swapped axes, shifted rows or exchanged channels
// change the value. Each wraps at 256: (299, 199) gives red 43, green 199 and blue 498 - 256 =
// 242. Alpha is 255 throughout.
uint32_t pattern(int x, int y) { return (x & 255) | (y & 255) << 8 | ((x + y) & 255) << 16 | 0xffu << 24; }

// Works only while a test is running, since there is no current test info otherwise. Files named
// after the test keep the tests of this fixture from overwriting each other's.
std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Draws the texture at unit 0 over the whole surface through a program with
// one sampler; texture coordinates run to (su, sv) at the top right.
class TexturedQuad {
 public:
  // The same layout describes the vertex buffer and links the program, so the two cannot disagree
  // about where pos and tex lie.
  explicit TexturedQuad(float su = 1, float sv = 1) : vertices(4, layout()), indices(6) {
    VertexStructure structure = layout();
    VertexStructure* structures[] = {&structure};
    vertexShader = new Shader(VS, (int)strlen(VS), VertexShader);
    fragmentShader = new Shader(FS, (int)strlen(FS), FragmentShader);
    program.setVertexShader(vertexShader);
    program.setFragmentShader(fragmentShader);
    program.link(structures, 1);
    unit = program.getTextureUnit("tex");
    // Four floats per vertex, position then texture coordinate, counter-clockwise from the bottom
    // left. Texture row 0 therefore lands at the bottom of the surface and (su, sv) at the top
    // right.
    float corners[] = {-1, -1, 0, 0, 1, -1, su, 0, 1, 1, su, sv, -1, 1, 0, sv};
    memcpy(vertices.lock(), corners, sizeof(corners));
    vertices.unlock();
    // Two triangles that share the diagonal from corner 0 to corner 2.
    int list[] = {0, 1, 2, 0, 2, 3};
    memcpy(indices.lock(), list, sizeof(list));
    indices.unlock();
  }

  // The quad owns both shaders. They are deleted in the body, so they go before the program member
  // is destroyed.
  ~TexturedQuad() {
    delete vertexShader;
    delete fragmentShader;
  }

  // Sets neither texture nor filters: the caller binds what it wants at `unit` first, and clears
  // the surface if it needs to.
  void draw() {
    program.set();
    Graphics::setIndexBuffer(indices);
    Graphics::setVertexBuffer(vertices);
    Graphics::drawIndexedVertices();
  }

  // The names must equal the vertex shader's inputs, and the four floats per vertex must match the
  // corners the constructor copies in.
  static VertexStructure layout() {
    VertexStructure structure;
    structure.add("pos", Float2);
    structure.add("tex", Float2);
    return structure;
  }

  Program program;
  Shader* vertexShader;
  Shader* fragmentShader;
  VertexBuffer vertices;
  IndexBuffer indices;
  // The texture unit of the sampler "tex", known only after the program is linked.
  int unit;

  // #version follows the opening of the raw string directly, because GLSL allows nothing but white
  // space and comments before it.
  static constexpr const char* VS = R"(#version 330
in vec2 pos; in vec2 tex; out vec2 uv;
void main() { uv = tex; gl_Position = vec4(pos, 0.0, 1.0); }
)";
  static constexpr const char* FS = R"(#version 330
uniform sampler2D tex; in vec2 uv; out vec4 color;
void main() { color = texture(tex, uv); }
)";
};
}  // namespace

using TextureTest = GraphicsTest;

TEST_F(TextureTest, FromAFile) {
  std::string path = writePng(testName() + ".png", 300, 200, pattern);
  // The upload must be the same either way; only the CPU copy in `data` depends on readable.
  for (bool readable : {true, false}) {
    SCOPED_TRACE(readable);
    // Each capture has to be ended before the next pass starts one, as GoogleTest allows a single
    // capture per stream at a time.
    CaptureStdout();
    Texture texture(path.c_str(), readable);
    EXPECT_EQ("Image " + path + "\n", GetCapturedStdout());
    EXPECT_EQ(300, texture.width);
    EXPECT_EQ(200, texture.height);
    // A texture from a file keeps its exact size, while one created by size is padded: 300 x 200
    // would become 512 x 256.
    EXPECT_EQ(300, texture.texWidth);
    EXPECT_EQ(200, texture.texHeight);
    EXPECT_EQ(Image::RGBA32, texture.format);
    EXPECT_EQ(readable, texture.data != nullptr);
    EXPECT_EQ(nullptr, texture.floatData);
    EXPECT_EQ(300, levelParameter(texture.texture, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(200, levelParameter(texture.texture, 0, GL_TEXTURE_HEIGHT));
    EXPECT_EQ(8, levelParameter(texture.texture, 0, GL_TEXTURE_ALPHA_SIZE));
    // The filter queries name no texture; they read the one levelParameter has just left bound.
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_LINEAR, filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(GL_LINEAR, filter);
    std::vector<uint32_t> pixels = texturePixels(texture.texture, 300, 200);
    // Mismatches are counted and checked once, so a broken upload reports one failure instead of
    // up to 60,000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) wrong += pixels[y * 300 + x] != pattern(x, y);
    EXPECT_EQ(0, wrong);
    if (readable) {
      EXPECT_EQ(pattern(299, 199), texture.at(299, 199));
    }
  }
  remove(path.c_str());
}

TEST_F(TextureTest, FromAnHdrFileUploadsTheFloats) {
  // Three floats per pixel, four pixels. The file carries no alpha, so the expected texels below
  // have 1 in every fourth place.
  float floats[2 * 2 * 3] = {0.5f, 0.25f, 1, 0, 0, 0, 1, 1, 1, 0.125f, 0.5f, 0.75f};
  std::string path = writeHdr(testName() + ".hdr", 2, 2, floats);
  CaptureStdout();
  Texture texture(path.c_str(), false);
  GetCapturedStdout();
  EXPECT_EQ(Image::RGBA128, texture.format);
  EXPECT_EQ(nullptr, texture.floatData);
  EXPECT_EQ(nullptr, texture.data);
  std::vector<float> uploaded(16);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, uploaded.data());
  // Internal format RGBA: stored as 8-bit values.
  float expected[16] = {0.5f, 0.25f, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0.125f, 0.5f, 0.75f, 1};
  // The tolerance is one 8-bit step. For example 0.25 * 255 = 63.75 is stored as 64 and reads back
  // as about 0.251.
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(expected[k], uploaded[k], 1.0 / 255) << k;
  remove(path.c_str());
}

TEST_F(TextureTest, CompressedFilesAreNotUploaded) {
  // An ASTC file with 4x4 blocks, 8 x 8 pixels and four blocks of payload.
  uint8_t file[16 + 64] = {0x13, 0xab, 0xa1, 0x5c, 4, 4, 1, 8, 0, 0, 8, 0, 0, 1, 0, 0};
  std::string path = writeFile(testName() + ".astc", file, sizeof(file));
  struct Case {
    bool readable;
    std::string warning;
  } cases[] = {{true, "Compressed images can not be readable.\n"}, {false, ""}};
  for (const Case& c : cases) {
    CaptureStdout();
    CaptureStderr();
    Texture texture(path.c_str(), c.readable);
    GetCapturedStdout();
    EXPECT_EQ(c.warning, GetCapturedStderr());
    EXPECT_TRUE(texture.compressed);
    // Asking for a readable compressed texture brings the warning, yet the payload is still kept
    // in `data`; without readable it is null.
    EXPECT_EQ(c.readable, texture.data != nullptr);
    EXPECT_EQ(8, texture.texWidth);
    // One opaque white texel stands in for the payload.
    EXPECT_EQ(1, levelParameter(texture.texture, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(std::vector<uint32_t>({0xffffffffu}), texturePixels(texture.texture, 1, 1));
    // Unlocking a payload uploads nothing either.
    texture.unlock();
    // In the second case `data` is null, so this also covers an unlock with nothing to upload.
    EXPECT_EQ(1, levelParameter(texture.texture, 0, GL_TEXTURE_WIDTH));
  }
  remove(path.c_str());
}

// Each side is rounded up on its own to the next power of two: 257 becomes 512 while 3 becomes 4,
// exact powers stay, and 0 becomes 1 so that GL still gets a texture.
TEST_F(TextureTest, BySizeIsPaddedToPowersOfTwo) {
  struct Case {
    int width, height, texWidth, texHeight;
  } cases[] = {{300, 200, 512, 256}, {1, 1, 1, 1}, {0, 5, 1, 8}, {256, 256, 256, 256}, {257, 3, 512, 4},
               {2, 1024, 2, 1024}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Texture texture(c.width, c.height, Image::RGBA32, true);
    EXPECT_EQ(c.width, texture.width);
    EXPECT_EQ(c.height, texture.height);
    EXPECT_EQ(c.texWidth, texture.texWidth);
    EXPECT_EQ(c.texHeight, texture.texHeight);
    EXPECT_EQ(c.texWidth, levelParameter(texture.texture, 0, GL_TEXTURE_WIDTH));
    EXPECT_EQ(c.texHeight, levelParameter(texture.texture, 0, GL_TEXTURE_HEIGHT));
    // The stride follows the image's width, not the padded one: 300 pixels give 1200 bytes,
    // although the GL row has 512 texels.
    EXPECT_EQ(c.width * 4, texture.stride());
  }
}

TEST_F(TextureTest, StorageFollowsTheFormat) {
  // A float format does not imply float storage: RGBA128 gets 32-bit float channels, FloatRGBA
  // plain 8-bit ones.
  struct Case {
    Image::Format format;
    GLenum redType;
    int redBits, greenBits, alphaBits;
  } cases[] = {
      {Image::RGBA32, GL_UNSIGNED_NORMALIZED, 8, 8, 8},  {Image::Grey8, GL_UNSIGNED_NORMALIZED, 8, 0, 0},
      {Image::RGB24, GL_UNSIGNED_NORMALIZED, 8, 8, 0},   {Image::RGBA128, GL_FLOAT, 32, 32, 32},
      {Image::FloatRGBA, GL_UNSIGNED_NORMALIZED, 8, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Texture texture(5, 3, c.format, true);
    EXPECT_EQ((GLint)c.redType, levelParameter(texture.texture, 0, GL_TEXTURE_RED_TYPE));
    EXPECT_EQ(c.redBits, levelParameter(texture.texture, 0, GL_TEXTURE_RED_SIZE));
    EXPECT_EQ(c.greenBits, levelParameter(texture.texture, 0, GL_TEXTURE_GREEN_SIZE));
    EXPECT_EQ(c.alphaBits, levelParameter(texture.texture, 0, GL_TEXTURE_ALPHA_SIZE));
    EXPECT_EQ(20, texture.stride());  // width * 4 whatever the format
    // GL holds an error until it is read, so this catches one raised anywhere in the pass, from
    // creation to the queries.
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  }
}

TEST_F(TextureTest, UnlockWritesTheImageIntoTheTopLeftCorner) {
  Texture texture(300, 200, Image::RGBA32, true);
  uint8_t* data = texture.lock();
  // lock hands out the texture's own buffer, not a copy. The writes below go through this pointer,
  // hence the assertion.
  ASSERT_EQ(texture.data, data);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      uint32_t pixel = pattern(x, y);
      memcpy(data + y * texture.stride() + x * 4, &pixel, 4);
    }
  texture.unlock();
  // The read covers the padded texture, so image row y starts at texel y * 512, not y * 300. The
  // padding's contents are not checked.
  std::vector<uint32_t> pixels = texturePixels(texture.texture, 512, 256);
  int wrong = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) wrong += pixels[y * 512 + x] != pattern(x, y);
  EXPECT_EQ(0, wrong);

  // A grey image of an odd width is packed one byte per pixel.
  Texture grey(3, 2, Image::Grey8, true);
  uint8_t bytes[6] = {10, 20, 30, 40, 50, 60};
  // Copied as one run because the rows are 3 bytes apart here; stride() would give 12, as it
  // counts four bytes per pixel for every format.
  memcpy(grey.lock(), bytes, 6);
  grey.unlock();
  std::vector<uint8_t> red(4 * 2);
  glBindTexture(GL_TEXTURE_2D, grey.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
  // The GL texture is 4 x 2; its first three columns hold the image.
  EXPECT_EQ(10, red[0]);
  EXPECT_EQ(30, red[2]);
  // First texel of the second row. An upload that took rows as aligned to 4 bytes would start that
  // row at bytes[4] and give 50 instead of 40.
  EXPECT_EQ(40, red[4]);
  EXPECT_EQ(60, red[6]);
}

TEST_F(TextureTest, UnlockedPixelsDraw) {
  Texture texture(3, 3, Image::RGBA32, true);  // padded to 4 x 4
  // The coordinates stop at 3 / 4 = 0.75, the edge of the image inside its padded texture.
  TexturedQuad quad(3.0f / texture.texWidth, 3.0f / texture.texHeight);
  auto fill = [&](uint32_t color) {
    uint32_t* p = (uint32_t*)texture.lock();
    // Nine pixels in one run, as the stride of 12 bytes leaves no gap between rows of three.
    for (int k = 0; k < 9; ++k) p[k] = color;
    texture.unlock();
  };
  struct Step {
    uint32_t color;
  } steps[] = {{rgb(255, 0, 0) | 0xff000000}, {rgb(0, 255, 0) | 0xff000000}, {rgb(10, 20, 200) | 0xff000000}};
  // Bound once, before the loop, so every later fill has to reach the same GL texture to show up
  // in the draw.
  Graphics::setTexture(quad.unit, &texture);
  // Linear filtering would blend the padding into samples near 0.75; point filtering keeps to
  // texels of the image.
  Graphics::setTextureMinificationFilter(quad.unit, PointFilter);
  Graphics::setTextureMagnificationFilter(quad.unit, PointFilter);
  for (const Step& s : steps) {
    fill(s.color);
    Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
    quad.draw();
    EXPECT_EQ(s.color & 0xffffff, readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);
    EXPECT_EQ(s.color & 0xffffff, readPixel(WIDTH - 1, 0) & 0xffffff);  // the padding is not sampled
  }
}

// A texture whose CPU pixels are dropped after the upload draws exactly as
// before, from its GL copy; what needs the CPU pixels finds none and changes
// nothing.
TEST_F(TextureTest, PixelsDroppedAfterUploadStillDraw) {
  std::string path = writePng(testName() + ".png", 16, 8, pattern);
  struct Case {
    const char* name;
    bool fromFile, readable;
  };
  // The case "size" is not readable but still locks and writes below: a texture created by size
  // has CPU pixels until they are dropped. An unreadable texture from a file is left out because
  // it has none to drop.
  const Case cases[] = {{"file, readable", true, true}, {"size, readable", false, true}, {"size", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureStdout();
    Texture texture = c.fromFile ? Texture(path.c_str(), c.readable) : Texture(16, 8, Image::RGBA32, c.readable);
    GetCapturedStdout();
    if (!c.fromFile) {
      uint32_t* p = (uint32_t*)texture.lock();
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) p[y * 16 + x] = pattern(x, y);
      texture.unlock();
    }
    TexturedQuad quad;
    Graphics::setTexture(quad.unit, &texture);
    Graphics::setTextureMinificationFilter(quad.unit, PointFilter);
    Graphics::setTextureMagnificationFilter(quad.unit, PointFilter);
    // Returns the whole window, so a change in any pixel shows when two draws are compared.
    auto drawn = [&]() {
      Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
      quad.draw();
      std::vector<uint32_t> pixels(WIDTH * HEIGHT);
      glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      return pixels;
    };
    const std::vector<uint32_t> before = drawn();
    texture.dropPixels();
    EXPECT_EQ(nullptr, texture.data);
    EXPECT_EQ(nullptr, texture.floatData);
    // lock gives null once the pixels are gone, and the unlock after it must not overwrite the GL
    // copy; the texel checks at the end of the pass would show it.
    EXPECT_EQ(nullptr, texture.lock());
    texture.unlock();
    EXPECT_FALSE(texture.buildMipmaps());
    // A w of 0 marks a missing mean; these opaque pixels would give 1.
    EXPECT_EQ(0.0f, texture.meanColour().w);
    EXPECT_EQ(16, texture.width);
    EXPECT_EQ(8, texture.height);
    Graphics::setTexture(quad.unit, &texture);
    EXPECT_TRUE(drawn() == before);
    const std::vector<uint32_t> uploaded = texturePixels(texture.texture, 16, 8);
    EXPECT_EQ(pattern(0, 0), uploaded[0]);
    EXPECT_EQ(pattern(15, 7), uploaded[7 * 16 + 15]);
  }
  remove(path.c_str());
}

TEST_F(TextureTest, MipmapsGeneratedOrSet) {
  Texture texture(4, 4, Image::RGBA32, true);
  memset(texture.lock(), 200, 4 * 4 * 4);
  texture.unlock();
  texture.generateMipmaps(1);
  // The chain runs down to a single texel, 4, 2, 1, although the argument is 1.
  EXPECT_EQ(2, levelParameter(texture.texture, 1, GL_TEXTURE_WIDTH));
  EXPECT_EQ(1, levelParameter(texture.texture, 2, GL_TEXTURE_WIDTH));

  Texture level(3, 2, Image::RGBA32, true);  // GL size 4 x 2
  uint32_t* p = (uint32_t*)level.lock();
  for (int k = 0; k < 6; ++k) p[k] = 0xff000000u | (uint32_t)k;
  level.unlock();
  texture.setMipmap(&level, 1);
  // setMipmap takes the padded size of the texture it is given, so level 1 goes from 2 x 2 to 4 x
  // 2 instead of staying half the base.
  EXPECT_EQ(4, levelParameter(texture.texture, 1, GL_TEXTURE_WIDTH));
  EXPECT_EQ(2, levelParameter(texture.texture, 1, GL_TEXTURE_HEIGHT));
  std::vector<uint32_t> pixels(8);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Values 0 to 2 fill the first row and 3 to 5 the second, which starts at index 4. Indices 3 and
  // 7 are padding and are not checked.
  EXPECT_EQ(0xff000000u, pixels[0]);
  EXPECT_EQ(0xff000002u, pixels[2]);
  EXPECT_EQ(0xff000003u, pixels[4]);
  EXPECT_EQ(0xff000005u, pixels[6]);
}

TEST_F(TextureTest, MipmapsBuiltOnTheCpuAreTheMeansOfTheBaseRoundedOnce) {
  // Red 0, 1, 10, 10 over 0, 1, 10, 11: level 1 is the means of the two
  // 2 × 2 blocks, 0.5 and 10.25, rounded to 1 and 10; level 2 the mean of all
  // eight, 5.375, rounded to 5 (from level 1's rounded texels it would be 6).
  Texture texture(4, 2, Image::RGBA32, true);
  uint32_t* p = (uint32_t*)texture.lock();
  const int reds[8] = {0, 1, 10, 10, 0, 1, 10, 11};
  for (int k = 0; k < 8; ++k) p[k] = 0xff00ff00u | (uint32_t)reds[k];
  texture.unlock();
  ASSERT_TRUE(texture.buildMipmaps());
  std::vector<uint32_t> level1(2), level2(1);
  // No bind comes first: these reads count on the texture still being bound after buildMipmaps.
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
  glGetTexImage(GL_TEXTURE_2D, 2, GL_RGBA, GL_UNSIGNED_BYTE, level2.data());
  EXPECT_EQ(0xff00ff01u, level1[0]);
  EXPECT_EQ(0xff00ff0au, level1[1]);
  EXPECT_EQ(0xff00ff05u, level2[0]);
  EXPECT_EQ(1, levelParameter(texture.texture, 2, GL_TEXTURE_WIDTH));
  GLint filter = 0, maxLevel = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, filter);
  // Level 2 is the 1 x 1 level of a base 4 wide, so sampling stops at the last level that was
  // built.
  EXPECT_EQ(2, maxLevel);
  const vec4 mean = texture.meanColour();
  // The reds add up to 43. The mean stays unrounded at 43 / 8 = 5.375; the 5 stored in level 2
  // would fail here.
  EXPECT_FLOAT_EQ(mean.x, 43.0f / 8 / 255);
  EXPECT_FLOAT_EQ(mean.y, 1.0f);
  EXPECT_FLOAT_EQ(mean.w, 1.0f);

  // A padded texture (3 × 3 in 4 × 4) and one without pixels get no chain.
  Texture padded(3, 3, Image::RGBA32, true);
  EXPECT_FALSE(padded.buildMipmaps());
  Texture gone(4, 4, Image::RGBA32, false);
  // Takes the pixels away by hand. The pointer is nulled as well, so the calls below find no
  // pixels rather than freed memory.
  free(gone.data);
  gone.data = nullptr;
  EXPECT_FALSE(gone.buildMipmaps());
  EXPECT_EQ(0.0f, gone.meanColour().w);
}

TEST_F(TextureTest, DestructionDeletesTheGlTexture) {
  Texture* texture = new Texture(8, 8, Image::RGBA32, false);
  // Copied out because the GL name is still needed after the object is deleted.
  GLuint name = texture->texture;
  texture->set(5);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(GL_TEXTURE0 + 5, active);
  // GL answers for the active unit only, so this shows the texture bound at unit 5 once the check
  // above has passed.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((GLint)name, bound);
  EXPECT_TRUE(glIsTexture(name));
  delete texture;
  EXPECT_FALSE(glIsTexture(name));
}

TEST_F(TextureTest, RenderTargetDrawnIntoAndReadBack) {
  RenderTarget target(64, 32, 0, false, Target32Bit, 0, 0);
  EXPECT_EQ(64, target.texWidth);
  EXPECT_EQ(32, target.texHeight);
  EXPECT_EQ(0u, target.depthTexture);
  GLint binding = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  // Creating a target must leave the default framebuffer bound, not its own.
  EXPECT_EQ(0, binding);

  Graphics::setRenderTarget(&target, 0, 0);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  EXPECT_EQ((GLint)target.framebuffer, binding);
  EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
  EXPECT_FALSE(Graphics::renderToBackbuffer);
  EXPECT_EQ(32, Graphics::renderTargetHeight);
  GLint v[4];
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(64, v[2]);
  EXPECT_EQ(32, v[3]);

  // Blue everywhere, red in a 16 x 8 box at the top left, y counted from the
  // target's top.
  Graphics::clear(ClearColorFlag, 0xff0000ff, 1.0f, 0);
  Graphics::scissor(0, 0, 16, 8);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // GL counts y from the bottom, so a box 8 high at the top of a target 32 high starts at 32 - 0 -
  // 8 = 24. The viewport below flips the same way, 32 - 0 - 10 = 22.
  EXPECT_EQ(24, box[1]);
  Graphics::clear(ClearColorFlag, 0xffff0000, 1.0f, 0);
  Graphics::disableScissor();
  Graphics::viewport(0, 0, 10, 10);
  glGetIntegerv(GL_VIEWPORT, v);
  EXPECT_EQ(22, v[1]);
  // The box covers x 0 to 15 and y 0 to 7: (15, 7) is its last pixel inside, (16, 7) and (15, 8)
  // the first ones outside.
  EXPECT_EQ(rgb(255, 0, 0), readPixel(0, 0, 32) & 0xffffff);
  EXPECT_EQ(rgb(255, 0, 0), readPixel(15, 7, 32) & 0xffffff);
  EXPECT_EQ(rgb(0, 0, 255), readPixel(16, 7, 32) & 0xffffff);
  EXPECT_EQ(rgb(0, 0, 255), readPixel(15, 8, 32) & 0xffffff);
  EXPECT_EQ(rgb(0, 0, 255), readPixel(63, 31, 32) & 0xffffff);

  Graphics::restoreRenderTarget();
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
  EXPECT_EQ((GLint)Graphics::defaultFramebuffer[0], binding);
  EXPECT_TRUE(Graphics::renderToBackbuffer);
  EXPECT_EQ(HEIGHT, Graphics::renderTargetHeight);
  glGetIntegerv(GL_VIEWPORT, v);
  // Restoring also discards the 10 x 10 viewport set on the target and goes back to the whole
  // window.
  EXPECT_EQ(0, v[1]);
  EXPECT_EQ(WIDTH, v[2]);
  EXPECT_EQ(HEIGHT, v[3]);

  // The colour texture drawn over the window shows the same picture, upright.
  TexturedQuad quad;
  target.useColorAsTexture(quad.unit);
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  quad.draw();
  // An eighth of the window maps to about (8, 4) in the target, inside the red box; the centre
  // maps to (32, 16), outside it. An upside-down picture would be blue at both points.
  EXPECT_EQ(rgb(255, 0, 0), readPixel(WIDTH / 8, HEIGHT / 8) & 0xffffff);
  EXPECT_EQ(rgb(0, 0, 255), readPixel(WIDTH / 2, HEIGHT / 2) & 0xffffff);
}

TEST_F(TextureTest, RenderTargetFormats) {
  struct Case {
    RenderTargetFormat format;
    int depthBits, stencilBits;
    GLenum colorType;          // GL_TEXTURE_RED_TYPE of `texture`, 0 for the depth format
    int textureDepthBits;      // GL_TEXTURE_DEPTH_SIZE of `texture`
    // A value of -1 asks for a depth texture of any size above zero.
    int depthTextureDepthBits;  // of depthTexture, 0 when there is none
    int depthTextureStencilBits;
  } cases[] = {
      {Target32Bit, 0, 0, GL_UNSIGNED_NORMALIZED, 0, 0, 0},
      {Target64BitFloat, 0, 0, GL_FLOAT, 0, 0, 0},
      {Target128BitFloat, 0, 0, GL_FLOAT, 0, 0, 0},
      {(RenderTargetFormat)2, 0, 0, GL_UNSIGNED_NORMALIZED, 0, 0, 0},
      {Target16BitDepth, 0, 0, 0, 16, 0, 0},
      {Target32Bit, 16, 0, GL_UNSIGNED_NORMALIZED, 0, -1, 0},
      {Target32Bit, 24, 8, GL_UNSIGNED_NORMALIZED, 0, 24, 8},
      {Target32Bit, 32, 8, GL_UNSIGNED_NORMALIZED, 0, 32, 8},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // GL may hold several error flags and returns one per call, so they are drained until none is
    // left. Otherwise an older error would be blamed on the constructor below.
    while (glGetError() != GL_NO_ERROR) {
    }
    RenderTarget target(16, 16, c.depthBits, false, c.format, c.stencilBits, 0);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    if (c.colorType) {
      EXPECT_EQ((GLint)c.colorType, levelParameter(target.texture, 0, GL_TEXTURE_RED_TYPE));
    }
    // The depth format keeps its depth in `texture` itself, so depthTexture stays 0 there; the
    // colour formats report 0 bits here.
    EXPECT_EQ(c.textureDepthBits, levelParameter(target.texture, 0, GL_TEXTURE_DEPTH_SIZE));
    if (c.depthTextureDepthBits == 0) {
      EXPECT_EQ(0u, target.depthTexture);
    } else {
      ASSERT_NE(0u, target.depthTexture);
      if (c.depthTextureDepthBits > 0)
        EXPECT_EQ(c.depthTextureDepthBits, levelParameter(target.depthTexture, 0, GL_TEXTURE_DEPTH_SIZE));
      else
        EXPECT_GT(levelParameter(target.depthTexture, 0, GL_TEXTURE_DEPTH_SIZE), 0);
      EXPECT_EQ(c.depthTextureStencilBits, levelParameter(target.depthTexture, 0, GL_TEXTURE_STENCIL_SIZE));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

TEST_F(TextureTest, DepthOnlyTarget) {
  RenderTarget target(32, 32, 0, false, Target16BitDepth, 0, 0);
  Graphics::setRenderTarget(&target, 0, 0);
  EXPECT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE, glCheckFramebufferStatus(GL_FRAMEBUFFER));
  GLint buffer = -1;
  glGetIntegerv(GL_DRAW_BUFFER, &buffer);
  // The target has no colour attachment, so there is nothing for a draw or read buffer to name.
  EXPECT_EQ(GL_NONE, buffer);
  glGetIntegerv(GL_READ_BUFFER, &buffer);
  EXPECT_EQ(GL_NONE, buffer);
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &attached);
  EXPECT_EQ((GLint)target.texture, attached);
  Graphics::clear(ClearDepthFlag, 0, 0.5f, 0);
  Graphics::restoreRenderTarget();
  std::vector<float> depth(32 * 32);
  glBindTexture(GL_TEXTURE_2D, target.texture);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  // The tolerance is one step of 16-bit depth: 0.5 * 65535 = 32767.5 cannot be stored exactly.
  EXPECT_NEAR(0.5f, depth[0], 1.0 / 65535);
  EXPECT_NEAR(0.5f, depth[32 * 32 - 1], 1.0 / 65535);
}

TEST_F(TextureTest, SeveralColorTargets) {
  RenderTarget first(16, 16, 0, false, Target32Bit, 0, 0);
  RenderTarget second(16, 16, 0, false, Target32Bit, 0, 0);
  Graphics::setRenderTarget(&first, 0, 1);
  Graphics::setRenderTarget(&second, 1, 1);
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  // The second argument is the colour slot. Setting slot 1 attaches the second target's texture to
  // the first one's framebuffer, which stays bound.
  EXPECT_EQ((GLint)first.framebuffer, framebuffer);
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ((GLint)second.texture, attached);
  GLint drawBuffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
  EXPECT_EQ(GL_COLOR_ATTACHMENT0, drawBuffer);
  glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer);
  EXPECT_EQ(GL_COLOR_ATTACHMENT1, drawBuffer);
  // One clear reaches both.
  Graphics::clear(ClearColorFlag, 0xff00ff00, 1.0f, 0);
  Graphics::restoreRenderTarget();
  EXPECT_EQ(rgb(0, 255, 0), texturePixels(first.texture, 16, 16)[0] & 0xffffff);
  EXPECT_EQ(rgb(0, 255, 0), texturePixels(second.texture, 16, 16)[0] & 0xffffff);
}

TEST_F(TextureTest, SharedDepthAttachment) {
  // Declared first and so destroyed last: the depth texture outlives the target that borrows it.
  RenderTarget withDepth(16, 16, 16, false, Target32Bit, 0, 0);
  RenderTarget without(16, 16, 0, false, Target32Bit, 0, 0);
  without.setDepthStencilFrom(&withDepth);
  // The query reads the bound framebuffer, so it relies on setDepthStencilFrom leaving that of
  // `without` bound. The name it returns shows the depth texture is shared, not copied.
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                        &attached);
  EXPECT_EQ((GLint)withDepth.depthTexture, attached);
  withDepth.useDepthAsTexture(2);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ((GLint)withDepth.depthTexture, bound);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
