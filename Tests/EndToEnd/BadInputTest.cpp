// The real game run on a copy of its run folder with one file missing or
// damaged: what it says and how it ends. A person reading the message must
// learn which file is at fault and what is wrong with it.
#include <gtest/gtest.h>
// X11 after gtest: it defines macros such as None and Bool.
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "Support/Harness.h"
#include "Support/TestSupport.h"

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

const char* Title = "Brastel!Brastel!";

enum class Damage {
  Missing,      // the file is not there
  Empty,        // zero bytes
  RandomBytes,  // 4096 bytes of noise from a fixed seed
  NoFaces,      // an OBJ file without its "f" lines, as if cut off
  Directory,    // a folder stands where the file should be
  CutShort,     // only the first 6 bytes of the file are left
  OggPage,      // the start of an Ogg page where another format is expected
  NotANumber,   // an OBJ file that begins with the vertex "v nan 0 0"
  FloatFormat,  // a WAV file whose format (at byte 20) says IEEE floating point
};

const char* describe(Damage d) {
  switch (d) {
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::RandomBytes: return "random bytes";
    case Damage::NoFaces: return "no faces";
    case Damage::Directory: return "a directory";
    case Damage::CutShort: return "cut after 6 bytes";
    case Damage::OggPage: return "an Ogg page";
    case Damage::NotANumber: return "a vertex not a number";
    case Damage::FloatFormat: return "floating-point samples";
  }
  return "?";
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Puts the damaged version of `original` at `path`.
void damage(const fs::path& original, const fs::path& path, Damage d) {
  switch (d) {
    case Damage::Missing:
      break;
    case Damage::Empty:
      writeText(path, "");
      break;
    case Damage::RandomBytes: {
      std::mt19937 noise(20261215);
      std::string bytes(4096, 0);
      for (char& b : bytes) b = char(noise() & 0xFF);
      writeText(path, bytes);
      break;
    }
    case Damage::NoFaces: {
      std::istringstream in(readText(original));
      std::string kept, line;
      while (std::getline(in, line))
        if (line.rfind("f", 0) != 0) kept += line + "\n";
      writeText(path, kept);
      break;
    }
    case Damage::Directory:
      fs::create_directories(path);
      break;
    case Damage::CutShort:
      writeText(path, readText(original).substr(0, 6));
      break;
    case Damage::OggPage:
      writeText(path, std::string("OggS\0\2\0\0\0\0\0\0\0\0", 14));
      break;
    case Damage::NotANumber:
      writeText(path, "v nan 0 0\n" + readText(original));
      break;
    case Damage::FloatFormat: {
      std::string bytes = readText(original);
      bytes[20] = 3;
      bytes[21] = 0;
      writeText(path, bytes);
      break;
    }
  }
}

// A copy of the run folder made of links, with the one file damaged.
fs::path runFolderWith(const std::string& file, Damage d) {
  fs::path dir = fs::temp_directory_path() / ("brastel-bad-input-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(runDir())) {
    fs::path relative = fs::relative(e.path(), runDir());
    if (e.is_directory())
      fs::create_directories(dir / relative);
    else if (relative != file)
      fs::create_symlink(e.path(), dir / relative);
  }
  damage(fs::path(runDir()) / file, dir / file, d);
  return dir;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}


}  // namespace

