/*
 * Opens the window before creating the texture, since texture creation needs the window's GL
 * context, and fills the 4 by 4 RGBA texels with 0xff, opaque white.
 */
#include "ParticleFixture.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>

#include <cstring>

#include "Draw/SceneProgram.h"
#include "Support/Harness.h"
#include "Support/TestSupport.h"

void ParticleFixture::SetUp() {
  REQUIRE_DISPLAY();
  window = TestSupport::openTestWindow("particles", WIDTH, HEIGHT);
  ASSERT_EQ(0, window);
  addSceneLayouts(meshStructure, instanceStructure);
  texture = new Tesk::Texture(4, 4, Tesk::Image::RGBA32, true);
  memset(texture->lock(), 0xff, 4 * 4 * 4);
  texture->unlock();
}

void ParticleFixture::TearDown() { delete texture; }
