#include "TestSupport.h"

#include <gtest/gtest.h>
// X11 headers define macros such as None and Bool: include them after gtest.
#include <Tesk/System.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport {

namespace {
double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

Display* inputConnection() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}
}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& workingDirectory,
                         const std::vector<std::string>& environment, double timeoutSeconds) {
  ProcessResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(127);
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
    execv(args[0], args.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  double deadline = now() + timeoutSeconds;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    double left = deadline - now();
    if (left <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    poll(fds, 2, (int)(left * 1000) + 1);
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, n);
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string runDir() { return BRASTEL_RUN_DIR; }
std::string sourceDir() { return BRASTEL_SOURCE_DIR; }

bool haveDisplay() {
  const char* d = getenv("DISPLAY");
  return d && *d;
}

bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds) {
  double deadline = now() + timeoutSeconds;
  while (!done()) {
    if (now() > deadline) return false;
    Tesk::System::handleMessages();
    usleep(2000);
  }
  return true;
}

void fakeMotion(int screenX, int screenY) {
  Display* d = inputConnection();
  XTestFakeMotionEvent(d, -1, screenX, screenY, CurrentTime);
  XSync(d, False);
}

void fakeKey(unsigned long keysym, bool press) {
  Display* d = inputConnection();
  KeyCode code = XKeysymToKeycode(d, keysym);
  XTestFakeKeyEvent(d, code, press, CurrentTime);
  XSync(d, False);
}

void fakeButton(unsigned button, bool press) {
  Display* d = inputConnection();
  XTestFakeButtonEvent(d, button, press, CurrentTime);
  XSync(d, False);
}

bool waitViewable(unsigned long window, double timeoutSeconds) {
  Display* d = inputConnection();
  double deadline = now() + timeoutSeconds;
  while (now() < deadline) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, window, &attributes) && attributes.map_state == IsViewable) return true;
    Tesk::System::handleMessages();
    usleep(5000);
  }
  return false;
}

void windowRootPosition(unsigned long window, int& x, int& y, int& width, int& height) {
  Display* d = inputConnection();
  XSync(d, False);
  XWindowAttributes attributes;
  XGetWindowAttributes(d, window, &attributes);
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  width = attributes.width;
  height = attributes.height;
}

std::string windowName(unsigned long window) {
  Display* d = inputConnection();
  char* name = nullptr;
  std::string result;
  if (XFetchName(d, window, &name) && name) {
    result = name;
    XFree(name);
  }
  return result;
}

}  // namespace TestSupport
