// F12's screenshots: the frame as a PNG in the player's screenshots folder
// ($XDG_DATA_HOME/brastel/screenshots), named by the clock, and one line
// that says why, and no file, when it cannot be written.
#include <Tesk/Graphics.h>
#include <Tesk/Graphics/Image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>

#include "Draw/Screenshot.h"
#include "Game/Notices.h"
#include "Game/ScreenshotFiles.h"
#include "PlayerFiles/PlayerFolders.h"
#include "PlayerFiles/WriterThread.h"
#include "PlayerFixture.h"
#include "Support/SmallDisk.h"
#include "Support/TempDirs.h"

using namespace Tesk;
namespace fs = std::filesystem;

// Draws a two-coloured 320 by 240 frame in the player's window, saves it and checks the file, the
// returned path and the words the player gets. The tests built on this fixture share one order:
// drawHalves() opens the frame, readFramePixels() reads it while it is still open, and only then
// does Graphics::end() close it. The data folder is set through XDG_DATA_HOME, so it has to be in
// place before playerFolders() is called. Most tests save directly with saveScreenshot(), one goes
// through the writer thread, and the last checks the naming alone, without a window.
class ScreenshotTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    folder = makeTempDir();
    // The working folder is an empty temporary one, so that a picture written to a relative path
    // would show up there as "screenshots".
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    shots = folder + "/data/brastel/screenshots";
  }
  // A frame whose top half is red and bottom half blue, not yet shown.
  void drawHalves() {
    Graphics::begin(window);
    Graphics::clear(ClearColorFlag, 0xff0000ff);
    // The scissor counts rows from the lower edge: 0 to 119 here are rows 120 to 239 of the saved
    // picture, which is why row 230 is blue.
    Graphics::scissor(0, 0, 320, 120);
    Graphics::clear(ClearColorFlag, 0xffff0000);
    Graphics::disableScissor();
  }
  std::string folder;
  std::string shots;  // where the screenshots go
};

TEST_F(ScreenshotTest, TheFrameIsSavedAsAnOpaquePngTheRightWayUp) {
  drawHalves();
  std::string path;
  const std::vector<std::string> lines = loggedLines([&] { path = saveScreenshot(playerFolders(), readFramePixels(320, 240), timeOfDay()); });
  Graphics::end(window);
  ASSERT_FALSE(path.empty());
  // rfind with position 0 matches at the start only, so this is a prefix test; the rest of the
  // name depends on the clock.
  EXPECT_EQ(path.rfind(shots + "/brastel-", 0), 0u) << path;
  EXPECT_FALSE(fs::exists(folder + "/screenshots")) << "nothing goes to the working folder";
  EXPECT_EQ(lines, std::vector<std::string>{"Screenshot saved to " + path});
  Image image(path.c_str(), true);
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 240);
  // The top byte is alpha and the lowest is red, so comparing the whole value checks opacity along
  // with colour. A picture saved upside down would swap the two results.
  EXPECT_EQ(image.at(10, 10), 0xff0000ffu);   // red, at the top
  EXPECT_EQ(image.at(10, 230), 0xffff0000u);  // blue, at the bottom
}

TEST_F(ScreenshotTest, ShotsInTheSameMillisecondKeepTheirOwnFiles) {
  const double now = 1797336000.25;
  drawHalves();
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) paths.push_back(saveScreenshot(playerFolders(), readFramePixels(320, 240), now));
  Graphics::end(window);
  ASSERT_EQ(paths.size(), 3u);
  // Cutting 4 characters takes off ".png", so a name ending in "-250.png" is followed by
  // "-250-2.png". Comparing with the first path keeps the test independent of the local time zone.
  EXPECT_EQ(paths[1], paths[0].substr(0, paths[0].size() - 4) + "-2.png");
  EXPECT_EQ(paths[2], paths[0].substr(0, paths[0].size() - 4) + "-3.png");
  for (const std::string& p : paths) EXPECT_TRUE(fs::is_regular_file(p)) << p;
}

