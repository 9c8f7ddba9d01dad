#include "PlayerFiles/WarRecordsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"
#include "PlayerFiles/Printable.h"
#include "PlayerFiles/ReadPlayerFile.h"

namespace fs = std::filesystem;

const char* const WAR_RECORDS_HEADER = "seconds\tdestroyed\tseed\torders\tdate\tdemo";
const char* const REPLACED_DEMO = "replaced";

namespace {

const size_t TABLE_WARS = 10;
// No war lasts longer than this (about 31 years); a larger figure is not a war.
const double MAX_WAR_SECONDS = 1e9;
// A damaged file is kept aside under its name and the time; two in one
// second get a number after it.
const int MAX_ASIDE_SUFFIX = 100;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool parseInteger(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high || std::isspace((unsigned char)text[0])) return false;
  *value = v;
  return true;
}

// The file's bytes; false with *error when it is there but cannot be read
// (or is not a regular file of a sane size). A missing file is empty.
bool readText(const std::string& path, std::string* text, std::string* error) {
  std::string problem;
  const PlayerFileRead read = readPlayerFile(path, WAR_RECORDS_MAX_BYTES, text, &problem);
  if (read == PlayerFileRead::Refused) {
    *error = printable(path) + ": " + problem;
    return false;
  }
  return true;
}

// What the file holds, line by line: the lines to keep (as written, and the
// war each one holds, -1 for a line that holds none), and whether it is a
// record of wars at all (its first line our header).
struct Contents {
  bool damaged = false;
  struct Line {
    std::string text;
    int war;  // into records.wars
  };
  std::vector<Line> kept;  // the lines after the header
  WarRecords records;
};

Contents readContents(const std::string& path, const std::string& fileText) {
  Contents contents;
  const std::string shownPath = printable(path);
  // A byte-order mark, as some editors write, is not part of the header.
  const bool marked = fileText.rfind("\xEF\xBB\xBF", 0) == 0;
  const std::vector<std::string> lines = splitLines(marked ? fileText.substr(3) : fileText);
  if (lines.empty()) return contents;
  size_t first = 0;
  if (lines[0] == WAR_RECORDS_HEADER) {
    first = 1;
  } else {
    contents.damaged = true;
    contents.records.warnings.push_back(shownPath + " is not a record of wars: its first line is not the header \"" +
                                        printable(WAR_RECORDS_HEADER) + "\".");
  }
  const size_t lineWarnings = contents.records.warnings.size();
  for (size_t i = first; i < lines.size(); ++i) {
    if (blank(lines[i])) continue;
    WarRecord war;
    if (parseWarRecord(lines[i], &war)) {
      contents.kept.push_back(Contents::Line{lines[i], (int)contents.records.wars.size()});
      contents.records.wars.push_back(war);
    } else {
      // A damaged file is replaced by its readable lines; in a good one a
      // line the game cannot read is kept for a later game that can.
      if (!contents.damaged) contents.kept.push_back(Contents::Line{lines[i], -1});
      contents.records.warnings.push_back(shownPath + " line " + std::to_string(i + 1) +
                                          (contents.damaged ? ": not a war, left out." : ": not a war, skipped."));
    }
  }
  limitWarnings(contents.records.warnings, lineWarnings, path, "the game cannot read");
  return contents;
}

