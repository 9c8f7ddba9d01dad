#include "Game.h"

#include <Tesk/Display.h>
#include <Tesk/Graphics.h>
#include <Tesk/System.h>

using namespace Tesk;

namespace {
int window = 0;

void frame() {
  Graphics::begin(window);
  Graphics::clear(ClearColorFlag | ClearDepthFlag | ClearStencilFlag, 0xff000000, 1.0f, 0);
  Graphics::end(window);
  Graphics::swapBuffers(window);
}
}  // namespace

int runGame() {
  System::setName("Brastel!");
  initDisplays();
  WindowOptions options;
  options.title = "Brastel!";
  options.width = 1024;
  options.height = 768;
  options.x = 100;
  options.y = 0;
  options.targetDisplay = -1;
  options.mode = 0;
  options.depthBufferBits = 16;
  options.stencilBufferBits = 8;
  window = System::createWindow(options);
  System::setCallback(frame);
  System::start();
  return 0;
}
