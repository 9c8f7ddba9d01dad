/*
 * Starts child programs with their output on pipes, reads it as it comes and records how they
 * ended. The constructor forks, drain moves bytes from the pipes into result, running reaps the
 * child, and wait combines these under a time limit. Reading while waiting matters: a child that
 * fills a pipe would block and never exit.
 */
#include "Support/Processes.h"

#include "Support/TempDirs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport {

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                           const std::vector<std::string>& environment) {
  int outPipe[2], errPipe[2];
  // A failed pipe leaves pid at -1: running is then false and wait returns with exit status -1.
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
  // The children keep their settings in a folder of the test program's own,
  // unless the test names one: a game that saves its window's size or its
  // sound must not start another test's game with them (CTest runs each test
  // in a program of its own), nor touch the user's. Made once, also when
  // children are started from several threads.
  static const std::string configHome = makeTempDir();
  pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(127);
    if (!configHome.empty()) setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    // Applied after XDG_CONFIG_HOME, so the test's own entry wins. The first '=' splits: "A=b=c"
    // sets A to "b=c", while plain "A" removes it just as "A=" does.
    for (const std::string& e : environment) {
      size_t eq = e.find('=');
      std::string name = e.substr(0, eq);
      std::string value = eq == std::string::npos ? "" : e.substr(eq + 1);
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // There is no PATH search, and a relative path counts from the new working directory. Exit
    // status 127 stands for a failed chdir or exec.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its write ends, or its reads would never see end of file after the child
  // exits.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd = outPipe[0];
  errFd = errPipe[0];
}

ChildProcess::~ChildProcess() {
  if (pid > 0 && !finished) {
    kill(pid, SIGKILL);
    wait(5);
  }
}

void ChildProcess::drain(double seconds) {
  double deadline = now() + seconds;
  while (outFd >= 0 || errFd >= 0) {
    double left = deadline - now();
    if (left <= 0) return;
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    // Adding 1 rounds up: 0.0004 s left gives 1 ms rather than a poll that returns at once. The -1
    // of a closed stream is ignored by poll.
    if (poll(fds, 2, (int)(left * 1000) + 1) <= 0) return;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      int& fd = i == 0 ? outFd : errFd;
      if (n <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, n);
      }
    }
  }
}

bool ChildProcess::running() {
  if (pid <= 0 || finished) return false;
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return true;
  // Once the child is reaped its pid may be reused, so later calls must neither wait for it nor
  // signal it.
  finished = true;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return false;
}

const ProcessResult& ChildProcess::wait(double timeoutSeconds) {
  double deadline = now() + timeoutSeconds;
  drain(timeoutSeconds);
  while (running()) {
    if (now() > deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, 0);
      finished = true;
      if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
      break;
    }
    usleep(2000);
  }
  // Picks up what was still in the pipes at the end. The limit is needed because a grandchild may
  // hold them open.
  drain(0.5);
  return result;
}

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                         const std::vector<std::string>& environment, double timeoutSeconds) {
  ChildProcess child(argv, workingDirectory, environment);
  return child.wait(timeoutSeconds);
}

std::string runDir() { return BRASTEL_RUN_DIR; }
std::string sourceDir() { return BRASTEL_SOURCE_DIR; }

bool haveDisplay() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

std::string gameSink() {
  const char* sink = getenv("BRASTEL_GAME_SINK");
  return sink ? sink : "";
}

}  // namespace TestSupport