// Status 1: the game ends by itself at start-up. Status 0: it warns, plays on,
// and Escape ends it.
TEST(BadInput, EachDamagedFileIsNamedWithWhatIsWrongOnStandardError) {
  REQUIRE_INPUT_DISPLAY();
  REQUIRE_GAME_SINK();
  struct Case {
    const char* file;
    Damage damage;
    const char* message;  // expected once in standard error
    int status;
  };
  const Case cases[] = {
      {"shader.vert", Damage::Missing, "Could not open file shader.vert. (No such file or directory)\n", 1},
      {"Data/Meshes/tank_top.obj", Damage::Missing,
       "Could not open file Data/Meshes/tank_top.obj. (No such file or directory)\n", 1},
      {"Data/Textures/stone.png", Damage::Missing,
       "Could not open file Data/Textures/stone.png. (No such file or directory)\n", 1},
      {"Data/Textures/sand.png", Damage::Directory, "Could not open file Data/Textures/sand.png. (Is a directory)\n", 1},
      {"Data/Fonts/arial24.vexlin", Damage::Missing,
       "Could not open file Data/Fonts/arial24.vexlin. (No such file or directory)\n", 1},
      {"Data/Fonts/arial24.vexlin", Damage::Empty, "Data/Fonts/arial24.vexlin: the font file is truncated", 1},
      {"Data/Meshes/stone.obj", Damage::NoFaces, "Data/Meshes/stone.obj: no faces found, so this mesh draws nothing.\n",
       0},
      {"Data/Meshes/flag.obj", Damage::RandomBytes, "Data/Meshes/flag.obj: no faces found, so this mesh draws nothing.\n",
       0},
      {"Data/Textures/stone.png", Damage::RandomBytes,
       "Could not decode image Data/Textures/stone.png: unknown image type.\n", 0},
      {"Data/Sounds/WarTheme.wav", Damage::Missing,
       "Could not open file Data/Sounds/WarTheme.wav. (No such file or directory)\n", 1},
      {"Data/Sounds/WarTheme.wav", Damage::Empty, "Could not load sound Data/Sounds/WarTheme.wav: the file is empty.\n",
       1},
      {"Data/Sounds/WarTheme.wav", Damage::RandomBytes,
       "Could not load sound Data/Sounds/WarTheme.wav: it is not a WAV file", 1},
      {"Data/Sounds/WarTheme.wav", Damage::OggPage,
       "Could not load sound Data/Sounds/WarTheme.wav: it is not a WAV file (it starts with \"OggS\" instead of "
       "\"RIFF\").\n",
       1},
      {"Data/Sounds/WarTheme.wav", Damage::CutShort,
       "Could not load sound Data/Sounds/WarTheme.wav: the file ends after 6 bytes, before its \"WAVE\" tag.\n", 1},
      {"Data/Sounds/WarTheme.wav", Damage::FloatFormat,
       "Could not load sound Data/Sounds/WarTheme.wav: its samples are in format 3 (IEEE floating point); only PCM "
       "(1) is played.\n",
       1},
      {"Data/Sounds/Shot.wav", Damage::FloatFormat,
       "Could not load sound Data/Sounds/Shot.wav: its samples are in format 3 (IEEE floating point); only PCM (1) "
       "is played.\n",
       1},
      {"Data/Meshes/stone.obj", Damage::NotANumber,
       "Data/Meshes/stone.obj:1: the vertex coordinate \"nan\" is not a finite number.\n", 1},
      // The driver's words follow the file's name.
      {"shader.vert", Damage::Empty, "Could not compile shader shader.vert: ", 1},
      {"text.frag", Damage::CutShort, "Could not compile shader text.frag: ", 1},
      {"farground.vert", Damage::CutShort, "Could not compile shader farground.vert: ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + describe(c.damage));
    fs::path dir = runFolderWith(c.file, c.damage);
    std::vector<std::string> argv = {(dir / "brastel").string()};
    // The program is a link to the real one, which would find the intact
    // data beside itself: the copy is named as the data folder.
    std::vector<std::string> environment = {"PULSE_SINK=" + gameSink(), "BRASTEL_DATA_DIR=" + dir.string()};
    ProcessResult r;
    if (c.status != 0) {
      r = runProcess(argv, dir.string(), environment, 60);
    } else {
      ChildProcess game(argv, dir.string(), environment);
      unsigned long window = findWindow(Title, 30);
      if (window != 0 && waitViewable(window, 10)) {
        int x, y, width, height;
        windowRootPosition(window, x, y, width, height);
        fakeMotion(x + 512, y + 384);  // keys go to the window under the pointer
        fakeKey(XK_Escape, true);
        fakeKey(XK_Escape, false);
      }
      r = game.wait(10);
    }
    fs::remove_all(dir);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitStatus, c.status) << r.err;
    EXPECT_EQ(occurrences(r.err, c.message), 1u) << r.err;
    EXPECT_EQ(r.out.find(c.message), std::string::npos) << r.out;
  }
}
