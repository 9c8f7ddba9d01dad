#include "Support/TestSupport.h"

#include "Support/TempDirs.h"

#include <gtest/gtest.h>
// X11 headers define macros such as None and Bool: include them after gtest.
#include <Tesk/Display.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/System.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Draw/SceneProgram.h"

namespace TestSupport {

namespace {
// Errors on the tests' own connection: the windows it reads belong to other
// clients and change under it (a window resized between reading its size and
// its pixels, one destroyed while a tree of windows is walked). Xlib's
// default handler would end the test process on the first of them; the
// tests' handler counts them instead, and the helpers that care look at the
// count and try again. Errors on any other connection go on to the handler
// that was there before.
Display* theInputConnection = nullptr;
unsigned long inputErrors = 0;
XErrorHandler formerErrorHandler = nullptr;

int countInputError(Display* display, XErrorEvent* event) {
  if (display == theInputConnection) {
    ++inputErrors;
    return 0;
  }
  return formerErrorHandler ? formerErrorHandler(display, event) : 0;
}

Display* inputConnection() {
  static Display* d = [] {
    Display* opened = XOpenDisplay(nullptr);
    theInputConnection = opened;
    const XErrorHandler former = XSetErrorHandler(countInputError);
    if (former != countInputError) formerErrorHandler = former;
    return opened;
  }();
  return d;
}
}  // namespace

int openTestWindow(const char* title, int width, int height) {
  Tesk::initDisplays();
  Tesk::WindowOptions options;
  options.title = title;
  options.width = width;
  options.height = height;
  options.x = 0;
  options.y = 0;
  return Tesk::System::createWindow(options);
}

GameProgram loadGameProgram(Tesk::VertexStructure** structures) {
  Tesk::FileReader vertexReader((runDir() + "/shader.vert").c_str());
  Tesk::FileReader fragmentReader((runDir() + "/shader.frag").c_str());
  // Like the game's, the program and its shaders serve the test process to
  // its end: they are kept here, reachable, rather than lost.
  static std::vector<SceneProgram>* kept = new std::vector<SceneProgram>;
  SceneProgram scene = createSceneProgram(vertexReader, fragmentReader, structures);
  kept->push_back(scene);
  GameProgram g;
  g.program = scene.program;
  g.unit = scene.texUnit;
  g.pLocation = scene.pLocation;
  g.vLocation = scene.vLocation;
  g.lightLocation = scene.lightPosLocation;
  return g;
}

bool useInputDisplay() {
  const char* d = getenv("BRASTEL_INPUT_DISPLAY");
  if (!d || !*d) return false;
  setenv("DISPLAY", d, 1);
  return true;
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
  // A window gone meanwhile reads as nowhere and of no size (the error is
  // counted, not fatal).
  XWindowAttributes attributes = {};
  Window child;
  x = y = 0;
  if (!XGetWindowAttributes(d, window, &attributes) ||
      !XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
    attributes.width = attributes.height = 0;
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

namespace {
// The window of that name below `window`, the deepest first: a window
// manager puts the game's window into a frame of its own, which may carry
// the same name.
unsigned long searchForName(Display* d, Window window, const std::string& name) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (XQueryTree(d, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      found = searchForName(d, children[i], name);
      if (!found && windowName(children[i]) == name) found = children[i];
    }
    if (children) XFree(children);
  }
  return found;
}
}  // namespace

unsigned long findWindow(const std::string& name, double timeoutSeconds) {
  Display* d = inputConnection();
  double deadline = now() + timeoutSeconds;
  do {
    // The whole tree: once the window manager has framed the window it is
    // no longer among the root's children, and a poll that came too late
    // for the moment before would not find it.
    const unsigned long found = searchForName(d, DefaultRootWindow(d), name);
    if (found) return found;
    usleep(20000);
  } while (now() < deadline);
  return 0;
}

namespace {
// Raw property data: format 8 or 32, and the item count; XFree the result.
unsigned char* readProperty(unsigned long window, const char* property, int* format, unsigned long* items) {
  Display* d = inputConnection();
  Atom type;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  *items = 0;
  if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 1 << 24, False, AnyPropertyType, &type,
                         format, items, &after, &data) != Success)
    return nullptr;
  return data;
}

unsigned long searchForPid(Display* d, Window window, unsigned long pid) {
  const std::vector<unsigned long> owner = windowNumbersProperty(window, "_NET_WM_PID");
  if (!owner.empty() && owner[0] == pid) return window;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  unsigned long found = 0;
  if (XQueryTree(d, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = searchForPid(d, children[i], pid);
    if (children) XFree(children);
  }
  return found;
}
}  // namespace

unsigned long rootWindow() { return DefaultRootWindow(inputConnection()); }

std::string windowBytesProperty(unsigned long window, const char* property) {
  int format = 0;
  unsigned long items = 0;
  unsigned char* data = readProperty(window, property, &format, &items);
  std::string bytes;
  if (data && format == 8) bytes.assign((const char*)data, items);
  if (data) XFree(data);
  return bytes;
}

std::vector<unsigned long> windowNumbersProperty(unsigned long window, const char* property) {
  int format = 0;
  unsigned long items = 0;
  unsigned char* data = readProperty(window, property, &format, &items);
  std::vector<unsigned long> numbers;
  // Xlib hands 32-bit items over as longs, sign-extended: the top half goes.
  if (data && format == 32)
    for (unsigned long i = 0; i < items; ++i) numbers.push_back(((const unsigned long*)data)[i] & 0xFFFFFFFFul);
  if (data) XFree(data);
  return numbers;
}

std::vector<std::string> windowAtomsProperty(unsigned long window, const char* property) {
  std::vector<std::string> names;
  for (unsigned long atom : windowNumbersProperty(window, property)) {
    char* name = XGetAtomName(inputConnection(), (Atom)atom);
    if (name) {
      names.push_back(name);
      XFree(name);
    }
  }
  return names;
}

unsigned long findWindowOfProcess(int pid, double timeoutSeconds) {
  Display* d = inputConnection();
  double deadline = now() + timeoutSeconds;
  do {
    const unsigned long found = searchForPid(d, DefaultRootWindow(d), (unsigned long)pid);
    if (found) return found;
    usleep(20000);
  } while (now() < deadline);
  return 0;
}

void resizeWindow(unsigned long window, int width, int height) {
  Display* d = inputConnection();
  XResizeWindow(d, window, (unsigned)width, (unsigned)height);
  XSync(d, False);
}

void requestClose(unsigned long window) {
  Display* d = inputConnection();
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = XInternAtom(d, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &event);
  XSync(d, False);
}

void raiseWindow(unsigned long window) {
  Display* d = inputConnection();
  XRaiseWindow(d, window);
  XSync(d, False);
}

Capture captureWindow(unsigned long window) {
  Display* d = inputConnection();
  // A window resized between reading its size and reading its pixels fails
  // with BadMatch; a window that went away fails with BadWindow. Each try
  // reads the size afresh; a window that is gone gives an empty capture.
  const int TRIES = 50;
  for (int attempt = 0; attempt < TRIES; ++attempt) {
    Capture capture;
    XSync(d, False);
    const unsigned long errorsBefore = inputErrors;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, window, &attributes)) return capture;
    XImage* image = nullptr;
    if (attributes.width > 0 && attributes.height > 0)
      image = XGetImage(d, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    XSync(d, False);
    if (image == nullptr || inputErrors != errorsBefore) {
      if (image) XDestroyImage(image);
      // The window manager is still moving it: let it finish.
      usleep(10000);
      continue;
    }
    capture.width = attributes.width;
    capture.height = attributes.height;
    capture.pixels.resize((size_t)capture.width * capture.height);
    for (int y = 0; y < capture.height; ++y)
      for (int x = 0; x < capture.width; ++x)
        capture.pixels[(size_t)y * capture.width + x] = (uint32_t)XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return capture;
  }
  return Capture();
}

