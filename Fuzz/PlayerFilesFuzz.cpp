// Feeds arbitrary bytes to the readers of the player's files, the record of
// wars and the settings, as a damaged or hand-edited file would. Neither may
// read out of bounds; every war read must write back to the same line, every
// setting read must lie within its range, and every warning must name the
// file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlayerFiles/SettingsFile.h"
#include "PlayerFiles/WarRecordsFile.h"

namespace {
// A warning about a line starts with the file's name; the one that stands for
// the lines past the first few ("...and 3 more lines of wars.tsv that ...")
// names it inside.
bool namesTheFile(const std::string& warning, const std::string& name) {
  return warning.compare(0, name.size(), name) == 0 ||
         (warning.compare(0, 7, "...and ") == 0 && warning.find(" of " + name + " ") != std::string::npos);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  const WarRecords records = parseWarRecords(text, "wars.tsv");
  for (const WarRecord& war : records.wars) {
    const std::string line = formatWarRecord(war);
    WarRecord again;
    if (!parseWarRecord(line, &again) || formatWarRecord(again) != line) __builtin_trap();
  }
  for (const std::string& warning : records.warnings)
    if (!namesTheFile(warning, "wars.tsv")) __builtin_trap();

  std::vector<std::string> warnings;
  const Settings s = parseSettings(text, "settings.ini", &warnings);
  if (s.width < SETTINGS_MIN_SIZE || s.width > SETTINGS_MAX_SIZE || s.height < SETTINGS_MIN_SIZE ||
      s.height > SETTINGS_MAX_SIZE || s.musicVolume < 0 || s.musicVolume > SETTINGS_MAX_VOLUME ||
      s.effectsVolume < 0 || s.effectsVolume > SETTINGS_MAX_VOLUME)
    __builtin_trap();
  for (const std::string& warning : warnings)
    if (!namesTheFile(warning, "settings.ini")) __builtin_trap();
  return 0;
}