TEST_F(ScreenshotTest, WhatCannotBeWrittenIsSaidAndLeavesNothing) {
  const double now = 1797336000.25;
  struct Case {
    const char* what;
    const char* reason;  // the system's words for it
    // Puts the obstacle in place, and may point XDG_DATA_HOME at the small disk; false means the
    // obstacle could not be made, with the reason in disk.problem.
    std::function<bool(SmallDisk&)> block;
  };
  const Case cases[] = {
      {"a file named screenshots is in the way", "screenshots: Not a directory",
       [&](SmallDisk&) {
         fs::create_directories(fs::path(shots).parent_path());
         std::ofstream(shots) << "not a folder";
         return true;
       }},
      {"a file is in the way of the player's data folder", "data/brastel/screenshots: Not a directory",
       [&](SmallDisk&) {
         std::ofstream(folder + "/data") << "not a folder";
         return true;
       }},
      {"a full disk", "No space left on device",
       [&](SmallDisk& disk) {
         if (!disk.mount(64 * 1024)) return false;
         setenv("XDG_DATA_HOME", disk.folder.c_str(), 1);
         // The folder is made before the disk is filled, so that it is the picture, not its
         // folder, that finds no space.
         fs::create_directories(disk.folder + "/brastel/screenshots");
         return disk.fill();
       }},
      {"a read-only folder", "Read-only file system",
       [&](SmallDisk& disk) {
         if (!disk.mount(64 * 1024)) return false;
         setenv("XDG_DATA_HOME", disk.folder.c_str(), 1);
         fs::create_directories(disk.folder + "/brastel/screenshots");
         return disk.makeReadOnly();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases that mount are recognised by the words "disk" or "read-only" in their description. A
    // new case that mounts needs one of them, or it fails without root instead of being skipped.
    const bool needsMount = std::string(c.what).find("disk") != std::string::npos ||
                            std::string(c.what).find("read-only") != std::string::npos;
    if (needsMount && !SmallDisk::canMount()) {
      std::printf("%s: skipped, mounting a small disk needs root\n", c.what);
      continue;
    }
    std::error_code ignored;
    // The first case leaves a folder named data, and the second needs that name free for its file.
    // The variable is set again too, since a mounted case moves it to its own disk.
    fs::remove_all(folder + "/data", ignored);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    SmallDisk disk;
    ASSERT_TRUE(c.block(disk)) << disk.problem;
    // Read after block(), which may have changed the variable.
    const std::string screenshots = std::string(std::getenv("XDG_DATA_HOME")) + "/brastel/screenshots";
    drawHalves();
    std::string message;
    testing::internal::CaptureStderr();
    const std::string path = saveScreenshot(playerFolders(), readFramePixels(320, 240), now, &message);
    const std::string warnings = testing::internal::GetCapturedStderr();
    Graphics::end(window);
    EXPECT_EQ(path, "");
    EXPECT_EQ(message.rfind("The screenshot could not be saved: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(warnings, message + "\n") << "the player is told once, and never that it was saved";
    // Not a byte of it left, not even an empty file.
    if (fs::is_directory(screenshots)) {
      // The two mounted cases get here; in the others screenshots is a file, or lies below one.
      EXPECT_TRUE(fs::is_empty(screenshots));
    }
  }
}

TEST_F(ScreenshotTest, ANameThatLeadsNowhereIsTakenAndLeftAlone) {
  const double now = 1797336000.25;
  fs::create_directories(shots);
  const std::string taken = shots + "/" + screenshotName(now);
  // The link's target does not exist, so a check that follows links would call the name free. The
  // name has to count as taken, which gives the new shot "-2".
  fs::create_symlink("/nonexistent-folder/picture.png", taken);
  drawHalves();
  std::string message;
  const std::string path = saveScreenshot(playerFolders(), readFramePixels(320, 240), now, &message);
  Graphics::end(window);
  EXPECT_EQ(path, taken.substr(0, taken.size() - 4) + "-2.png");
  EXPECT_EQ(message, "Screenshot saved to " + path);
  EXPECT_TRUE(fs::is_symlink(taken));
}

// F12 as the game takes it: the frame's pixels are read in the frame, the
// picture encoded and written by the writer thread, and the screen says
// "Screenshot saved", or why it could not be, once that is done; two shots
// in one millisecond still keep their own files.
TEST_F(ScreenshotTest, TheWriterThreadSavesItAndTheScreenSaysSoOnceItIsDone) {
  const double now = 1797336000.25;
  WriterThread writes;
  startWriterThread(writes);
  Notices notices;
  drawHalves();
  // Both shots are queued with the same time before either is waited for, so the second name has
  // to be settled without relying on the caller.
  for (int i = 0; i < 2; ++i) keepScreenshot(writes, notices, playerFolders(), readFramePixels(320, 240), now);
  Graphics::end(window);
  // Neither the notice nor the files can be relied on before this returns. The same writes takes
  // another shot further down without being started again.
  finishWrites(writes);
  EXPECT_EQ(notices.text, "Screenshot saved");
  const std::string first = shots + "/" + screenshotName(now);
  for (const std::string& path : {first, first.substr(0, first.size() - 4) + "-2.png"}) {
    SCOPED_TRACE(path);
    Image image(path.c_str(), true);
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.at(10, 10), 0xff0000ffu);
    EXPECT_EQ(image.at(10, 230), 0xffff0000u);
  }

  // A file in the way of the folder: said once the thread has found it.
  fs::remove_all(shots);
  std::ofstream(shots) << "not a folder";
  // Clears "Screenshot saved", so that the text checked below can only come from the failed shot.
  notices = Notices();
  drawHalves();
  testing::internal::CaptureStderr();
  keepScreenshot(writes, notices, playerFolders(), readFramePixels(320, 240), now);
  Graphics::end(window);
  // Has to come before the capture ends, or the thread's warning could be written too late to be
  // caught.
  finishWrites(writes);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(notices.text.rfind("The screenshot could not be saved: ", 0), 0u) << notices.text;
  EXPECT_NE(notices.text.find("screenshots: Not a directory"), std::string::npos) << notices.text;
  EXPECT_EQ(warnings, notices.text + "\n");
}

TEST(ScreenshotName, TheNameComesFromTheLocalDateAndTime) {
  // The names use local time, so the zone is fixed, and tzset() makes the C library take it up.
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    double time;
    const char* name;
  };
  // Milliseconds are cut, not rounded: 59.9996 seconds gives 999, where rounding would give 1000
  // and need a carry into the next minute.
  const Case cases[] = {
      {0.0, "brastel-1970-01-01-00-00-00-000.png"},
      {1797336000.25, "brastel-2026-12-15-12-00-00-250.png"},
      {1797336059.9996, "brastel-2026-12-15-12-00-59-999.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(screenshotName(c.time), c.name);
}
