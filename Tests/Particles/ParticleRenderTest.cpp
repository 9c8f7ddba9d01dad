#include "ParticleFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Shader.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Battle/Explosion.h"
#include "Draw/ParticleRenderer.h"

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

namespace {

const char* VERTEX_SHADER = R"(#version 330
uniform mat4 P;
uniform mat4 V;
in vec3 pos; in vec2 tex; in vec3 nor; in mat4 M; in mat4 N; in vec4 tint;
out vec4 color; out vec2 uv;
void main() {
  color = tint;
  uv = tex;
  gl_Position = P * V * M * vec4(pos, 1.0);
}
)";

const char* FRAGMENT_SHADER = R"(#version 330
uniform sampler2D tex;
in vec4 color; in vec2 uv; out vec4 fragColor;
void main() { fragColor = texture(tex, uv) * color; }
)";

// Draws particle systems through a renderer with a camera looking down on
// the origin, and reads the frame back.
class ParticleRenderTest : public ParticleFixture {
 protected:
  void SetUp() override {
    ParticleFixture::SetUp();
    if (HasFatalFailure()) return;
    vertexShader = new Tesk::Shader(VERTEX_SHADER, (int)strlen(VERTEX_SHADER), Tesk::VertexShader);
    fragmentShader = new Tesk::Shader(FRAGMENT_SHADER, (int)strlen(FRAGMENT_SHADER), Tesk::FragmentShader);
    program = new Tesk::Program;
    program->setVertexShader(vertexShader);
    program->setFragmentShader(fragmentShader);
    program->link(structures, 2);
    unit = program->getTextureUnit("tex");
    pLocation = program->getConstantLocation("P");
    vLocation = program->getConstantLocation("V");
    V = mat4::lookAt(vec3(0, 30, -0.001f), vec3(0, 0, 0), vec3(0, 0, 1));
  }

  void TearDown() override {
    delete program;
    delete vertexShader;
    delete fragmentShader;
    ParticleFixture::TearDown();
  }

  // One frame with the given systems drawn by the renderer; leaves the
  // pixels to read and returns how many particles the renderer drew.
  int drawFrame(ParticleRenderer& renderer, const std::vector<const ParticleSystem*>& systems) {
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    program->set();
    Tesk::Graphics::setMatrix(pLocation, mat4::perspectiveProjection(FOV, (float)WIDTH / HEIGHT, 1.0f, 100.0f));
    Tesk::Graphics::setMatrix(vLocation, V);
    const int drawn = renderer.render(systems.data(), (int)systems.size(), unit, V);
    Tesk::Graphics::end(window);
    glFinish();
    return drawn;
  }

  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> p(WIDTH * HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }

  // Counts the pixels whose colour (alpha left out) is the given one, within
  // a tolerance per channel.
  int countColour(unsigned r, unsigned g, unsigned b, unsigned tolerance = 8) {
    int n = 0;
    for (uint32_t p : pixels()) {
      const int pr = p & 0xff, pg = (p >> 8) & 0xff, pb = (p >> 16) & 0xff;
      if (std::abs(pr - (int)r) <= (int)tolerance && std::abs(pg - (int)g) <= (int)tolerance &&
          std::abs(pb - (int)b) <= (int)tolerance)
        ++n;
    }
    return n;
  }

  static constexpr float FOV = 1.0f;  // vertical, in radians
  Tesk::Shader* vertexShader = nullptr;
  Tesk::Shader* fragmentShader = nullptr;
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1;
  mat4 V;
};

// A system of `count` particles of one colour, all alive at p.
struct Spot : ParticleSystem {
  Spot(int count, vec3 p, vec4 colour, float size = 10)
      : ParticleSystem(count, vec3(0, 0, 0), vec3(0, 0, 0), size, 1.0f, colour, colour, 0) {
    for (int i = 0; i < count; ++i) {
      timeToLive[i] = 1;
      positions[i] = p;
    }
  }
};

const vec4 RED(1, 0, 0, 1), GREEN(0, 1, 0, 1), BLUE(0, 0, 1, 1);

