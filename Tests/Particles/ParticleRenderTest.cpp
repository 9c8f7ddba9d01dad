#include "ParticleFixture.h"

#include <Tesk/Graphics.h>
#include <Tesk/Program.h>
#include <Tesk/Random.h>
#include <Tesk/Shader.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Explosion.h"
#include "ParticleRenderer.h"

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

  // One frame with the renderer's systems; leaves the pixels to read.
  void drawFrame(ParticleRenderer& renderer) {
    Tesk::Graphics::begin(window);
    Tesk::Graphics::clear(Tesk::ClearColorFlag | Tesk::ClearDepthFlag, 0xff000000, 1.0f, 0);
    Tesk::Graphics::setRenderState(Tesk::DepthTest, true);
    program->set();
    Tesk::Graphics::setMatrix(pLocation, mat4::perspectiveProjection(1.0f, (float)WIDTH / HEIGHT, 1.0f, 100.0f));
    Tesk::Graphics::setMatrix(vLocation, V);
    renderer.render(unit, V, vLocation);
    Tesk::Graphics::end(window);
    glFinish();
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

  Tesk::Shader* vertexShader = nullptr;
  Tesk::Shader* fragmentShader = nullptr;
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1;
  mat4 V;
};

TEST_F(ParticleRenderTest, RendererDrawsEachAddedSystemOnce) {
  ParticleRenderer renderer(structures);
  EXPECT_EQ(renderer.vertexStructures, structures);
  // Two single red and blue particles, left and right of the origin.
  ParticleSystem red(1, structures, texture, vec3(0, 0, 0), vec3(0, 0, 0), 10, 1.0f, vec4(1, 0, 0, 1),
                     vec4(1, 0, 0, 1), 0);
  ParticleSystem blue(1, structures, texture, vec3(0, 0, 0), vec3(0, 0, 0), 10, 1.0f, vec4(0, 0, 1, 1),
                      vec4(0, 0, 1, 1), 0);
  red.timeToLive[0] = 1;
  red.positions[0] = vec3(-4, 0, 0);
  blue.timeToLive[0] = 1;
  blue.positions[0] = vec3(4, 0, 0);
  renderer.add(&red);
  renderer.add(&red);
  renderer.add(&blue);
  EXPECT_EQ(renderer.systems.size(), 2u);

  drawFrame(renderer);
  const int redPixels = countColour(255, 0, 0);
  const int bluePixels = countColour(0, 0, 255);
  EXPECT_GT(redPixels, 20);
  EXPECT_GT(bluePixels, 20);
  // A quad of world edge 2 at 30 units, seen square from above.
  EXPECT_NEAR(redPixels, bluePixels, redPixels / 10);

  renderer.remove(&red);
  renderer.remove(&red);
  EXPECT_EQ(renderer.systems.size(), 1u);
  drawFrame(renderer);
  EXPECT_EQ(countColour(255, 0, 0), 0);
  EXPECT_GT(countColour(0, 0, 255), 20);
}

TEST_F(ParticleRenderTest, DrawingLeavesDepthWritesAndTestOn) {
  ParticleRenderer renderer(structures);
  Explosion empty(0, structures, texture, vec3(0, 0, 0), 3, 10);
  renderer.add(&empty);
  glDisable(GL_DEPTH_TEST);
  Tesk::Graphics::begin(window);
  program->set();
  renderer.render(unit, V, vLocation);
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
  ParticleRenderer renderer(structures);
  ParticleSystem s(2, structures, texture, vec3(0, 0, 0), vec3(0, 0, 0), 10, 1.0f, vec4(0, 1, 0, 1),
                   vec4(1, 0, 0, 1), 0);
  s.timeToLive = {1.0f, 0.001f};
  s.positions = {vec3(0, 5, 0), vec3(0, 0, 0)};
  renderer.add(&s);
  drawFrame(renderer);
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
  ParticleRenderer renderer(structures);
  Explosion explosion(200, structures, texture, vec3(0, 0, 0), 3, 10);
  renderer.add(&explosion);
  V = mat4::lookAt(vec3(0, 60, -40), vec3(0, 0, 0), vec3(0, 1, 0));

  explosion.update(0.02f);
  drawFrame(renderer);
  saveFrame(pixels(), WIDTH, HEIGHT, "explosion-start");
  // New sparks are nearly the start colour, yellow, packed in the emitter box.
  const int yellowAtStart = countColour(255, 255, 0, 16);
  EXPECT_GT(yellowAtStart, 100);
  EXPECT_EQ(countColour(255, 128, 0, 16), 0);

  for (int i = 0; i < 24; ++i) explosion.update(0.02f);
  drawFrame(renderer);
  saveFrame(pixels(), WIDTH, HEIGHT, "explosion-half");
  // Half their life gone: orange, and spread over more of the screen.
  EXPECT_EQ(countColour(255, 255, 0, 16), 0);
  EXPECT_GT(countColour(255, 128, 0, 16), 2 * yellowAtStart);
}

}  // namespace
