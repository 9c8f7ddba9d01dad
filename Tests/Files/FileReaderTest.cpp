/*
 * Tests FileReader against small files written into temporary directories. The typed reads, read,
 * seek and readAll share one position, so the tests check pos() along with the values. Failure
 * comes in two forms: open() returns false and leaves the reader closed with one line on stderr,
 * while the constructor taking a name prints the same line and ends the process with status 1,
 * which needs death tests. The name limit of 1000 characters is tested from both sides.
 */
#include <gtest/gtest.h>

#include <Tesk/IO/FileReader.h>

#include "TempFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

using Tesk::FileReader;

namespace {

// Bytes laid out for typed reads in both orders, in this order:
// F32LE 1.5, F32BE -2.0, U64LE, U64BE, S64LE -2, S64BE -3, U32LE, U32BE,
// S32LE -4, S32BE -5, U16LE, U16BE, S16LE -6, S16BE -7, U8 200, S8 -8.
std::vector<unsigned char> typedFixture() {
  // The sizes add up to 66 bytes, and the tests count on the offsets: the 64-bit values end at 40,
  // U16LE starts at 56 and U8 at 64. Inserting a value moves the positions the tests expect.
  return {0x00, 0x00, 0xC0, 0x3F,                            // 1.5f LE
          0xC0, 0x00, 0x00, 0x00,                            // -2.0f BE
          0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,    // U64LE
          0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,    // U64BE
          0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,    // S64LE -2
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD,    // S64BE -3
          0x44, 0x33, 0x22, 0x11,                            // U32LE
          0x11, 0x22, 0x33, 0x44,                            // U32BE
          0xFC, 0xFF, 0xFF, 0xFF,                            // S32LE -4
          0xFF, 0xFF, 0xFF, 0xFB,                            // S32BE -5
          0x34, 0x12,                                        // U16LE
          0x12, 0x34,                                        // U16BE
          0xFA, 0xFF,                                        // S16LE -6
          0xFF, 0xF9,                                        // S16BE -7
          200,                                               // U8
          0xF8};                                             // S8 -8
}

std::string fixtureFile(const std::vector<unsigned char>& bytes) {
  std::string path = makeTempDir() + "/data.bin";
  writeBytes(path, bytes);
  return path;
}

}  // namespace

TEST(FileReader, TypedReadsInBothByteOrders) {
  std::vector<unsigned char> bytes = typedFixture();
  FileReader reader(fixtureFile(bytes).c_str());
  EXPECT_EQ(reader.size(), (int32_t)bytes.size());
  EXPECT_EQ(reader.pos(), 0);
  EXPECT_EQ(reader.readF32LE(), 1.5f);
  EXPECT_EQ(reader.readF32BE(), -2.0f);
  EXPECT_EQ(reader.readU64LE(), 0x0102030405060708ull);
  EXPECT_EQ(reader.readU64BE(), 0x0102030405060708ull);
  EXPECT_EQ(reader.readS64LE(), -2);
  EXPECT_EQ(reader.readS64BE(), -3);
  EXPECT_EQ(reader.pos(), 40);
  EXPECT_EQ(reader.readU32LE(), 0x11223344u);
  EXPECT_EQ(reader.readU32BE(), 0x11223344u);
  EXPECT_EQ(reader.readS32LE(), -4);
  EXPECT_EQ(reader.readS32BE(), -5);
  EXPECT_EQ(reader.readU16LE(), 0x1234u);
  EXPECT_EQ(reader.readU16BE(), 0x1234u);
  EXPECT_EQ(reader.readS16LE(), -6);
  EXPECT_EQ(reader.readS16BE(), -7);
  EXPECT_EQ(reader.readU8(), 200u);
  EXPECT_EQ(reader.readS8(), -8);
  EXPECT_EQ(reader.pos(), (int)bytes.size());
}

TEST(FileReader, SeekIsAbsolute) {
  FileReader reader(fixtureFile(typedFixture()).c_str());
  reader.seek(56);
  EXPECT_EQ(reader.pos(), 56);
  EXPECT_EQ(reader.readU16LE(), 0x1234u);
  // The position is 58 after the read, so only an absolute seek gets back to the second float at
  // 4.
  reader.seek(4);
  EXPECT_EQ(reader.readF32BE(), -2.0f);
}

TEST(FileReader, ShortReadsAtTheEnd) {
  FileReader reader(fixtureFile({0x01, 0x02, 0x03}).c_str());
  unsigned char buffer[8];
  EXPECT_EQ(reader.read(buffer, 8), 3);
  EXPECT_EQ(reader.read(buffer, 8), 0);
  // A typed reader past the end: the missing bytes count as zero.
  reader.seek(1);
  // Offset 1 leaves 0x02 and 0x03, which fill the two low bytes: 0x00000302.
  EXPECT_EQ(reader.readU32LE(), 0x0302u);
  EXPECT_EQ(reader.readU16BE(), 0u);
}

TEST(FileReader, ReadAllTwiceGivesFreshCopiesOfTheWholeFile) {
  std::vector<unsigned char> bytes = typedFixture();
  FileReader reader(fixtureFile(bytes).c_str());
  uint8_t* first = reader.readAll();
  ASSERT_NE(first, nullptr);
  // The first copy is compared before the second call, because readAllBuffer holds only the latest
  // one.
  EXPECT_EQ(std::vector<unsigned char>(first, first + bytes.size()), bytes);
  EXPECT_EQ(reader.pos(), (int)bytes.size());
  uint8_t* second = reader.readAll();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(second, second + bytes.size()), bytes);
  EXPECT_EQ(reader.readAllBuffer, second);
  EXPECT_EQ(reader.pos(), (int)bytes.size());
}

