/*
 * Turns a frame's pixels into a PNG file named after the clock, at once or as a queued write.
 * keepScreenshot's job calls saveScreenshot, which makes the folder, picks a free name, encodes
 * and writes; each outcome passes through report to the log and the caller's message. The job and
 * its completion share one heap object that carries the pixels in and the result out.
 */
#include "Game/ScreenshotFiles.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <Tesk/Log.h>

#include "Draw/Screenshot.h"
#include "Game/Notices.h"
#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WriterThread.h"

using namespace Tesk;

namespace {
// Two presses in one millisecond would otherwise share a name.
const int MAX_SUFFIX = 100;

// Logs the line for the player and hands it to the caller.
std::string report(Tesk::LogLevel level, const std::string& line, std::string* message) {
  log(level, "%s", line.c_str());
  if (message != nullptr) *message = line;
  // Empty is saveScreenshot's failure value, so a failing step can log, fill the message and
  // return in one statement.
  return "";
}
}  // namespace

std::string screenshotName(double secondsSinceEpoch) {
  const time_t seconds = (time_t)std::floor(secondsSinceEpoch);
  // The fraction is cut, not rounded: 5.25 gives second 5 and 250. With floor it stays positive
  // before the epoch too: -0.25 gives second -1 and 750.
  int millis = (int)((secondsSinceEpoch - (double)seconds) * 1000.0);
  if (millis < 0) millis = 0;
  if (millis > 999) millis = 999;
  tm local;
  // A time that cannot be converted still yields a name: the zeroed fields print as
  // 1900-01-00-00-00-00.
  if (localtime_r(&seconds, &local) == nullptr) std::memset(&local, 0, sizeof local);
  char name[96];
  std::snprintf(name, sizeof name, "brastel-%04d-%02d-%02d-%02d-%02d-%02d-%03d.png", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
  return name;
}

double timeOfDay() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string saveScreenshot(const PlayerFolders& folders, const FramePixels& frame, double secondsSinceEpoch,
                           std::string* message) {
  const std::string notSaved = "The screenshot could not be saved: ";
  if (frame.width <= 0 || frame.height <= 0)
    return report(Warning, notSaved + "the window is " + std::to_string(frame.width) + " x " +
                               std::to_string(frame.height) + " pixels.",
                  message);
  std::string problem;
  const std::string folder = makeUserFolder(folders, "screenshots", &problem);
  if (folder.empty()) return report(Warning, notSaved + problem + ".", message);

  const std::string base = folder + "/" + screenshotName(secondsSinceEpoch);
  std::string path = base;
  // A name is taken by anything there, a link that leads nowhere too: the
  // rename would replace it.
  std::error_code failure;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, failure)); ++n) {
    if (n > MAX_SUFFIX)
      return report(Warning, notSaved + base + " and its numbered variants exist already.", message);
    // Built from base each time, less its ".png", so suffixes replace one another: "-2", then
    // "-3", up to "-100".
    path = base.substr(0, base.size() - 4) + "-" + std::to_string(n) + ".png";
  }
  // Encoded in memory, so that the file is written in one piece.
  const std::vector<unsigned char> png = encodePng(frame);
  if (png.empty()) return report(Warning, notSaved + "the picture could not be encoded.", message);
  if (!writeWholeFile(path, png.data(), png.size(), &problem))
    return report(Warning, notSaved + problem + ".", message);
  report(Info, "Screenshot saved to " + path, message);
  return path;
}

void keepScreenshot(WriterThread& writes, Notices& notices, const PlayerFolders& folders, FramePixels frame,
                    double secondsSinceEpoch) {
  struct Saving {
    FramePixels frame;
    std::string message;
    bool saved = false;
  };
  // Both callbacks hold a reference, so the object lives until the later of them is gone. The
  // folders are copied into the job, but notices is captured by reference and must outlive the
  // completion.
  const std::shared_ptr<Saving> saving = std::make_shared<Saving>();
  saving->frame = std::move(frame);
  queueWrite(
      writes,
      [saving, folders, secondsSinceEpoch] {
        saving->saved = !saveScreenshot(folders, saving->frame, secondsSinceEpoch, &saving->message).empty();
        // Frees the pixels once the file is done; the completion needs only the flag and the
        // message.
        saving->frame = FramePixels();
      },
      [&notices, saving] { showNotice(notices, saving->saved ? "Screenshot saved" : saving->message); });
}