void savePpm(const Capture& capture, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", capture.width, capture.height);
  for (uint32_t p : capture.pixels) {
    unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
    fwrite(rgb, 1, 3, f);
  }
  fclose(f);
}

std::vector<int16_t> recordSource(const std::string& source, double seconds) {
  ChildProcess recorder({"/usr/bin/parec", "--device=" + source, "--format=s16le", "--rate=44100",
                         "--channels=2", "--raw", "--latency-msec=20"},
                        "");
  recorder.drain(seconds);  // keep reading: a full pipe would stall the recorder
  kill(recorder.pid, SIGTERM);
  const ProcessResult& r = recorder.wait(5);
  std::vector<int16_t> samples(r.out.size() / 2);
  memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

bool waitForSound(const std::string& source, double minRms, double limitSeconds,
                  const std::vector<std::string>& environment) {
  ChildProcess recorder({"/usr/bin/parec", "--device=" + source, "--format=s16le", "--rate=44100", "--channels=2",
                         "--raw", "--latency-msec=20"},
                        "", environment);
  const size_t pieceBytes = 4410 * 4;
  size_t parsed = 0;
  bool heard = false;
  double deadline = now() + limitSeconds;
  while (!heard && now() < deadline && recorder.running()) {
    recorder.drain(0.05);
    for (; !heard && parsed + pieceBytes <= recorder.result.out.size(); parsed += pieceBytes) {
      std::vector<int16_t> piece(pieceBytes / 2);
      memcpy(piece.data(), recorder.result.out.data() + parsed, pieceBytes);
      heard = rms(piece) > minRms;
    }
  }
  kill(recorder.pid, SIGTERM);
  recorder.wait(5);
  return heard;
}

PrivateSoundServer::PrivateSoundServer(const std::string& sinkName) : sink(sinkName) {
  dir = makeTempDir();
  mkdir((dir + "/runtime").c_str(), 0700);
  FILE* config = fopen((dir + "/client.conf").c_str(), "w");
  if (config) {
    // No client may start a daemon of its own while this one is away.
    fputs("autospawn = no\n", config);
    fclose(config);
  }
}

PrivateSoundServer::~PrivateSoundServer() { stop(SIGKILL); }

std::vector<std::string> PrivateSoundServer::environment() const {
  return {"XDG_RUNTIME_DIR=" + dir + "/runtime", "PULSE_RUNTIME_PATH=" + dir + "/runtime/pulse",
          "PULSE_STATE_PATH=" + dir + "/state",  "HOME=" + dir,
          "PULSE_CLIENTCONFIG=" + dir + "/client.conf", "PULSE_SERVER=",
          "PULSE_SINK=" + sink};
}

bool PrivateSoundServer::start(double limitSeconds) {
  stop(SIGKILL);
  daemon = new ChildProcess({"/usr/bin/pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--log-level=error",
                             "--load=module-null-sink sink_name=" + sink, "--load=module-native-protocol-unix"},
                            "", environment());
  double deadline = now() + limitSeconds;
  while (now() < deadline) {
    if (!daemon->running()) return false;
    if (runProcess({"/usr/bin/pactl", "info"}, "", environment(), 10).exitStatus == 0) return true;
    usleep(20000);
  }
  return false;
}

int PrivateSoundServer::pid() const { return daemon ? daemon->pid : 0; }

void PrivateSoundServer::stop(int signal) {
  if (!daemon) return;
  if (daemon->running()) kill(daemon->pid, signal);
  daemon->wait(10);
  delete daemon;
  daemon = nullptr;
}

double rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (int16_t s : samples) sum += (double)s * s;
  return sqrt(sum / samples.size()) / 32768.0;
}

