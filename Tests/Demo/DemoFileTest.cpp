// The demo file: what the writer writes the reader reads back whole, and
// every kind of bad file is refused with one reason, never a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "Session/DemoFile.h"
#include "Support/TempDirs.h"

using Tesk::vec3;

namespace {

// Returns the whole file, or an empty vector when it cannot be opened, so a caller cannot tell a
// missing file from an empty one.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  // An int, not a byte: EOF has to stay distinct from a data byte of 0xff, or reading would stop
  // at the first such byte.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  std::fclose(f);
  return bytes;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // Opening with "wb" has already cut the file to nothing, so empty content leaves a file of zero
  // bytes; the "empty" case below relies on that.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Before each test a small valid demo of three ticks and five actions is written to a fresh
// folder; bytes keeps its content in memory, so tests can cut or alter copies and overwrite the
// file itself.
class DemoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = folder + "/war.demo";
    DemoWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), "1.2.3", -4711));
    // The order of calls is the content: actions belong to the tick written after them, a digest
    // to the tick written before it. The first argument comes back as cameraX, the third as zoom.
    writer.tick(0, 0, 0);
    writer.action(PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
    writer.action(PlayerAction{PlayerAction::Select, vec3(1, 150, -2), vec3(0, -1, 0.25f)});
    writer.tick(1.5f, -3, 1);
    writer.digest(0x0123456789abcdefULL);
    writer.action(PlayerAction{PlayerAction::ControlOn, vec3(), vec3()});
    writer.action(PlayerAction{PlayerAction::Command, vec3(4, 5, 6), vec3(0.6f, -0.8f, 0)});
    writer.action(PlayerAction{PlayerAction::NewWar, vec3(), vec3(), -123456789});
    writer.tick(3, -6, 0.95f);
    // The count given here must equal the ticks written, three, or the reader refuses the end of
    // the file.
    ASSERT_TRUE(writer.finish(3, 0xfedcba9876543210ULL));
    bytes = readBytes(path);
  }

  std::string folder = makeTempDir();
  std::string path;
  std::vector<uint8_t> bytes;
};

TEST_F(DemoFile, WhatIsWrittenIsReadBackWhole) {
  Demo demo;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), demo, message)) << message;
  EXPECT_EQ(demo.formatVersion, DEMO_FORMAT_VERSION);
  EXPECT_EQ(demo.gameVersion, "1.2.3");
  EXPECT_EQ(demo.seed, -4711);
  EXPECT_EQ(demo.finalDigest, 0xfedcba9876543210ULL);
  ASSERT_EQ(demo.ticks.size(), 3u);
  ASSERT_EQ(demo.actions.size(), 5u);
  // Tick 1 had no actions before it, tick 2 two, tick 3 two.
  EXPECT_EQ(demo.ticks[0].actionCount, 0u);
  // The actions lie in one list and each tick names its slice by start and count: the second tick
  // takes 0 and 1, the third starts at 2 and takes 2, 3 and 4.
  EXPECT_EQ(demo.ticks[1].firstAction, 0u);
  EXPECT_EQ(demo.ticks[1].actionCount, 2u);
  EXPECT_EQ(demo.ticks[2].firstAction, 2u);
  EXPECT_EQ(demo.ticks[2].actionCount, 3u);
  // Compared without tolerance: floats have to come back exactly, since playback depends on them.
  EXPECT_EQ(demo.ticks[1].cameraX, 1.5f);
  EXPECT_EQ(demo.ticks[2].zoom, 0.95f);
  EXPECT_FALSE(demo.ticks[0].hasDigest);
  EXPECT_TRUE(demo.ticks[1].hasDigest);
  EXPECT_EQ(demo.ticks[1].digest, 0x0123456789abcdefULL);
  EXPECT_EQ(demo.actions[1].kind, PlayerAction::Select);
  EXPECT_EQ(demo.actions[1].origin, vec3(1, 150, -2));
  EXPECT_EQ(demo.actions[1].direction, vec3(0, -1, 0.25f));
  EXPECT_EQ(demo.actions[2].kind, PlayerAction::ControlOn);
  EXPECT_EQ(demo.actions[4].kind, PlayerAction::NewWar);
  EXPECT_EQ(demo.actions[4].seed, -123456789);
}

// A file cut anywhere is truncated (or, cut inside its first eight bytes, no demo at all).
TEST_F(DemoFile, EveryCutIsRefusedAsTruncated) {
  // Stops one short of the full size, as the uncut file is valid. A cut to 7 bytes is expected to
  // be no demo, a cut to 8 truncated.
  for (size_t length = 0; length < bytes.size(); ++length) {
    Demo demo;
    std::string problem;
    EXPECT_FALSE(parseDemo(bytes.data(), length, demo, problem)) << length;
    const std::string expected = length < 8 ? "not a Brastel! demo" : "truncated";
    EXPECT_NE(problem.find(expected), std::string::npos) << length << ": " << problem;
  }
}

// Any one byte changed is found: the checksum, or a record that cannot be.
TEST_F(DemoFile, EveryChangedByteIsRefused) {
  for (size_t at = 0; at < bytes.size(); ++at) {
    // Flips the lowest and then the highest bit; an XOR with a nonzero value always changes the
    // byte.
    for (uint8_t flip : {0x01, 0x80}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= flip;
      Demo demo;
      std::string problem;
      EXPECT_FALSE(parseDemo(damaged.data(), damaged.size(), demo, problem)) << "byte " << at;
      // Which reason is given depends on the byte hit, so only its presence is asked for.
      EXPECT_FALSE(problem.empty());
    }
  }
}