TEST_F(ParticleRenderTest, DrawsTheLiveParticlesOfEverySystemGivenAndSkipsNull) {
  ParticleRenderer renderer(structures, texture);
  EXPECT_EQ(renderer.vertexStructures, structures);
  // Single red and blue particles, left and right of the origin; a dead
  // particle of the blue system is not drawn.
  Spot red(1, vec3(-4, 0, 0), RED);
  Spot blue(2, vec3(4, 0, 0), BLUE);
  blue.timeToLive[1] = -0.5f;

  EXPECT_EQ(drawFrame(renderer, {&red, nullptr, &blue}), 2);
  const int redPixels = countColour(255, 0, 0);
  const int bluePixels = countColour(0, 0, 255);
  EXPECT_GT(redPixels, 20);
  EXPECT_GT(bluePixels, 20);
  // A quad of world edge 2 at 30 units, seen square from above.
  EXPECT_NEAR(redPixels, bluePixels, redPixels / 10);

  // Only what is given is drawn: the renderer keeps no systems of its own.
  EXPECT_EQ(drawFrame(renderer, {&blue}), 1);
  EXPECT_EQ(countColour(255, 0, 0), 0);
  EXPECT_GT(countColour(0, 0, 255), 20);

  EXPECT_EQ(drawFrame(renderer, {nullptr}), 0);
  EXPECT_EQ(drawFrame(renderer, {}), 0);
  EXPECT_EQ(countColour(0, 0, 255), 0);
}

TEST_F(ParticleRenderTest, LaterSystemsAreDrawnOverEarlierOnes) {
  // Without depth writes the particles of one batch overlap in the order
  // given: the last system's quad is the one seen.
  ParticleRenderer renderer(structures, texture);
  Spot red(1, vec3(0, 0, 0), RED);
  Spot blue(1, vec3(0, 0, 0), BLUE);
  drawFrame(renderer, {&red, &blue});
  EXPECT_EQ(countColour(255, 0, 0), 0);
  EXPECT_GT(countColour(0, 0, 255), 20);
  drawFrame(renderer, {&blue, &red});
  EXPECT_GT(countColour(255, 0, 0), 20);
  EXPECT_EQ(countColour(0, 0, 255), 0);
}

TEST_F(ParticleRenderTest, DrawsMoreParticlesThanItsFirstBufferHolds) {
  // 600 particles in one draw, more than the instance buffer a renderer
  // starts with: each system's colour shows, then a smaller batch again.
  ParticleRenderer renderer(structures, texture);
  Spot red(200, vec3(-6, 0, 0), RED);
  Spot green(200, vec3(0, 0, 0), GREEN);
  Spot blue(200, vec3(6, 0, 0), BLUE);
  EXPECT_EQ(drawFrame(renderer, {&red, &green, &blue}), 600);
  EXPECT_GT(countColour(255, 0, 0), 20);
  EXPECT_GT(countColour(0, 255, 0), 20);
  EXPECT_GT(countColour(0, 0, 255), 20);
  EXPECT_EQ(drawFrame(renderer, {&green}), 200);
  EXPECT_EQ(countColour(255, 0, 0), 0);
  EXPECT_GT(countColour(0, 255, 0), 20);
}

