/*
 * Checks the byte-order conversions that Reader and Writer offer as static functions on plain
 * memory, so no file is involved. Reads are compared with values worked out by hand, writes with
 * the exact bytes expected, and a last round trip passes written values back through the readers.
 * The fixed byte patterns matter: a round trip alone would also pass if both sides swapped bytes
 * the same wrong way.
 */
#include <gtest/gtest.h>

#include <Tesk/IO/Reader.h>
#include <Tesk/IO/Writer.h>

#include <cstring>

using Tesk::Reader;
using Tesk::Writer;

namespace {
// All eight bytes differ, so a reader that swaps or skips one gives a different value.
const unsigned char kBytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
}

TEST(ByteOrder, StaticReadersInBothOrders) {
  EXPECT_EQ(Reader::readU16BE(kBytes), 0x1234u);
  EXPECT_EQ(Reader::readU16LE(kBytes), 0x3412u);
  EXPECT_EQ(Reader::readU32LE(kBytes), 0x78563412u);
  EXPECT_EQ(Reader::readU32BE(kBytes), 0x12345678u);
  EXPECT_EQ(Reader::readU64LE(kBytes), 0xF0DEBC9A78563412ull);
  EXPECT_EQ(Reader::readU64BE(kBytes), 0x123456789ABCDEF0ull);
  // Byte 7 is 0xF0, so the little-endian value has its sign bit set and is negative; the
  // big-endian one starts with 0x12 and stays positive.
  EXPECT_EQ(Reader::readS64LE(kBytes), (int64_t)0xF0DEBC9A78563412ull);
  EXPECT_EQ(Reader::readS64BE(kBytes + 0), 0x123456789ABCDEF0ll);
  EXPECT_EQ(Reader::readU8(kBytes + 4), 0x9Au);
}

TEST(ByteOrder, SignedValues) {
  const unsigned char ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const unsigned char minus2LE[4] = {0xFE, 0xFF, 0xFF, 0xFF};
  const unsigned char minus2BE[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  const unsigned char x80 = 0x80;
  EXPECT_EQ(Reader::readS16LE(ones), -1);
  EXPECT_EQ(Reader::readS16BE(ones), -1);
  EXPECT_EQ(Reader::readS32LE(minus2LE), -2);
  EXPECT_EQ(Reader::readS32BE(minus2BE), -2);
  EXPECT_EQ(Reader::readS64LE(ones), -1);
  EXPECT_EQ(Reader::readS8(&x80), -128);
  EXPECT_EQ(Reader::readU8(&x80), 128u);
  // One pair of bytes covers both signs: 0x8000 is -32768 read little-endian, 0x0080 is 128 read
  // big-endian.
  const unsigned char s16[2] = {0x00, 0x80};
  EXPECT_EQ(Reader::readS16LE(s16), -32768);
  EXPECT_EQ(Reader::readS16BE(s16), 128);
}

TEST(ByteOrder, Floats) {
  // 1.5f is 0x3FC00000.
  const unsigned char le[4] = {0x00, 0x00, 0xC0, 0x3F};
  const unsigned char be[4] = {0x3F, 0xC0, 0x00, 0x00};
  EXPECT_EQ(Reader::readF32LE(le), 1.5f);
  EXPECT_EQ(Reader::readF32BE(be), 1.5f);
}

TEST(ByteOrder, WritersStoreTheGivenOrder) {
  struct Case {
    const char* name;
    void (*store)(unsigned char*);
    std::vector<unsigned char> expected;
  };
  const Case cases[] = {
      {"U32BE", [](unsigned char* d) { Writer::writeU32BE(0x11223344u, d); }, {0x11, 0x22, 0x33, 0x44}},
      {"U32LE", [](unsigned char* d) { Writer::writeU32LE(0x11223344u, d); }, {0x44, 0x33, 0x22, 0x11}},
      {"S32LE", [](unsigned char* d) { Writer::writeS32LE(-2, d); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"S32BE", [](unsigned char* d) { Writer::writeS32BE(-2, d); }, {0xFF, 0xFF, 0xFF, 0xFE}},
      {"U16LE", [](unsigned char* d) { Writer::writeU16LE(0xABCD, d); }, {0xCD, 0xAB}},
      {"U16BE", [](unsigned char* d) { Writer::writeU16BE(0xABCD, d); }, {0xAB, 0xCD}},
      {"S16LE", [](unsigned char* d) { Writer::writeS16LE(-32768, d); }, {0x00, 0x80}},
      {"S16BE", [](unsigned char* d) { Writer::writeS16BE(-2, d); }, {0xFF, 0xFE}},
      {"F32LE", [](unsigned char* d) { Writer::writeF32LE(1.5f, d); }, {0x00, 0x00, 0xC0, 0x3F}},
      {"F32BE", [](unsigned char* d) { Writer::writeF32BE(1.5f, d); }, {0x3F, 0xC0, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // The longest value takes 4 bytes, so 6 leave room for the guard byte checked after it. The
    // filler 0xEE occurs in no expected value.
    unsigned char buffer[6];
    memset(buffer, 0xEE, sizeof(buffer));
    c.store(buffer);
    std::vector<unsigned char> stored(buffer, buffer + c.expected.size());
    EXPECT_EQ(stored, c.expected) << c.name;
    // Nothing is written past the value.
    EXPECT_EQ(buffer[c.expected.size()], 0xEE) << c.name;
  }
}

TEST(ByteOrder, WrittenValuesReadBack) {
  // Four bytes hold the widest value here; the 16-bit write reuses the first two.
  unsigned char buffer[4];
  Writer::writeF32BE(-123.25f, buffer);
  EXPECT_EQ(Reader::readF32BE(buffer), -123.25f);
  Writer::writeS32LE(-123456789, buffer);
  EXPECT_EQ(Reader::readS32LE(buffer), -123456789);
  Writer::writeS16BE(-1234, buffer);
  EXPECT_EQ(Reader::readS16BE(buffer), -1234);
}