TEST_F(DemoFile, EachBadFileGetsOneMessageNamingItAndWhatIsWrong) {
  struct Case {
    const char* what;
    std::vector<uint8_t> content;
    const char* expected;
  };
  std::vector<uint8_t> otherVersion = bytes;
  otherVersion[8] = 3;
  std::vector<uint8_t> trailing = bytes;
  trailing.push_back(0);
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
  const Case cases[] = {
      {"empty", {}, "it is not a Brastel! demo"},
      {"text", text, "it is not a Brastel! demo"},
      {"another format version", otherVersion, "it is of format version 3; this game plays versions 1 to 2"},
      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 10), "it is truncated"},
      {"something after its end", trailing, "it is damaged"},
  };
  for (const Case& c : cases) {
    writeBytes(path, c.content);
    Demo demo;
    std::string message;
    EXPECT_FALSE(loadDemo(path.c_str(), demo, message)) << c.what;
    EXPECT_EQ(message.rfind("The demo \"" + path + "\" cannot be played: " + c.expected, 0), 0u)
        << c.what << ": " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.what;
  }
  Demo demo;
  std::string message;
  EXPECT_FALSE(loadDemo((folder + "/missing.demo").c_str(), demo, message));
  EXPECT_NE(message.find("missing.demo"), std::string::npos) << message;
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

// Records that cannot stand where they stand, with a checksum that matches:
// the reader refuses what the checksum cannot catch.
TEST(DemoRecords, OutOfPlaceRecordsAreRefused) {
  const std::string path = makeTempDir() + "/odd.demo";
  struct Case {
    const char* what;
    std::function<void(DemoWriter&)> write;
    uint64_t ticks;
    const char* expected;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"a digest before any tick", [](DemoWriter& w) { w.digest(1); }, 0, "a digest out of place"},
      {"two digests for a tick",
       [](DemoWriter& w) {
         w.tick(0, 0, 0);
         w.digest(1);
         w.digest(2);
       },
       1, "a digest out of place"},
      {"a tick count that does not match", [](DemoWriter& w) { w.tick(0, 0, 0); }, 2, "an end that does not match"},
      {"an unknown action",
       [](DemoWriter& w) {
         w.action(PlayerAction{(PlayerAction::Kind)14, vec3(), vec3()});
         w.tick(0, 0, 0);
       },
       1, "an unknown action"},
      {"a camera that is no number", [nan](DemoWriter& w) { w.tick(nan, 0, 0); }, 1, "not a number"},
      {"a ray that is no number",
       [nan](DemoWriter& w) {
         w.action(PlayerAction{PlayerAction::Select, vec3(0, nan, 0), vec3(0, -1, 0)});
         w.tick(0, 0, 0);
       },
       1, "not a number"},
  };
  for (const Case& c : cases) {
    DemoWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 1));
    c.write(writer);
    ASSERT_TRUE(writer.finish(c.ticks, 0));
    Demo demo;
    std::string message;
    EXPECT_FALSE(loadDemo(path.c_str(), demo, message)) << c.what;
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
  }

  // An action after the last tick, put there by hand (the writer leaves
  // such actions out) with a checksum that matches.
  DemoWriter writer;
  ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 1));
  writer.tick(0, 0, 0);
  ASSERT_TRUE(writer.finish(1, 0));
  std::vector<uint8_t> bytes = readBytes(path);
  const size_t end = bytes.size() - (1 + 8 + 8 + 4);
  bytes.insert(bytes.begin() + (long)end, {1, (uint8_t)PlayerAction::Pause});
  uint32_t checksum = 2166136261u;
  for (size_t i = 0; i + 4 < bytes.size(); ++i) checksum = (checksum ^ bytes[i]) * 16777619u;
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = (uint8_t)(checksum >> (8 * i));
  Demo demo;
  std::string problem;
  EXPECT_FALSE(parseDemo(bytes.data(), bytes.size(), demo, problem));
  EXPECT_NE(problem.find("an end that does not match"), std::string::npos) << problem;
}

// A demo ends with its last tick: what the player did after it (a move of
// the pointer in the same pass of the event queue as Escape, a click as a
// signal or the X server's loss ends the game) changed nothing a tick
// showed, and is left out, so that the demo is whole and plays to the end.
TEST(DemoRecords, ActionsAfterTheLastTickAreLeftOut) {
  const std::string path = makeTempDir() + "/ended.demo";
  DemoWriter writer;
  ASSERT_TRUE(writer.open(path.c_str(), "1.0.0", 1));
  writer.action(PlayerAction{PlayerAction::SkipIntro, vec3(), vec3()});
  writer.tick(0, 0, 1);
  writer.digest(7);
  writer.action(PlayerAction{PlayerAction::Hover, vec3(0, 150, 0), vec3(0, -1, 0)});
  writer.action(PlayerAction{PlayerAction::Select, vec3(0, 150, 0), vec3(0, -1, 0)});
  ASSERT_TRUE(writer.finish(1, 42)) << writer.error;
  Demo demo;
  std::string message;
  ASSERT_TRUE(loadDemo(path.c_str(), demo, message)) << message;
  ASSERT_EQ(demo.ticks.size(), 1u);
  ASSERT_EQ(demo.actions.size(), 1u);
  EXPECT_EQ(demo.actions[0].kind, PlayerAction::SkipIntro);
  EXPECT_TRUE(demo.ticks[0].hasDigest);
  EXPECT_EQ(demo.finalDigest, 42u);
}

}  // namespace