std::string asideName(const std::string& path) {
  const time_t now = std::time(nullptr);
  tm local;
  if (localtime_r(&now, &local) == nullptr) std::memset(&local, 0, sizeof local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  std::error_code failure;
  std::string name = base;
  for (int n = 2; fs::exists(name, failure) && n <= MAX_ASIDE_SUFFIX; ++n) name = base + "-" + std::to_string(n);
  return name;
}

// Holds an exclusive lock on the records' folder while it lives: the lock
// is on the folder, not the file, because the file is replaced by a rename
// and a lock on it would stay with the old one. Nothing is left behind.
struct FolderLock {
  int fd = -1;
  explicit FolderLock(const std::string& folder) {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        fd = -1;
        return;
      }
    }
  }
  ~FolderLock() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string isoDateTime(time_t when) {
  tm local;
  if (localtime_r(&when, &local) == nullptr) std::memset(&local, 0, sizeof local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // strftime's offset is "+0100"; ISO 8601's extended form wants "+01:00".
  std::string date = text;
  if (date.size() >= 5) date.insert(date.size() - 2, ":");
  return date;
}

std::string formatWarRecord(const WarRecord& war) {
  std::string demo = war.demo.empty() ? "-" : war.demo;
  std::replace_if(demo.begin(), demo.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%.1f\t%d\t%d\t%s\t", war.seconds, war.destroyed, (int)war.seed,
                war.orders ? "yes" : "no");
  return numbers + war.date + "\t" + demo;
}

bool parseWarRecord(const std::string& line, WarRecord* war) {
  // The game writes no control byte but the tabs between the fields: a NUL
  // would end a number early ("34\0 5" is not 34).
  for (const char c : line)
    if (((unsigned char)c < 0x20 && c != '\t') || c == 0x7F) return false;
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 6) return false;
  WarRecord read;
  char* end = nullptr;
  errno = 0;
  read.seconds = std::strtod(fields[0].c_str(), &end);
  if (fields[0].empty() || errno != 0 || *end != '\0' || !std::isfinite(read.seconds) || read.seconds < 0 ||
      read.seconds > MAX_WAR_SECONDS)
    return false;
  long long value;
  if (!parseInteger(fields[1], 0, INT_MAX, &value)) return false;
  read.destroyed = (int)value;
  if (!parseInteger(fields[2], INT32_MIN, INT32_MAX, &value)) return false;
  read.seed = (int32_t)value;
  if (fields[3] != "yes" && fields[3] != "no") return false;
  read.orders = fields[3] == "yes";
  // The date's shape: "YYYY-MM-DDTHH:MM:SS" and whatever zone follows.
  const std::string& d = fields[4];
  if (d.size() < 19 || d[4] != '-' || d[7] != '-' || d[10] != 'T' || d[13] != ':' || d[16] != ':') return false;
  read.date = d;
  read.demo = fields[5] == "-" ? "" : fields[5];
  *war = read;
  return true;
}

bool readWarRecords(const std::string& path, WarRecords* records) {
  *records = WarRecords();
  std::string text, error;
  if (!readText(path, &text, &error)) {
    records->warnings.push_back("Could not read the record of wars " + error + ".");
    return false;
  }
  *records = readContents(path, text).records;
  return true;
}

WarRecords parseWarRecords(const std::string& text, const std::string& name) { return readContents(name, text).records; }

bool addWarRecord(const std::string& path, const WarRecord& war, std::vector<std::string>* messages,
                  std::string* error) {
  WarRecordsUpdate update;
  update.add = &war;
  return updateWarRecords(path, update, messages, error);
}

