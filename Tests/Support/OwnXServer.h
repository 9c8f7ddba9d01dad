#pragma once

#include <memory>
#include <string>

#include "Support/TestSupport.h"

// A virtual X server of the test's own (GLX, Xinerama, one 1280 x 1024
// screen), with a window manager on it when asked: nothing else runs there,
// so input and window-manager state are the test's alone. DISPLAY points to
// it from start() on; call that before any X connection is opened.
class OwnXServer {
 public:
  bool start(bool withWindowManager);
  // Ends the window manager and the server, so that the server removes its
  // socket and lock.
  ~OwnXServer();
  std::string display;

 private:
  std::unique_ptr<TestSupport::ChildProcess> server, windowManager;
};

// Reads a whole file; "" when it cannot be read.
std::string readFile(const std::string& path);
