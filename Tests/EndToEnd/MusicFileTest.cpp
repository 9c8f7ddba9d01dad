// The real game with a damaged music file: it ends with status 1 and one
// line that names the file and what is wrong with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const char* MUSIC = "Data/Sounds/WarTheme.wav";

std::string gameSink() {
  const char* sink = getenv("BRASTEL_GAME_SINK");
  return sink ? sink : "";
}

struct DamageCase {
  const char* damage;
  std::string content;
  const char* message;
};

std::string randomBytes(int n) {
  std::string s;
  uint32_t x = 99;
  for (int i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    s += (char)(x >> 16);
  }
  return s;
}

TEST(GameMusicFile, ADamagedWarThemeEndsTheGameNamingTheFileAndTheFault) {
  if (!useInputDisplay()) GTEST_FAIL() << "no X server for input tests: run the tests through scripts/test.sh";
  const DamageCase cases[] = {
      {"empty", "", "Could not load sound Data/Sounds/WarTheme.wav: the file is empty."},
      {"random bytes", randomBytes(100000),
       "Could not load sound Data/Sounds/WarTheme.wav: it is not a WAV file (it starts with \"????\" instead of "
       "\"RIFF\")."},
      {"an Ogg file", std::string("OggS\0\2\0\0\0\0\0\0\0\0", 14),
       "Could not load sound Data/Sounds/WarTheme.wav: it is not a WAV file (it starts with \"OggS\" instead of "
       "\"RIFF\")."},
      {"cut after its RIFF tag", std::string("RIFF\x10\0", 6),
       "Could not load sound Data/Sounds/WarTheme.wav: the file ends after 6 bytes, before its \"WAVE\" tag."},
  };
  for (const DamageCase& c : cases) {
    // A copy of the run folder made of links, with the music file replaced.
    fs::path dir = fs::temp_directory_path() / ("brastel-music-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(runDir())) {
      fs::path relative = fs::relative(e.path(), runDir());
      if (e.is_directory()) {
        fs::create_directories(dir / relative);
      } else if (relative != MUSIC) {
        fs::create_symlink(e.path(), dir / relative);
      }
    }
    std::ofstream(dir / MUSIC, std::ios::binary) << c.content;
    ProcessResult r = runProcess({(dir / "brastel").string()}, dir.string(), {"PULSE_SINK=" + gameSink()}, 60);
    EXPECT_EQ(r.signal, 0) << c.damage << ": " << r.err;
    EXPECT_EQ(r.exitStatus, 1) << c.damage << ": " << r.err;
    // The message is the last line the game writes to standard error.
    std::string expected = std::string(c.message) + "\n";
    bool endsWithMessage =
        r.err.size() >= expected.size() && r.err.compare(r.err.size() - expected.size(), expected.size(), expected) == 0;
    EXPECT_TRUE(endsWithMessage) << c.damage << ": " << r.err;
    fs::remove_all(dir);
  }
}

}  // namespace
