/*
 * Joins the settings file with the running game: reads it at the start, turns its volumes into
 * gains, and queues a write when something changes. Options from the command line override the
 * values used for the run but are not copied into kept.file, so a later save does not store them.
 * A new window size takes a longer way: noteWindowSize waits until it has settled, then
 * saveWaitingSize stores it.
 */
#include "Game/RunSettings.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Log.h>

#include "Game/Assets.h"
#include "Game/Notices.h"
#include "Game/Options.h"
#include "PlayerFiles/WriterThread.h"

using namespace Tesk;

void takeSettings(RunSettings& kept, const std::string& path, GameOptions& options) {
  kept.path = path;
  std::vector<std::string> warnings;
  kept.file = readSettings(path, &warnings);
  for (const std::string& line : warnings) std::fprintf(stderr, "%s\n", line.c_str());
  if (!options.windowGiven) {
    options.width = kept.file.width;
    options.height = kept.file.height;
  }
  if (!options.fullscreen) options.fullscreen = kept.file.fullscreen;
  if (options.antialiasing < 0) options.antialiasing = kept.file.antialiasing;
  // Starts from the size in use, even one from --window, so that the first report of that same
  // size is no change.
  kept.windowWidth = options.width;
  kept.windowHeight = options.height;
}

float volumeGain(int percent) {
  const float v = percent / 100.0f;
  // Squared, so that steps at the quiet end are finer: 50 % gives a gain of 0.25, and 10 % gives
  // 0.01.
  return v * v;
}

int steppedVolume(int percent, int direction) {
  // Goes to the next multiple of the step, also from a value between two. With a step of 10, 75
  // goes down to 70 or up to 80, and 70 down to 60.
  int v = direction < 0 ? (percent - 1) / VOLUME_STEP * VOLUME_STEP : (percent / VOLUME_STEP + 1) * VOLUME_STEP;
  if (percent <= 0 && direction < 0) v = 0;
  if (v < 0) v = 0;
  if (v > SETTINGS_MAX_VOLUME) v = SETTINGS_MAX_VOLUME;
  return v;
}

std::string volumeNotice(const Settings& s, bool heard) {
  char line[96];
  if (s.musicVolume == s.effectsVolume)
    std::snprintf(line, sizeof line, "Volume %d %%", s.musicVolume);
  else
    std::snprintf(line, sizeof line, "Music %d %%, effects %d %%", s.musicVolume, s.effectsVolume);
  return std::string(line) + (heard ? "" : ", sound off");
}

void applySound(const RunSettings& kept, Assets& assets) {
  Mixer::setMuted(!kept.file.sound);
  if (assets.music) assets.music->setVolume(volumeGain(kept.file.musicVolume));
  assets.effectsGain = volumeGain(kept.file.effectsVolume);
}

void saveSettings(RunSettings& kept, Notices& notices, WriterThread& writes) {
  if (kept.path.empty()) return;
  // The settings as they are now: later changes are later writes, in order.
  const std::string path = kept.path;
  // The queued write works on these copies, so changing kept meanwhile cannot alter it.
  const Settings settings = kept.file;
  const std::shared_ptr<std::string> error = std::make_shared<std::string>();
  queueWrite(
      writes,
      [path, settings, error] {
        std::string problem;
        // An empty *error means success to the second function, so a failure without a reason is
        // reported by its path.
        if (!writeSettings(path, settings, &problem)) *error = problem.empty() ? path : problem;
      },
      [&notices, error] {
        if (error->empty()) return;
        const std::string message = "The settings could not be saved: " + *error;
        log(Warning, "%s", message.c_str());
        showNotice(notices, message);
      });
}

void noteWindowSize(RunSettings& kept, Notices& notices, WriterThread& writes, int width, int height,
                    bool fullscreen, double now) {
  if (width <= 0 || height <= 0 || fullscreen) return;
  if (width != kept.windowWidth || height != kept.windowHeight) {
    kept.windowWidth = width;
    kept.windowHeight = height;
    // Each further change restarts the wait, so dragging a window edge does not write a file at
    // every step.
    kept.sizeChangedAt = now;
    return;
  }
  // Reached only by a call with an unchanged size, so the function must go on being called after
  // the last change.
  if (kept.sizeChangedAt >= 0 && now - kept.sizeChangedAt >= SIZE_SETTLE_SECONDS)
    saveWaitingSize(kept, notices, writes);
}

void saveWaitingSize(RunSettings& kept, Notices& notices, WriterThread& writes) {
  if (kept.sizeChangedAt < 0) return;
  // Cleared before the checks, so that a size refused below is not tried again at the next call.
  kept.sizeChangedAt = -1;
  if (kept.windowWidth < SETTINGS_MIN_SIZE || kept.windowHeight < SETTINGS_MIN_SIZE) return;
  if (kept.windowWidth == kept.file.width && kept.windowHeight == kept.file.height) return;
  kept.file.width = kept.windowWidth;
  kept.file.height = kept.windowHeight;
  saveSettings(kept, notices, writes);
}
