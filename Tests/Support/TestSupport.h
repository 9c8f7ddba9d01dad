#pragma once

#include <Tesk/Program.h>
#include <Tesk/VertexStructure.h>

#include "Support/Processes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Helpers shared by the test programs that use the display: the virtual X
// server, windows and their pictures, real input events through XTEST, the
// real game in its window and the sound it plays.
namespace TestSupport {

// Switches this process, and the children it starts, to the X server kept
// for tests that send input; call before any X connection is opened.
bool useInputDisplay();

// Opens a window of the given size at (0, 0) of the primary display, with
// its GL context current, and returns its id.
int openTestWindow(const char* title, int width, int height);
// The game's scene program (createSceneProgram), linked from the shaders in
// the run folder against the two vertex layouts (addSceneLayouts), with its
// texture unit and constants.
struct GameProgram {
  Tesk::Program* program = nullptr;
  int unit = 0, pLocation = -1, vLocation = -1, lightLocation = -1;
};
GameProgram loadGameProgram(Tesk::VertexStructure** structures);

// Calls System::handleMessages until done() holds or the time runs out.
bool pumpUntil(const std::function<bool()>& done, double timeoutSeconds = 5);

// Real input through the XTEST extension, on a connection of its own.
void fakeMotion(int screenX, int screenY);
void fakeKey(unsigned long keysym, bool press);
void fakeButton(unsigned button, bool press);
// Waits until the window is mapped and viewable.
bool waitViewable(unsigned long window, double timeoutSeconds = 5);
// The window's position on the root window, read back from the X server.
void windowRootPosition(unsigned long window, int& x, int& y, int& width, int& height);
std::string windowName(unsigned long window);
// Finds a top-level window by its exact name, waiting up to timeoutSeconds; 0 when none.
unsigned long findWindow(const std::string& name, double timeoutSeconds = 10);
// The root window of the default screen.
unsigned long rootWindow();
// Finds the window whose _NET_WM_PID is pid, at any depth below the root (a
// window manager reparents it into its frame), waiting up to timeoutSeconds; 0 when none.
unsigned long findWindowOfProcess(int pid, double timeoutSeconds = 30);
// A window's property: 8-bit items as bytes, and 32-bit items as numbers
// (empty when the window lacks it).
std::string windowBytesProperty(unsigned long window, const char* property);
std::vector<unsigned long> windowNumbersProperty(unsigned long window, const char* property);
// The names of the atoms in a property of type ATOM (such as _NET_WM_STATE).
std::vector<std::string> windowAtomsProperty(unsigned long window, const char* property);
// Asks for a new size of a window, as a user dragging its border would.
void resizeWindow(unsigned long window, int width, int height);
// Sends the close request a window manager sends when the user closes a window.
void requestClose(unsigned long window);
// Raises the window above the others on the display: a window that another
// test's game covers reads black where it is covered.
void raiseWindow(unsigned long window);

// The pixels of a window as the X server shows them, 0xRRGGBB per pixel, rows from the top.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};
// Tries again while the window changes under it (its size read, then its
// pixels of another size); empty when the window is gone.
Capture captureWindow(unsigned long window);
// The colour channels of a captured 0xRRGGBB pixel.
inline int red(uint32_t p) { return (p >> 16) & 0xFF; }
inline int green(uint32_t p) { return (p >> 8) & 0xFF; }
inline int blue(uint32_t p) { return p & 0xFF; }
// Writes a capture as a binary PPM (for looking at a failing test's view).
void savePpm(const Capture& capture, const std::string& path);

// A connected patch of pixels of a capture.
struct Blob {
  int pixels = 0;
  double x = 0, y = 0;  // centroid
};
// The connected patches of pixels that pass the test (4-neighbours), larger
// than minPixels, largest first. The counters' corner is left out.
std::vector<Blob> blobs(const Capture& c, bool (*test)(uint32_t), int minPixels = 30);

// A rectangle of a window, in pixels.
struct Box {
  double left, top, right, bottom;
};
// The box around the blobs' centres, `margin` wider on every side, kept
// inside `within` (clear of the window's edges, where the pointer scrolls
// the camera, or of the counters).
inline Box boxAround(const std::vector<Blob>& found, double margin, const Box& within) {
  Box box{1e9, 1e9, -1e9, -1e9};
  for (const Blob& b : found) {
    box.left = std::min(box.left, b.x), box.right = std::max(box.right, b.x);
    box.top = std::min(box.top, b.y), box.bottom = std::max(box.bottom, b.y);
  }
  return Box{std::max(within.left, box.left - margin), std::max(within.top, box.top - margin),
             std::min(within.right, box.right + margin), std::min(within.bottom, box.bottom + margin)};
}

// The real game running in the run folder, its window found on the X server
// of the input tests, with real pointer, button and key events sent to it.
struct GameWindow {
  std::unique_ptr<ChildProcess> process;
  unsigned long window = 0;

  // Starts brastel with the arguments and environment entries and waits until
  // its window is viewable; the pointer then rests in its middle, so that
  // keys go to it. False (with the reason in `problem`) when no window came.
  bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             std::string& problem);
  // Keeps reading the game's output (it logs every contact, and a full pipe
  // would stall it) until done() holds or the time is up.
  bool waitFor(const std::function<bool()>& done, double seconds);
  // Captures the window until the capture passes, or the time is up.
  bool captureUntil(const std::function<bool(const Capture&)>& done, double seconds, Capture& last);
  // How often the game's standard output holds the text.
  size_t lines(const std::string& text) const;
  // Moves the pointer to a pixel of the window where it is now.
  void pointAt(double x, double y);
  void click(unsigned button);
  void press(unsigned long keysym);
  // Escape, then the game's end (killed after the time).
  const ProcessResult& quit(double seconds = 20);
};


// A PulseAudio daemon of a test's own, with its own runtime and state
// folders and one null sink, to kill under a player and start again. Its
// clients find it through environment(), which also sends their sound to
// its sink and keeps them from starting a daemon of their own.
class PrivateSoundServer {
 public:
  explicit PrivateSoundServer(const std::string& sinkName = "private_sink");
  ~PrivateSoundServer();
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;
  std::vector<std::string> environment() const;
  // Starts the daemon and waits until it answers; false when it does not
  // within the limit.
  bool start(double limitSeconds = 20);
  // Ends the daemon with the signal (SIGKILL: a crash; SIGTERM: a restart)
  // and waits until it is gone.
  void stop(int signal);
  // The daemon's process id, 0 when it is not running.
  int pid() const;
  std::string sink;
  std::string dir;

 private:
  ChildProcess* daemon = nullptr;
};

// Records what a PulseAudio source (a sink's monitor) plays for the given
// time, as interleaved 16-bit stereo samples at 44100 Hz.
std::vector<int16_t> recordSource(const std::string& source, double seconds);
// Root mean square of samples, in the range 0 to 1.
double rms(const std::vector<int16_t>& samples);
// Records a PulseAudio source (a sink's monitor) until a tenth of a second
// of it has a root mean square above minRms (true), or until the limit
// passes (false). environment as for ChildProcess, to reach another server.
bool waitForSound(const std::string& source, double minRms, double limitSeconds = 30,
                  const std::vector<std::string>& environment = {});

}  // namespace TestSupport