bool updateWarRecords(const std::string& path, const WarRecordsUpdate& update, std::vector<std::string>* messages,
                      std::string* error, WarRecords* before, bool* read) {
  if (read != nullptr) *read = false;
  const std::string folder = folderOf(path);
  std::string problem;
  if (!makeFolder(folder, &problem)) {
    *error = problem;
    return false;
  }
  const FolderLock lock(folder);
  if (lock.fd < 0) {
    *error = folder + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  if (!readText(path, &text, error)) return false;
  if (read != nullptr) *read = true;
  Contents contents = readContents(path, text);
  if (before != nullptr) *before = contents.records;

  bool changed = update.add != nullptr || contents.damaged;
  const auto rewrite = [&](Contents::Line& line, const std::string& demo) {
    WarRecord war = contents.records.wars[(size_t)line.war];
    war.demo = demo;
    line.text = formatWarRecord(war);
    contents.records.wars[(size_t)line.war] = war;
    changed = true;
  };
  // The wars whose demo another has taken the name of say so.
  for (Contents::Line& line : contents.kept) {
    if (line.war < 0) continue;
    const std::string& demo = contents.records.wars[(size_t)line.war].demo;
    if (!demo.empty() && std::find(update.replaced.begin(), update.replaced.end(), demo) != update.replaced.end())
      rewrite(line, REPLACED_DEMO);
  }
  // The wars whose demo is written now name it: the latest line of each
  // that names none yet.
  for (const WarRecord& named : update.named) {
    WarRecord unnamed = named;
    unnamed.demo.clear();
    const std::string wanted = formatWarRecord(unnamed);
    for (size_t i = contents.kept.size(); i-- > 0;) {
      Contents::Line& line = contents.kept[i];
      if (line.war < 0 || formatWarRecord(contents.records.wars[(size_t)line.war]) != wanted) continue;
      rewrite(line, named.demo);
      break;
    }
  }
  if (!changed) return true;

  std::string written = std::string(WAR_RECORDS_HEADER) + "\n";
  for (const Contents::Line& line : contents.kept) written += line.text + "\n";
  if (update.add != nullptr) written += formatWarRecord(*update.add) + "\n";

  std::string aside;
  if (contents.damaged) {
    // Kept aside as it was before the file is replaced; if the new file
    // cannot be written, the copy goes and all is as before.
    aside = asideName(path);
    if (!writeWholeFile(aside, text.data(), text.size(), error)) return false;
  }
  if (!writeWholeFile(path, written.data(), written.size(), error)) {
    if (!aside.empty()) unlink(aside.c_str());
    return false;
  }
  for (const std::string& warning : contents.records.warnings) messages->push_back(warning);
  if (contents.damaged)
    messages->push_back("The damaged record of wars is kept as " + printable(aside) + "; its " +
                        std::to_string(contents.records.wars.size()) +
                        (contents.records.wars.size() == 1 ? " readable war is" : " readable wars are") +
                        " carried over to " + printable(path) + ".");
  return true;
}

std::vector<WarRecord> longestWars(const std::vector<WarRecord>& wars, size_t count) {
  std::vector<WarRecord> sorted = wars;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const WarRecord& a, const WarRecord& b) { return a.seconds > b.seconds; });
  if (sorted.size() > count) sorted.resize(count);
  return sorted;
}

double longestWarSeconds(const std::vector<WarRecord>& wars) {
  double longest = 0;
  for (const WarRecord& war : wars) longest = std::max(longest, war.seconds);
  return longest;
}

std::string formatWarTable(const std::vector<WarRecord>& wars) {
  if (wars.empty()) return "No war has been recorded yet.\n";
  const std::vector<WarRecord> longest = longestWars(wars, TABLE_WARS);
  // What a damaged line brought in (a C1 control in a name) is shown escaped.
  size_t dateWidth = 4;
  for (const WarRecord& war : longest) dateWidth = std::max(dateWidth, printable(war.date).size());
  char line[512];
  std::snprintf(line, sizeof line, "%3s  %8s  %9s  %6s  %-*s  %11s  %s\n", "#", "Seconds", "Destroyed", "Orders",
                (int)dateWidth, "Date", "Seed", "Demo");
  std::string table = line;
  int rank = 1;
  for (const WarRecord& war : longest) {
    std::snprintf(line, sizeof line, "%3d  %8.1f  %9d  %6s  %-*s  %11d  %s\n", rank++, war.seconds, war.destroyed,
                  war.orders ? "yes" : "no", (int)dateWidth, printable(war.date).c_str(), (int)war.seed,
                  war.demo.empty() ? "-" : printable(war.demo).c_str());
    table += line;
  }
  return table;
}

std::string warRecordLine(double longestBefore, double thisWar) {
  if (thisWar > longestBefore) return "A new record!";
  return "Your longest war: " + std::to_string((long long)longestBefore) + " seconds";
}
