// The record of wars: one line a war under a header, added whole by games
// that may end wars at the same moment; lines the game cannot read are
// reported by their number and kept; a file that is not a record of wars is
// kept aside and its readable wars carried over.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "FileHelpers.h"
#include "PlayerFiles/Printable.h"
#include "PlayerFiles/WarRecordsFile.h"
#include "Support/TempDirs.h"

namespace fs = std::filesystem;

namespace {

WarRecord war(double seconds, int32_t seed, const char* demo = "") {
  WarRecord w;
  w.seconds = seconds;
  w.destroyed = std::abs(seed) % 13;
  w.seed = seed;
  w.orders = seed % 2 == 0;
  w.date = "2026-12-16T02:10:15+01:00";
  w.demo = demo;
  return w;
}

std::string header() { return std::string(WAR_RECORDS_HEADER) + "\n"; }

}  // namespace

TEST(WarRecords, AWarIsOneLineUnderTheHeader) {
  const std::string folder = makeTempDir(), path = folder + "/deeper/wars.tsv";
  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(addWarRecord(path, war(52.25, -17, "keep.demo"), &messages, &error)) << error;
  ASSERT_TRUE(addWarRecord(path, war(8, 4), &messages, &error)) << error;
  EXPECT_EQ(readText(path), "seconds\tdestroyed\tseed\torders\tdate\tdemo\n"
                            "52.2\t4\t-17\tno\t2026-12-16T02:10:15+01:00\tkeep.demo\n"
                            "8.0\t4\t4\tyes\t2026-12-16T02:10:15+01:00\t-\n");
  EXPECT_TRUE(messages.empty());

  WarRecords records;
  ASSERT_TRUE(readWarRecords(path, &records));
  ASSERT_EQ(records.wars.size(), 2u);
  EXPECT_NEAR(records.wars[0].seconds, 52.2, 1e-9);
  EXPECT_EQ(records.wars[0].demo, "keep.demo");
  EXPECT_EQ(records.wars[1].demo, "");
  EXPECT_TRUE(records.warnings.empty());

  // A demo's name cannot break the line.
  EXPECT_EQ(formatWarRecord(war(1, 1, "a\tb\nc")).substr(formatWarRecord(war(1, 1)).size() - 1), "a b c");
  // A missing file holds no wars.
  ASSERT_TRUE(readWarRecords(folder + "/none.tsv", &records));
  EXPECT_TRUE(records.wars.empty());
  EXPECT_TRUE(records.warnings.empty());
}

TEST(WarRecords, TheDateIsIso8601WithItsOffset) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(isoDateTime(1797336000), "2026-12-15T13:00:00+01:00");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(isoDateTime(1797336000), "2026-12-15T12:00:00+00:00");
}

TEST(WarRecords, LinesTheGameCannotReadAreReportedAndKept) {
  const std::string folder = makeTempDir(), path = folder + "/wars.tsv";
  const std::string good = formatWarRecord(war(30, 3)) + "\n";
  const std::string unreadable[] = {
      "30.0\t3\t3\tyes\t2026-12-16T02:10:15+01:00\n",           // a field missing
      "thirty\t3\t3\tyes\t2026-12-16T02:10:15+01:00\t-\n",      // not a number
      "-5.0\t3\t3\tyes\t2026-12-16T02:10:15+01:00\t-\n",        // a negative length
      "1e300\t3\t3\tyes\t2026-12-16T02:10:15+01:00\t-\n",       // longer than any war
      "30.0\t3\t99999999999\tyes\t2026-12-16T02:10:15\t-\n",    // a seed out of range
      "30.0\t3\t3\tmaybe\t2026-12-16T02:10:15+01:00\t-\n",      // neither yes nor no
      "30.0\t3\t3\tyes\tyesterday\t-\n",                         // not a date
      "30.0\t3\t3\tyes\t2026-12-16T02:10:15+01:00\t-\textra\n",  // a field too many
  };
  std::string text = header() + good;
  for (const std::string& line : unreadable) text += line;
  text += "\n" + good;  // a blank line is passed over
  writeText(path, text);

  WarRecords records;
  ASSERT_TRUE(readWarRecords(path, &records));
  EXPECT_EQ(records.wars.size(), 2u);
  // A handful of lines by their number, then one line for the rest.
  ASSERT_EQ(records.warnings.size(), MAX_FILE_WARNINGS + 1);
  for (size_t i = 0; i < MAX_FILE_WARNINGS; ++i)
    EXPECT_EQ(records.warnings[i], path + " line " + std::to_string(i + 3) + ": not a war, skipped.");
  EXPECT_EQ(records.warnings.back(), "...and 3 more lines of " + path + " that the game cannot read.");

  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(addWarRecord(path, war(40, 4), &messages, &error)) << error;
  EXPECT_EQ(messages, records.warnings);
  // Every line is still there as it was, the new war after them.
  std::string expected = header() + good;
  for (const std::string& line : unreadable) expected += line;
  expected += good + formatWarRecord(war(40, 4)) + "\n";
  EXPECT_EQ(readText(path), expected);
}

