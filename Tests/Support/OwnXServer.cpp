/*
 * Runs Xvfb, and openbox when asked, as child processes. start waits until the server has written
 * its display number, sets DISPLAY, then waits for the window manager, under one 30 second
 * deadline.
 */
#include "OwnXServer.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Support/TempDirs.h"

using namespace TestSupport;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

bool OwnXServer::start(bool withWindowManager) {
  // Xvfb picks a free display number and writes it once it is ready.
  const std::string numberFile = makeTempDir() + "/display";
  // exec puts Xvfb in the shell's place, so that the SIGTERM sent to this child's pid reaches the
  // server itself.
  server.reset(new ChildProcess({"/bin/sh", "-c",
                                 "exec Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX +xinerama "
                                 "-nolisten tcp -noreset 3>" + numberFile},
                                "/"));
  const double deadline = now() + 30;
  std::string number;
  // The closing newline shows that the number is whole: "12" and a newline become ":12".
  while (now() < deadline && (number.empty() || number.back() != '\n')) {
    if (!server->running()) return false;
    server->drain(0.05);
    number = readFile(numberFile);
  }
  if (number.empty()) return false;
  display = ":" + number.substr(0, number.size() - 1);
  // Must come before rootWindow(), whose connection is opened once, from DISPLAY.
  setenv("DISPLAY", display.c_str(), 1);
  if (!withWindowManager) return true;
  windowManager.reset(new ChildProcess({"/usr/bin/openbox"}, "/"));
  // Openbox has taken over once it names itself on the root window.
  while (now() < deadline) {
    windowManager->drain(0.05);
    if (!windowManager->running()) return false;
    const std::vector<unsigned long> check = windowNumbersProperty(rootWindow(), "_NET_SUPPORTING_WM_CHECK");
    if (!check.empty()) return true;
  }
  return false;
}

OwnXServer::~OwnXServer() {
  // The window manager ends first, while its server is still there.
  for (ChildProcess* child : {windowManager.get(), server.get()}) {
    if (!child || !child->running()) continue;
    kill(child->pid, SIGTERM);
    child->wait(10);
  }
}
