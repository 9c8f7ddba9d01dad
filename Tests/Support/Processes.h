#pragma once

#include <string>
#include <vector>

// Helpers shared by every test program, those of the headless layers too:
// child processes with captured output, the folders of the build, what the
// harness provides, and the clock.
namespace TestSupport {

struct ProcessResult {
  int exitStatus = -1;   // exit status, or -1 when killed or timed out
  int signal = 0;        // the terminating signal, 0 when it exited
  bool timedOut = false;
  std::string out;
  std::string err;
};

// A child process started in the background, its output collected.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Reads output for up to the given time, or until both streams close.
  void drain(double seconds);
  bool running();
  // Waits for the end (killing it after timeoutSeconds) and returns the result.
  const ProcessResult& wait(double timeoutSeconds);
  int pid = -1;
  ProcessResult result;

 private:
  int outFd = -1, errFd = -1;
  bool finished = false;
};

// Runs argv[0] with the given arguments in workingDirectory, with extra
// environment entries "NAME=value" (an entry "NAME=" with nothing after the
// equals sign removes NAME). Kills it after timeoutSeconds.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                         const std::vector<std::string>& environment = {}, double timeoutSeconds = 30);

// The folder the game runs in (its binary, shaders and Data/).
std::string runDir();
std::string sourceDir();

// The null sink the game under test plays into (BRASTEL_GAME_SINK), whose
// monitor records the game's sound alone; "" without the harness.
std::string gameSink();

// Whether an X display is set (the harness starts one).
bool haveDisplay();

// Seconds on the monotonic clock, for waiting on the real game.
double now();

}  // namespace TestSupport