TEST_F(ParticleRenderTest, QuadHasTheSystemsEdgeIsCentredAndShowsTheWholeTexture) {
  // A particle at the origin seen straight down from 10 units, for quad
  // sizes in turn (10 twice: a size seen before is drawn the same again).
  // The texture has four coloured texels: red (u 0, v 0), green (1, 0),
  // blue (0, 1) and white (1, 1), so the quad's corners show where its
  // texture coordinates go.
  Tesk::Texture quadrants(2, 2, Tesk::Image::RGBA32, true);
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  memcpy(quadrants.lock(), texels, sizeof texels);
  quadrants.unlock();
  ParticleRenderer renderer(structures, &quadrants);
  const float distance = 10;
  V = mat4::lookAt(vec3(0, distance, -0.001f), vec3(0, 0, 0), vec3(0, 0, 1));
  for (float size : {10.0f, 20.0f, 5.0f, 10.0f}) {
    SCOPED_TRACE(size);
    Spot spot(1, vec3(0, 0, 0), vec4(1, 1, 1, 1), size);
    ASSERT_EQ(drawFrame(renderer, {&spot}), 1);
    const std::vector<uint32_t> p = pixels();
    // The lit pixels' bounding box, rows from the bottom.
    int x0 = WIDTH, x1 = -1, y0 = HEIGHT, y1 = -1, lit = 0;
    for (int y = 0; y < HEIGHT; ++y)
      for (int x = 0; x < WIDTH; ++x) {
        if ((p[y * WIDTH + x] & 0xffffff) == 0) continue;
        ++lit;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    ASSERT_GT(lit, 0);
    // The quad's edge is 0.2 of the size in the world (the records' scale).
    const float edge = 0.2f * size / (2 * distance * std::tan(FOV / 2)) * HEIGHT;
    EXPECT_NEAR(x1 - x0 + 1, edge, 1.5f);
    EXPECT_NEAR(y1 - y0 + 1, edge, 1.5f);
    EXPECT_NEAR((x0 + x1 + 1) / 2.0f, WIDTH / 2.0f, 1.0f);
    EXPECT_NEAR((y0 + y1 + 1) / 2.0f, HEIGHT / 2.0f, 1.0f);
    // Both triangles: the whole square is lit.
    EXPECT_GE(lit, (x1 - x0 + 1) * (y1 - y0 + 1) * 9 / 10);
    // Across the screen u grows rightwards and v upwards: each quarter of
    // the quad shows its texel.
    const int left = x0 + (x1 - x0) / 4, right = x1 - (x1 - x0) / 4;
    const int bottom = y0 + (y1 - y0) / 4, top = y1 - (y1 - y0) / 4;
    const struct {
      const char* corner;
      int x, y;
      int rgb[3];
    } corners[] = {{"bottom left", left, bottom, {255, 0, 0}},
                   {"bottom right", right, bottom, {0, 255, 0}},
                   {"top left", left, top, {0, 0, 255}},
                   {"top right", right, top, {255, 255, 255}}};
    for (const auto& c : corners) {
      const uint32_t pixel = p[c.y * WIDTH + c.x];  // red in the lowest byte
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR((int)((pixel >> (8 * channel)) & 0xff), c.rgb[channel], 64) << c.corner << ", channel " << channel;
    }
  }
}

TEST_F(ParticleRenderTest, DrawingLeavesDepthWritesAndTestOn) {
  ParticleRenderer renderer(structures, texture);
  Spot spot(1, vec3(0, 0, 0), RED);
  const ParticleSystem* systems[1] = {&spot};
  glDisable(GL_DEPTH_TEST);
  Tesk::Graphics::begin(window);
  program->set();
  EXPECT_EQ(renderer.render(systems, 1, unit, V), 1);
  Tesk::Graphics::end(window);
  GLboolean depthWrite = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
  EXPECT_EQ(depthWrite, GL_TRUE);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(ParticleRenderTest, ParticlesDoNotHideEachOther) {
  // Two particles at different depths along the line of sight: the nearer
  // one is drawn first and, without depth writes, does not hide the farther
  // one where they overlap, so blending both stays possible.
  ParticleRenderer renderer(structures, texture);
  ParticleSystem s(2, vec3(0, 0, 0), vec3(0, 0, 0), 10, 1.0f, vec4(0, 1, 0, 1), vec4(1, 0, 0, 1), 0);
  s.timeToLive = {1.0f, 0.001f};
  s.positions = {vec3(0, 5, 0), vec3(0, 0, 0)};
  drawFrame(renderer, {&s});
  // The farther, dying (red) particle is drawn over the nearer green one.
  EXPECT_GT(countColour(255, 0, 0, 12), 20);
}

// Writes the frame as a PPM file into BRASTEL_SCREENSHOT_DIR, when set, for
// a look at it.
void saveFrame(const std::vector<uint32_t>& p, int width, int height, const char* name) {
  const char* dir = getenv("BRASTEL_SCREENSHOT_DIR");
  if (!dir) return;
  std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", width, height);
  for (int y = height - 1; y >= 0; --y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = p[y * width + x];
      const unsigned char rgb[3] = {(unsigned char)(c & 0xff), (unsigned char)(c >> 8), (unsigned char)(c >> 16)};
      fwrite(rgb, 1, 3, f);
    }
  fclose(f);
}

TEST_F(ParticleRenderTest, ExplosionBurstsYellowAndFadesToOrangeAsItSpreads) {
  Tesk::Random::init(7);
  ParticleRenderer renderer(structures, texture);
  Explosion explosion(200, vec3(0, 0, 0), 3, 10);
  V = mat4::lookAt(vec3(0, 60, -40), vec3(0, 0, 0), vec3(0, 1, 0));

  explosion.update(0.02f);
  EXPECT_EQ(drawFrame(renderer, {&explosion}), 200);
  saveFrame(pixels(), WIDTH, HEIGHT, "explosion-start");
  // New sparks are nearly the start colour, yellow, packed in the emitter box.
  const int yellowAtStart = countColour(255, 255, 0, 16);
  EXPECT_GT(yellowAtStart, 100);
  EXPECT_EQ(countColour(255, 128, 0, 16), 0);

  for (int i = 0; i < 24; ++i) explosion.update(0.02f);
  drawFrame(renderer, {&explosion});
  saveFrame(pixels(), WIDTH, HEIGHT, "explosion-half");
  // Half their life gone: orange, and spread over more of the screen.
  EXPECT_EQ(countColour(255, 255, 0, 16), 0);
  EXPECT_GT(countColour(255, 128, 0, 16), 2 * yellowAtStart);
}

}  // namespace