TEST(WarRecords, ADamagedFileIsKeptAsideAndItsWarsCarriedOver) {
  struct Case {
    const char* what;
    std::string text;
    size_t carried;  // readable wars in it
  };
  const Case cases[] = {
      {"not text at all", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 0},
      {"its header lost", formatWarRecord(war(10, 1)) + "\nrubbish\n" + formatWarRecord(war(20, 2)) + "\n", 2},
      {"another program's table", "name\tscore\nann\t12\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = makeTempDir(), path = folder + "/wars.tsv";
    writeText(path, c.text);
    WarRecords records;
    ASSERT_TRUE(readWarRecords(path, &records));
    EXPECT_EQ(records.wars.size(), c.carried);
    ASSERT_FALSE(records.warnings.empty());
    EXPECT_NE(records.warnings[0].find(path + " is not a record of wars"), std::string::npos) << records.warnings[0];

    std::vector<std::string> messages;
    std::string error;
    ASSERT_TRUE(addWarRecord(path, war(99, 9), &messages, &error)) << error;
    // Kept aside whole, under a name that says what it is.
    std::vector<std::string> aside;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      if (e.path().filename() != "wars.tsv") aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0].rfind(path + ".damaged-", 0), 0u) << aside[0];
    EXPECT_EQ(readText(aside[0]), c.text);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "The damaged record of wars is kept as " + aside[0] + "; its " +
                                   std::to_string(c.carried) + " readable wars are carried over to " + path + ".");
    ASSERT_TRUE(readWarRecords(path, &records));
    EXPECT_TRUE(records.warnings.empty());
    EXPECT_EQ(records.wars.size(), c.carried + 1);
    EXPECT_EQ(records.wars.back().seed, 9);
  }
}

// Games that end their wars at the same moment each keep theirs: each adds
// its line under the lock, to the file as the one before it left it.
TEST(WarRecords, GamesEndingWarsAtOnceKeepEveryWar) {
  const std::string path = makeTempDir() + "/wars.tsv";
  const int GAMES = 8, WARS = 5;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> games;
  for (int g = 0; g < GAMES; ++g) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(start[1]);
      char go;
      // All wait on the pipe and start when it closes.
      if (read(start[0], &go, 1) != 0) _exit(3);
      bool ok = true;
      for (int w = 0; w < WARS; ++w) {
        std::vector<std::string> messages;
        std::string error;
        ok = addWarRecord(path, war(10 + g, g * 100 + w), &messages, &error) && ok;
      }
      _exit(ok ? 0 : 1);
    }
    games.push_back(pid);
  }
  close(start[0]);
  close(start[1]);
  for (pid_t pid : games) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  WarRecords records;
  ASSERT_TRUE(readWarRecords(path, &records));
  EXPECT_TRUE(records.warnings.empty());
  std::set<int32_t> seeds;
  for (const WarRecord& w : records.wars) seeds.insert(w.seed);
  EXPECT_EQ(records.wars.size(), (size_t)(GAMES * WARS));
  EXPECT_EQ(seeds.size(), (size_t)(GAMES * WARS));
  const fs::directory_iterator folder(fs::path(path).parent_path());
  EXPECT_EQ(std::distance(fs::begin(folder), fs::end(folder)), 1) << "nothing beside the file";
}

