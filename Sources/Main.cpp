#include <cstdio>
#include <cstring>
#include <string>

#include "Game.h"

int main(int argc, char** argv) {
  // Demos: --record FILE, --play FILE, --timedemo FILE.
  for (int i = 1; i < argc; ++i) {
    DemoSession::Mode mode = DemoSession::None;
    if (std::strcmp(argv[i], "--record") == 0) mode = DemoSession::Record;
    if (std::strcmp(argv[i], "--play") == 0) mode = DemoSession::Play;
    if (std::strcmp(argv[i], "--timedemo") == 0) mode = DemoSession::TimeDemo;
    if (mode == DemoSession::None || i + 1 >= argc) {
      std::fprintf(stderr, "brastel: unknown option '%s'\n", argv[i]);
      return 2;
    }
    demoSession.mode = mode;
    demoSession.path = argv[++i];
  }
  if (demoSession.mode == DemoSession::Play || demoSession.mode == DemoSession::TimeDemo) {
    std::string message;
    if (!loadDemo(demoSession.path.c_str(), demoSession.demo, message)) {
      std::fprintf(stderr, "%s\n", message.c_str());
      return 1;
    }
  }
  return runGame();
}
