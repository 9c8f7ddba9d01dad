#include "ParticleFixture.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>

#include <cstring>

#include "Support/TestSupport.h"

void ParticleFixture::SetUp() {
  ASSERT_TRUE(TestSupport::haveDisplay());
  Tesk::initDisplays();
  Tesk::WindowOptions options;
  options.title = "particles";
  options.width = WIDTH;
  options.height = HEIGHT;
  options.x = 0;
  options.y = 0;
  window = Tesk::System::createWindow(options);
  ASSERT_EQ(0, window);
  meshStructure.add("pos", Tesk::Float3);
  meshStructure.add("tex", Tesk::Float2);
  meshStructure.add("nor", Tesk::Float3);
  instanceStructure.add("M", Tesk::Float4x4);
  instanceStructure.add("N", Tesk::Float4x4);
  instanceStructure.add("tint", Tesk::Float4);
  texture = new Tesk::Texture(4, 4, Tesk::Image::RGBA32, true);
  memset(texture->lock(), 0xff, 4 * 4 * 4);
  texture->unlock();
}

void ParticleFixture::TearDown() { delete texture; }
