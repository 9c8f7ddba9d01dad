#include "Screenshot.h"

#include <Tesk/Graphics.h>
#include <Tesk/Log.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <stb/stb_image_write.h>

#include "DataFiles.h"
#include "PlayerFiles/WholeFile.h"

using namespace Tesk;

namespace {
// Two presses in one millisecond would otherwise share a name.
const int MAX_SUFFIX = 100;
}  // namespace

std::string screenshotName(double secondsSinceEpoch) {
  const time_t seconds = (time_t)std::floor(secondsSinceEpoch);
  int millis = (int)((secondsSinceEpoch - (double)seconds) * 1000.0);
  if (millis < 0) millis = 0;
  if (millis > 999) millis = 999;
  tm local;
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

namespace {

// Logs the line for the player and hands it to the caller.
std::string report(Tesk::LogLevel level, const std::string& line, std::string* message) {
  log(level, "%s", line.c_str());
  if (message != nullptr) *message = line;
  return "";
}

void appendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}

}  // namespace

std::string saveScreenshot(int width, int height, double secondsSinceEpoch, std::string* message) {
  const std::string notSaved = "The screenshot could not be saved: ";
  if (width <= 0 || height <= 0)
    return report(Warning, notSaved + "the window is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels.",
                  message);
  std::string problem;
  const std::string folder = makeUserFolder("screenshots", &problem);
  if (folder.empty()) return report(Warning, notSaved + problem + ".", message);
  std::error_code failure;

  const size_t stride = (size_t)width * 4;
  std::vector<unsigned char> pixels(stride * (size_t)height);
  Graphics::readPixels(0, 0, width, height, pixels.data());
  // GL's rows run upwards, a PNG's downwards; and the frame's alpha is what
  // blending left behind, so the picture is made opaque.
  std::vector<unsigned char> image(pixels.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&image[(size_t)y * stride], &pixels[(size_t)(height - 1 - y) * stride], stride);
  for (size_t i = 3; i < image.size(); i += 4) image[i] = 255;

  const std::string base = folder + "/" + screenshotName(secondsSinceEpoch);
  std::string path = base;
  // A name is taken by anything there, a link that leads nowhere too: the
  // rename would replace it.
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, failure)); ++n) {
    if (n > MAX_SUFFIX)
      return report(Warning, notSaved + base + " and its numbered variants exist already.", message);
    path = base.substr(0, base.size() - 4) + "-" + std::to_string(n) + ".png";
  }
  // Encoded in memory, so that the file is written in one piece.
  std::vector<unsigned char> png;
  if (stbi_write_png_to_func(appendBytes, &png, width, height, 4, image.data(), (int)stride) == 0)
    return report(Warning, notSaved + "the picture could not be encoded.", message);
  if (!writeWholeFile(path, png.data(), png.size(), &problem))
    return report(Warning, notSaved + problem + ".", message);
  report(Info, "Screenshot saved to " + path, message);
  return path;
}