TEST(WarRecords, TheLongestWarsLongestFirst) {
  std::vector<WarRecord> wars;
  for (int i = 0; i < 12; ++i) wars.push_back(war(10 + (i * 7) % 12, i, i == 5 ? "five.demo" : ""));
  wars.push_back(war(21, 100));  // as long as the longest, and later: after it
  const std::vector<WarRecord> longest = longestWars(wars, 10);
  ASSERT_EQ(longest.size(), 10u);
  EXPECT_EQ(longest[0].seconds, 21);
  EXPECT_EQ(longest[0].seed, 5);
  EXPECT_EQ(longest[1].seed, 100);
  for (size_t i = 1; i < longest.size(); ++i) EXPECT_LE(longest[i].seconds, longest[i - 1].seconds);
  EXPECT_EQ(longestWarSeconds(wars), 21);
  EXPECT_EQ(longestWarSeconds({}), 0);

  const std::string table = formatWarTable(wars);
  std::istringstream lines(table);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 11u) << table;
  EXPECT_EQ(rows[0], "  #   Seconds  Destroyed  Orders  Date                              Seed  Demo");
  EXPECT_EQ(rows[1], "  1      21.0          5      no  2026-12-16T02:10:15+01:00            5  five.demo");
  EXPECT_EQ(rows[10].substr(0, 3), " 10");
  EXPECT_EQ(formatWarTable({}), "No war has been recorded yet.\n");

  EXPECT_EQ(warRecordLine(0, 12.5), "A new record!");
  EXPECT_EQ(warRecordLine(52.9, 60), "A new record!");
  EXPECT_EQ(warRecordLine(52.9, 30), "Your longest war: 52 seconds");
  EXPECT_EQ(warRecordLine(52.9, 52.9), "Your longest war: 52 seconds");
}

// Words of a damaged record: a NUL inside a figure does not end it early
// ("34\0 5" is no 34), a byte-order mark before the header is passed over,
// and what is quoted of the file is shown escaped.
TEST(WarRecords, NulsAndByteOrderMarksAreNotTakenForWhatTheyAreNot) {
  const std::string line = formatWarRecord(war(30, 3));
  WarRecord read;
  EXPECT_TRUE(parseWarRecord(line, &read));
  for (const std::string& damaged : {std::string("34\0 5\t3\t3\tyes\t2026-12-16T02:10:15+01:00\t-", 40),
                                     std::string("34.5\t3\0\t3\tyes\t2026-12-16T02:10:15+01:00\t-", 41),
                                     line + "\x1b[2J", std::string("\r") + line}) {
    SCOPED_TRACE(printable(damaged));
    EXPECT_FALSE(parseWarRecord(damaged, &read));
  }

  const std::string path = makeTempDir() + "/wars.tsv";
  writeText(path, "\xEF\xBB\xBF" + header() + formatWarRecord(war(10, 1)) + "\n" + formatWarRecord(war(20, 2)) + "\n");
  WarRecords records;
  ASSERT_TRUE(readWarRecords(path, &records));
  EXPECT_EQ(records.wars.size(), 2u);
  EXPECT_TRUE(records.warnings.empty()) << records.warnings[0];
  // Written again, the file is the game's own: no mark, both wars kept.
  std::vector<std::string> messages;
  std::string error;
  ASSERT_TRUE(addWarRecord(path, war(30, 3), &messages, &error)) << error;
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(readText(path), header() + formatWarRecord(war(10, 1)) + "\n" + formatWarRecord(war(20, 2)) + "\n" +
                                formatWarRecord(war(30, 3)) + "\n");

  // A C1 control in a demo's name reaches the table escaped.
  writeText(path, header() + formatWarRecord(war(10, 1, "x\xC2\x9B" "2J.demo")) + "\n");
  ASSERT_TRUE(readWarRecords(path, &records));
  ASSERT_EQ(records.wars.size(), 1u);
  EXPECT_NE(formatWarTable(records.wars).find(" x\\u009B2J.demo\n"), std::string::npos) << formatWarTable(records.wars);

  // Another program's header, with a terminal's escape in it, is quoted escaped.
  writeText(path, "\x1b]0;owned\x07\tscore\n");
  ASSERT_TRUE(readWarRecords(path, &records));
  ASSERT_FALSE(records.warnings.empty());
  EXPECT_EQ(records.warnings[0].find('\x1b'), std::string::npos) << printable(records.warnings[0]);
}

