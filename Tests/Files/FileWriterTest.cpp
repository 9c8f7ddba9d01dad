/*
 * Tests FileWriter, which puts the application's save path in front of the names it opens. Every
 * test calls enterTempDir first, which moves to a temporary directory and sets the application
 * name that the save path is built from; with the save directory left out, opening fails. Files
 * are then read back by their full path to check what reached the disk.
 */
#include <gtest/gtest.h>

#include <Tesk/IO/FileWriter.h>
#include <Tesk/System.h>

#include "TempFiles.h"

#include <sys/stat.h>
#include <unistd.h>

using Tesk::FileWriter;

namespace {

// Works in a fresh directory with the application named "filestest", so the
// save path is the relative prefix "\xC4\xB6~/.filestest/".
std::string enterTempDir(bool makeSaveDirectory) {
  std::string dir = makeTempDir();
  EXPECT_EQ(chdir(dir.c_str()), 0);
  Tesk::System::setName("filestest");
  if (makeSaveDirectory) {
    // mkdir makes one level at a time, so the parent comes first. Nothing expands the ~ here; it
    // is part of a folder name.
    EXPECT_EQ(mkdir("\xC4\xB6~", 0700), 0);
    EXPECT_EQ(mkdir("\xC4\xB6~/.filestest", 0700), 0);
  }
  return dir;
}

}  // namespace

TEST(FileWriter, WritesUnderTheSavePath) {
  std::string dir = enterTempDir(true);
  EXPECT_STREQ(Tesk::System::savePath(), "\xC4\xB6~/.filestest/");
  FileWriter writer;
  ASSERT_TRUE(writer.open("scores.bin"));
  unsigned char bytes[4];
  Tesk::Writer::writeU32BE(0x11223344u, bytes);
  writer.write(bytes, 4);
  writer.write("ab", 2);
  // Closed before the file is read back, so that no bytes are still buffered.
  writer.close();
  EXPECT_EQ(readBytes(dir + "/\xC4\xB6~/.filestest/scores.bin"),
            (std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44, 'a', 'b'}));
  // Nothing lands in the working directory itself.
  struct stat info;
  EXPECT_NE(stat((dir + "/scores.bin").c_str(), &info), 0);
}

TEST(FileWriter, OpenTruncatesAnExistingFile) {
  std::string dir = enterTempDir(true);
  std::string path = dir + "/\xC4\xB6~/.filestest/old.bin";
  writeBytes(path, {1, 2, 3, 4, 5, 6});
  {
    // The inner block destroys the writer, which closes the file before the check. Without
    // truncation the file would still hold z, 2, 3, 4, 5, 6.
    FileWriter writer("old.bin");
    writer.write("z", 1);
  }
  EXPECT_EQ(readBytes(path), (std::vector<unsigned char>{'z'}));
}

TEST(FileWriter, FailureNamesTheFileWithoutTheSavePath) {
  enterTempDir(false);
  FileWriter writer;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writer.open("scores.bin"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file scores.bin. (No such file or directory)\n");
  EXPECT_EQ(writer.file, nullptr);
  writer.write("a", 1);  // a closed writer ignores writes
  writer.close();
}

TEST(FileWriterDeathTest, ConstructorEndsTheProcessOnFailureWithOneLineAndTheReason) {
  enterTempDir(false);
  EXPECT_EXIT({ FileWriter writer("scores.bin"); }, testing::ExitedWithCode(1),
              "^Could not open file scores.bin. \\(No such file or directory\\)\n$");
}

TEST(FileWriter, PathLongerThanTheBufferIsRefusedNotCut) {
  // With the save path in front, this name is one character too long; cut to
  // the buffer it would name the existing folder's file "keep".
  std::string dir = enterTempDir(true);
  std::string prefix = Tesk::System::savePath();
  std::string name = std::string(200, 'd') + "/";
  ASSERT_EQ(mkdir((prefix + name).c_str(), 0700), 0);
  // The prefix is 15 characters long: four folders bring the path to 819, and 181 letters then
  // fill it to 1000.
  while (prefix.size() + name.size() + 201 < 1000) {
    name += std::string(200, 'd') + "/";
    ASSERT_EQ(mkdir((prefix + name).c_str(), 0700), 0);
  }
  std::string exact = name + std::string(1000 - prefix.size() - name.size(), 'f');
  ASSERT_EQ(prefix.size() + exact.size(), 1000u);
  writeBytes(prefix + exact, {7});

  FileWriter writer;
  std::string longer = exact + "x";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writer.open(longer.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file " + longer + ". (File name too long)\n");
  // The 7 is still there: opening a cut name for writing would have emptied this file.
  EXPECT_EQ(readBytes(prefix + exact), (std::vector<unsigned char>{7}));

  ASSERT_TRUE(writer.open(exact.c_str()));
  writer.write("w", 1);
  writer.close();
  EXPECT_EQ(readBytes(prefix + exact), (std::vector<unsigned char>{'w'}));
}