TEST(FileReader, ReadAllAfterTypedReadsStartsAtTheFirstByte) {
  std::vector<unsigned char> bytes = typedFixture();
  FileReader reader(fixtureFile(bytes).c_str());
  // These reads move the position to 4 + 8 + 1 = 13, so readAll has to go back to 0 by itself.
  reader.readU32LE();
  reader.readU64BE();
  reader.readU8();
  uint8_t* all = reader.readAll();
  EXPECT_EQ(std::vector<unsigned char>(all, all + bytes.size()), bytes);
  EXPECT_EQ(reader.pos(), (int)bytes.size());
}

TEST(FileReader, EmptyFile) {
  FileReader reader(fixtureFile({}).c_str());
  EXPECT_EQ(reader.size(), 0);
  // An empty file still gives a non-null buffer, so a caller can't take null as the sign of
  // emptiness.
  EXPECT_NE(reader.readAll(), nullptr);
  EXPECT_EQ(reader.pos(), 0);
  EXPECT_EQ(reader.readU32LE(), 0u);
}

TEST(FileReader, CloseTwiceAndDestructorAfterClose) {
  FileReader reader(fixtureFile({1, 2, 3}).c_str());
  reader.readAll();
  reader.close();
  EXPECT_EQ(reader.file, nullptr);
  EXPECT_EQ(reader.readAllBuffer, nullptr);
  reader.close();
  EXPECT_EQ(reader.file, nullptr);
}

TEST(FileReader, DefaultConstructedReaderIsClosed) {
  FileReader reader;
  EXPECT_EQ(reader.file, nullptr);
  EXPECT_EQ(reader.size(), 0);
  EXPECT_EQ(reader.readAllBuffer, nullptr);
}

TEST(FileReader, NamesAreRelativeToTheWorkingDirectory) {
  std::string dir = makeTempDir();
  writeBytes(dir + "/here.txt", {'h', 'i'});
  // The working directory belongs to the whole process and stays changed after this test, so a
  // test that needs a certain directory has to set it itself.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  FileReader reader;
  ASSERT_TRUE(reader.open("here.txt"));
  EXPECT_EQ(reader.size(), 2);
}

TEST(FileReader, OpenOfAMissingFileWarnsAndFails) {
  std::string name = makeTempDir() + "/missing.png";
  FileReader reader;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // The result is kept until both captures have ended: a failed expectation prints to stdout and
  // would otherwise land in the captured text.
  bool opened = reader.open(name.c_str());
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(opened);
  EXPECT_EQ(reader.file, nullptr);
  EXPECT_EQ(err, "Could not open file " + name + ". (No such file or directory)\n");
  EXPECT_EQ(out, "");
}

TEST(FileReader, OpenOfADirectoryFails) {
  std::string dir = makeTempDir();
  FileReader reader;
  testing::internal::CaptureStderr();
  // On Linux a directory can be opened for reading without an error, so refusing it takes a check
  // beyond the open itself.
  EXPECT_FALSE(reader.open(dir.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file " + dir + ". (Is a directory)\n");
  EXPECT_EQ(reader.file, nullptr);
}

TEST(FileReaderDeathTest, ConstructorEndsTheProcessOnAMissingFileWithOneLineAndTheReason) {
  // The statement runs in a child process. The anchors ^ and $ make the pattern cover all of its
  // stderr, so a second line would fail the test.
  EXPECT_EXIT({ FileReader reader("Data/Textures/nothing-here.png"); }, testing::ExitedWithCode(1),
              "^Could not open file Data/Textures/nothing-here.png. \\(No such file or directory\\)\n$");
}

TEST(FileReader, NameLongerThanTheBufferIsRefusedNotCut) {
  // A file whose relative name is exactly 1000 characters, made of nested
  // folders; the same name with one more character must not open it.
  std::string dir = makeTempDir();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string name;
  // Each round adds 201 characters and the limit leaves at least one for the file name: four
  // folders make 804, then 196 letters fill up to 1000. Components stay below Linux's limit of
  // 255.
  while (name.size() + 201 < 1000) {
    name += std::string(200, 'd') + "/";
    ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
  }
  name += std::string(1000 - name.size(), 'f');
  ASSERT_EQ(name.size(), 1000u);
  writeBytes(name, {42});

  FileReader exact;
  ASSERT_TRUE(exact.open(name.c_str()));
  EXPECT_EQ(exact.readU8(), 42u);

  // Cut to 1000 characters, this name would open the file above. At 1001 it is still within what
  // Linux accepts for a path, so the refusal comes from the reader's own limit.
  std::string longer = name + "x";
  FileReader reader;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reader.open(longer.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file " + longer + ". (File name too long)\n");
  EXPECT_EQ(reader.file, nullptr);

  std::string huge(100000, 'z');
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reader.open(huge.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not open file " + huge + ". (File name too long)\n");
}

TEST(FileReaderDeathTest, ConstructorRefusesANameLongerThanTheBuffer) {
  std::string longer(1001, 'n');
  EXPECT_EXIT({ FileReader reader(longer.c_str()); }, testing::ExitedWithCode(1),
              "^Could not open file n+\\. \\(File name too long\\)\n$");
}