// A war's line names its demo once that is written, and says "replaced"
// once a later war's demo took the name; the wars that still have their
// demo keep its name, and a file of the earlier kind (names only) reads as
// before.
TEST(WarRecords, AWarNamesItsDemoOnceWrittenAndSaysWhenItWasReplaced) {
  const std::string path = makeTempDir() + "/wars.tsv";
  const std::string older = header() + formatWarRecord(war(30, 1, "longest.demo")) + "\n" +
                            formatWarRecord(war(20, 2, "last.demo")) + "\n" + "a line of a later game\n" +
                            formatWarRecord(war(25, 3, "mine.demo")) + "\n";
  writeText(path, older);
  WarRecords records;
  ASSERT_TRUE(readWarRecords(path, &records));
  ASSERT_EQ(records.wars.size(), 3u);
  EXPECT_EQ(records.wars[0].demo, "longest.demo");

  // A longer war ends: its line goes in naming no demo, and the update
  // says what it read.
  std::vector<std::string> messages;
  std::string error;
  const WarRecord longer = war(40, 4);
  WarRecordsUpdate adding;
  adding.add = &longer;
  WarRecords before;
  bool read = false;
  ASSERT_TRUE(updateWarRecords(path, adding, &messages, &error, &before, &read)) << error;
  EXPECT_TRUE(read);
  EXPECT_EQ(before.wars.size(), 3u);
  // Its demo written, it takes both names.
  WarRecordsUpdate naming;
  naming.replaced = {"last.demo", "longest.demo"};
  naming.named = {war(40, 4, "longest.demo")};
  ASSERT_TRUE(updateWarRecords(path, naming, &messages, &error)) << error;
  EXPECT_EQ(readText(path), header() + formatWarRecord(war(30, 1, REPLACED_DEMO)) + "\n" +
                                formatWarRecord(war(20, 2, REPLACED_DEMO)) + "\n" + "a line of a later game\n" +
                                formatWarRecord(war(25, 3, "mine.demo")) + "\n" +
                                formatWarRecord(war(40, 4, "longest.demo")) + "\n");
  // A war quit before its end took last.demo: no line names it now, and the
  // file is left as it is.
  const std::string unchanged = readText(path);
  WarRecordsUpdate quit;
  quit.replaced = {"last.demo"};
  ASSERT_TRUE(updateWarRecords(path, quit, &messages, &error)) << error;
  EXPECT_EQ(readText(path), unchanged);
  ASSERT_TRUE(readWarRecords(path, &records));
  EXPECT_EQ(records.wars[0].demo, REPLACED_DEMO);
  EXPECT_NE(formatWarTable(records.wars).find(" replaced\n"), std::string::npos) << formatWarTable(records.wars);

  // A file that cannot be read is said as such.
  const std::string folder = makeTempDir() + "/wars.tsv";
  fs::create_directory(folder);
  EXPECT_FALSE(updateWarRecords(folder, adding, &messages, &error, &before, &read));
  EXPECT_FALSE(read);
  EXPECT_EQ(error, folder + ": Is a directory");
}
