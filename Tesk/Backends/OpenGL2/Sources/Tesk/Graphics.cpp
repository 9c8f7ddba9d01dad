#include <Tesk/Graphics.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

namespace Tesk {

void Graphics::init(int window, int depthBufferBits, int stencilBufferBits) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, System::windowWidth(window), System::windowHeight(window));
}

}  // namespace Tesk
