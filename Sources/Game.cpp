#include "Game.h"

#include <Tesk/Display.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

using namespace Tesk;

namespace {
int window = 0;

void frame() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  System::swapBuffers(window);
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