std::vector<Blob> blobs(const Capture& c, bool (*test)(uint32_t), int minPixels) {
  std::vector<int> seen((size_t)c.width * c.height, 0);
  std::vector<Blob> out;
  std::vector<int> stack;
  for (int y0 = 0; y0 < c.height; ++y0)
    for (int x0 = 0; x0 < c.width; ++x0) {
      const size_t start = (size_t)y0 * c.width + x0;
      if (seen[start] || !test(c.pixels[start]) || (x0 < 260 && y0 < 110)) continue;
      Blob b;
      stack.assign(1, (int)start);
      seen[start] = 1;
      while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % c.width, y = i / c.width;
        ++b.pixels;
        b.x += x;
        b.y += y;
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[1] < 0 || n[0] >= c.width || n[1] >= c.height) continue;
          const size_t j = (size_t)n[1] * c.width + n[0];
          if (!seen[j] && test(c.pixels[j])) {
            seen[j] = 1;
            stack.push_back((int)j);
          }
        }
      }
      if (b.pixels < minPixels) continue;
      b.x /= b.pixels;
      b.y /= b.pixels;
      out.push_back(b);
    }
  std::sort(out.begin(), out.end(), [](const Blob& a, const Blob& b) { return a.pixels > b.pixels; });
  return out;
}


bool GameWindow::start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       std::string& problem) {
  std::vector<std::string> argv = {runDir() + "/brastel"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process.reset(new ChildProcess(argv, runDir(), environment));
  window = findWindow("Brastel!Brastel!", 30);
  if (window == 0) {
    problem = "no game window: " + process->wait(1).err;
    return false;
  }
  if (!waitViewable(window, 10)) {
    problem = "the game window never became viewable";
    return false;
  }
  pointAt(512, 384);
  return true;
}

bool GameWindow::waitFor(const std::function<bool()>& done, double seconds) {
  const double deadline = now() + seconds;
  while (true) {
    process->drain(0.02);
    if (done()) return true;
    if (now() >= deadline) return false;
  }
}

bool GameWindow::captureUntil(const std::function<bool(const Capture&)>& done, double seconds, Capture& last) {
  return waitFor(
      [&] {
        last = captureWindow(window);
        return done(last);
      },
      seconds);
}

size_t GameWindow::lines(const std::string& text) const {
  size_t n = 0;
  const std::string& out = process->result.out;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

void GameWindow::pointAt(double x, double y) {
  // Where the window is now: the window manager places and frames it after
  // it first shows (later on a busy machine), and a resize or full screen
  // moves it again.
  int originX, originY, width, height;
  windowRootPosition(window, originX, originY, width, height);
  fakeMotion(originX + (int)std::lround(x), originY + (int)std::lround(y));
}

void GameWindow::click(unsigned button) {
  fakeButton(button, true);
  fakeButton(button, false);
}

void GameWindow::press(unsigned long keysym) {
  fakeKey(keysym, true);
  fakeKey(keysym, false);
}

const ProcessResult& GameWindow::quit(double seconds) {
  if (process->running()) press(0xff1b);  // Escape
  return process->wait(seconds);
}

}  // namespace TestSupport
