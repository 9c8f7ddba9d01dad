// A demo takes its name only when its recording is finished: until then an
// earlier demo of that name is as it was, and a recording that is never
// finished (the game ended otherwise, or could not start) leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "FileHelpers.h"
#include "Session/DemoFile.h"
#include "Support/Processes.h"
#include "Support/TempDirs.h"

namespace fs = std::filesystem;
using namespace TestSupport;

TEST(DemoRecording, AnEarlierDemoStaysUntilTheNewOneIsFinished) {
  const std::string folder = makeTempDir(), path = folder + "/keep.demo";
  std::ofstream(path) << "the earlier demo";
  DemoWriter writer;
  ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 5));
  EXPECT_TRUE(writer.recording());
  // Minutes of play, more than is kept in memory before it goes to the disk.
  for (int i = 0; i < 20000; ++i) {
    writer.action(PlayerAction{PlayerAction::Hover, Tesk::vec3(1, 2, 3), Tesk::vec3(0, -1, 0)});
    writer.tick(0, 0, 1);
  }
  EXPECT_EQ(readText(path), "the earlier demo");
  ASSERT_TRUE(writer.finish(20000, 99)) << writer.error;
  EXPECT_TRUE(writer.replaced);
  EXPECT_FALSE(writer.recording());
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"keep.demo"});
  Demo demo;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), demo, message)) << message;
  EXPECT_EQ(demo.seed, 5);
  EXPECT_EQ(demo.ticks.size(), 20000u);
  EXPECT_EQ(demo.actions.size(), 20000u);
  // A name no file had is not said to replace anything.
  ASSERT_TRUE(writer.open((folder + "/new.demo").c_str(), "1.0.0", 5));
  ASSERT_TRUE(writer.finish(0, 0)) << writer.error;
  EXPECT_FALSE(writer.replaced);
  // Finished twice: the second says so and leaves the demo.
  EXPECT_FALSE(writer.finish(20000, 99));
  EXPECT_TRUE(loadDemo(path.c_str(), demo, message)) << message;
}

TEST(DemoRecording, ARecordingNeverFinishedLeavesNothing) {
  struct Case {
    const char* what;
    bool earlier;
    std::function<void(std::unique_ptr<DemoWriter>&)> end;
  };
  const Case cases[] = {
      {"abandoned, no earlier demo", false, [](std::unique_ptr<DemoWriter>& w) { w->abandon(); }},
      {"abandoned, an earlier demo", true, [](std::unique_ptr<DemoWriter>& w) { w->abandon(); }},
      {"the writer ends with the game", true, [](std::unique_ptr<DemoWriter>& w) { w.reset(); }},
      {"a new recording begun in its place", true,
       [](std::unique_ptr<DemoWriter>& w) {
         const std::string path = w->path;
         EXPECT_TRUE(w->open(path.c_str(), "1.0.0", 1));
         w.reset();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = makeTempDir(), path = folder + "/keep.demo";
    if (c.earlier) std::ofstream(path) << "the earlier demo";
    auto writer = std::make_unique<DemoWriter>();
    ASSERT_TRUE(writer->open(path.c_str(), "1.0.0", 5));
    for (int i = 0; i < 100; ++i) writer->tick(0, 0, 1);
    c.end(writer);
    if (writer) {
      EXPECT_FALSE(writer->recording());
    }
    EXPECT_EQ(namesIn(folder), c.earlier ? std::set<std::string>{"keep.demo"} : std::set<std::string>{});
    if (c.earlier) {
      EXPECT_EQ(readText(path), "the earlier demo");
    }
  }
}

// The game started to record without a display cannot start: the demo of
// that name is left as it was, and nothing is left beside it.
TEST(DemoRecording, AGameThatCannotStartKeepsTheEarlierDemo) {
  const std::string folder = makeTempDir(), path = folder + "/keep.demo";
  std::ofstream(path) << "the earlier demo";
  const ProcessResult r =
      runProcess({runDir() + "/brastel", "--mute", "--record", path}, folder, {"DISPLAY=", "WAYLAND_DISPLAY="}, 60);
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  EXPECT_EQ(readText(path), "the earlier demo");
  EXPECT_EQ(namesIn(folder), std::set<std::string>{"keep.demo"});

  // A folder that cannot take the demo is said before the game starts.
  const ProcessResult nowhere =
      runProcess({runDir() + "/brastel", "--mute", "--record", folder + "/missing/new.demo"}, folder, {}, 60);
  EXPECT_EQ(nowhere.exitStatus, 1);
  EXPECT_NE(nowhere.err.find("Cannot record the demo " + folder + "/missing/new.demo: No such file or directory."),
            std::string::npos)
      << nowhere.err;
}
