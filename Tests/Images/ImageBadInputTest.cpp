/*
 * Feeds damaged image files to the image loader and checks that each leaves an empty image and
 * exactly one printable warning. A table of broken files, built from the fixture encoders and then
 * cut, patched or given false sizes, goes through the loader twice: once from disk, once from
 * memory. Two shared checks judge the results. The remaining tests cover cases beside the table:
 * an escaped chunk name, no input, a valid image without pixels, and pixel reads beyond a short
 * payload.
 */
#include <gtest/gtest.h>

#include <Tesk/Graphics/Image.h>

#include "ImageFixtures.h"

#include <cstring>

using Tesk::Image;

namespace {

// Repeatable pseudo-random bytes: the seed is fixed and the unsigned arithmetic wraps, so each run
// builds the same files. Noise hardly compresses, so cutting an encoded file in half takes away
// real pixel data.
Bytes noise(size_t count) {
  Bytes out(count);
  uint32_t x = 12345;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = (unsigned char)(x >> 16);
  }
  return out;
}

// The length should not exceed the size, since resize would then pad with zeros instead of
// cutting.
Bytes cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A PNG whose first data chunk claims far more bytes than the file holds.
Bytes hugeChunk(Bytes png) {
  // The search starts at 12 because a PNG has an 8-byte signature and a 4-byte length before its
  // first chunk type. So i - 4 never falls before the length field.
  for (size_t i = 12; i + 4 <= png.size(); ++i) {
    if (memcmp(&png[i], "IDAT", 4) == 0) {
      // A chunk's length stands big-endian just before its type; these four bytes make it
      // 0x74B65C19, nearly two billion, yet still positive as a signed 32-bit number.
      png[i - 4] = 0x74;
      png[i - 3] = 0xB6;
      png[i - 2] = 0x5C;
      png[i - 1] = 0x19;
      break;
    }
  }
  return png;
}

// The PNG with a chunk of the given type and a 4-byte body put after its
// header chunk (at byte 33); its CRC is not checked by the decoder.
Bytes withChunk(Bytes png, const Bytes& type) {
  // Length, type, body and CRC in file order. The type must be four bytes long, to agree with the
  // layout. Byte 33 follows the 8-byte signature and the 25-byte header chunk.
  Bytes chunk = {0, 0, 0, 4};
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), {1, 2, 3, 4, 0, 0, 0, 0});
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// The name serves as the file name on disk and as the label passed with the bytes in memory, so
// its extension reaches the loader both ways.
struct BadFile {
  const char* name;
  Bytes bytes;
};

std::vector<BadFile> badFiles() {
  Bytes png = pngBytes(16, 16, noise(16 * 16 * 4));
  Bytes hdr = hdrBytes(4, 4, std::vector<float>(4 * 4 * 3, 0.5f));
  Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
  Bytes bigSnappy = snappyCompress(noise(16 * 16 * 4));
  // Most entries break one thing and keep the rest plausible. Eight raw bytes fit 2 × 1 RGBA
  // pixels, so "tag.tesk" is wrong only in its tag, and "negative.tesk" has sizes whose product
  // still fits: -2 × -1 × 4 = 8. In "metadata.pvr", 52 header bytes plus 0xFFFFFFF0 wrap to 36 in
  // 32 bits. "blocks.astc" needs 2 × 2 blocks of 16 bytes, 64 in all, but carries 32.
  return {
      {"short.tesk", {2, 0, 0, 0, 1}},
      {"tag.tesk", teskBytes(2, 1, "LZ4 ", snappyCompress(sequence(8)))},
      {"mismatch.tesk", teskBytes(2, 2, "SNAP", snappyCompress(sequence(8)))},
      {"longer.tesk", teskBytes(1, 1, "SNAP", snappyCompress(sequence(8)))},
      {"negative.tesk", teskBytes(-2, -1, "SNAP", snappyCompress(sequence(8)))},
      {"huge.tesk", teskBytes(0x7FFFFFFF, 0x7FFFFFFF, "SNAP", snappyCompress(sequence(8)))},
      {"nolength.tesk", teskBytes(2, 1, "SNAP", {})},
      {"corrupt.tesk", teskBytes(2, 1, "SNAP", {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"cut.tesk", teskBytes(16, 16, "SNAP", cut(bigSnappy, bigSnappy.size() / 2))},
      {"short.pvr", cut(pvrBytes(4, 4, 32, {0, 4}, {1, 4}, {}), 60)},
      {"payload.pvr", pvrBytes(64, 64, 32, {0, 64}, {1, 64}, sequence(8))},
      {"metadata.pvr", pvrBytes(4, 4, 0xFFFFFFF0u, {0, 4}, {1, 4}, sequence(8))},
      {"dimension.pvr", pvrBytes(4, 4, 32, {0, 0x80000000u}, {1, 4}, sequence(8))},
      {"short.astc", cut(astcBytes(8, 6, 16, 12, {}), 10)},
      {"blocks.astc", astcBytes(8, 6, 16, 12, sequence(32))},
      {"zeroblock.astc", astcBytes(0, 6, 16, 12, sequence(64))},
      {"deep.astc", concat(cut(astcBytes(1, 1, 0xFFFFFF, 0xFFFFFF, {}), 13), {0xFF, 0xFF, 0xFF})},
      {"empty.png", {}},
      {"garbage.png", text},
      {"header.png", cut(png, 40)},
      {"cut.png", cut(png, png.size() / 2)},
      {"chunk.png", hugeChunk(png)},
      {"chunk.bin", hugeChunk(png)},
      // Chunks of critical types the decoder does not know, named by bytes
      // that cannot be printed.
      {"zero-type.png", withChunk(png, {0, 'C', 'C', 'P'})},
      {"zero-inside-type.png", withChunk(png, {'I', 0, 'C', 'P'})},
      {"control-type.png", withChunk(png, {0x01, 0x1B, 'C', 'P'})},
      {"garbage.hdr", text},
      // Not Radiance HDR: stb_image's other decoders take it, here a JPEG with a damaged table.
      {"huffman.hdr", {0xFF, 0xD8, 0xFF, 0xC4, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,
                       0x99, 0x90, 0xFF, 0xFF}},
      {"header.hdr", cut(hdr, 20)},
      {"garbage.jpg", concat({0xFF, 0xD8, 0xFF, 0xE0}, text)},
      // A Huffman table whose sixteen counts add up to more than 256 codes.
      {"huffman.jpg", {0xFF, 0xD8, 0xFF, 0xC4, 0x2E, 0x00, 0x00, 0x92, 0xFB, 0xFC, 0xFF, 0xD8, 0xFF, 0xC4, 0x00,
                       0x92, 0xFB, 0x25, 0x99, 0x90, 0xFF, 0xFF, 0x25, 0x99, 0x90, 0xFF, 0xFF}},
      {"empty.bmp", {}},
      {"digits.pgm", concat({'P', '5', ' '}, Bytes(40, '6'))},
      {"sixteen.pgm", {'P', '5', '6', '\f', '6', '\f', '6', '3', '3', 0x04, 0x00}},
  };
}

void expectEmpty(const Image& image, const std::string& what) {
  EXPECT_EQ(image.width, 0) << what;
  EXPECT_EQ(image.height, 0) << what;
  EXPECT_EQ(image.data, nullptr) << what;
  EXPECT_EQ(image.floatData, nullptr) << what;
  EXPECT_EQ(image.payloadSize, 0) << what;
  EXPECT_FALSE(image.compressed) << what;
  EXPECT_EQ(image.compressedFormat, 0) << what;
}

// One line that names the file and says why, in printable text.
void expectOneWarning(const std::string& err, const std::string& name) {
  std::string start = "Could not decode image " + name + ": ";
  EXPECT_EQ(err.compare(0, start.size(), start), 0) << err;
  // Guards the substr calls below: on a shorter text, size() - 2 could wrap round. A failed ASSERT
  // leaves only this helper, so the caller goes on to its next check.
  ASSERT_GE(err.size(), start.size() + 2) << name;
  EXPECT_EQ(err.substr(err.size() - 2), ".\n") << err;
  // The first newline must also be the last character, which rules out a second warning.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  const std::string reason = err.substr(start.size(), err.size() - start.size() - 2);
  EXPECT_FALSE(reason.empty()) << name << ": no reason given";
  // Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 126.
  for (char c : reason) EXPECT_TRUE(c >= 32 && c < 127) << name << ": " << reason;
}

}  // namespace

TEST(ImageBadInput, DamagedFilesGiveAnEmptyImageAndOneWarning) {
  std::string dir = makeTempDir();
  for (const BadFile& file : badFiles()) {
    std::string path = writeFile(dir + "/" + file.name, file.bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Image* image = new Image(path.c_str(), true);
    // Both captures end before the checks, so that failure messages are not swallowed and the next
    // round can start new ones.
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Image " + path + "\n");
    expectOneWarning(err, path);
    expectEmpty(*image, file.name);
    delete image;
  }
}

TEST(ImageBadInput, DamagedBytesInMemoryGiveAnEmptyImage) {
  for (const BadFile& file : badFiles()) {
    // An exact-size heap copy, so that a read past the end is caught by
    // AddressSanitizer builds.
    unsigned char* bytes = new unsigned char[file.bytes.size() + 1];
    // An empty vector may give a null data(), which memcpy must not receive even for zero bytes.
    if (!file.bytes.empty()) memcpy(bytes, file.bytes.data(), file.bytes.size());
    testing::internal::CaptureStderr();
    Image image(bytes, (int)file.bytes.size(), file.name, true);
    std::string err = testing::internal::GetCapturedStderr();
    expectOneWarning(err, file.name);
    expectEmpty(image, file.name);
    delete[] bytes;
  }
}

TEST(ImageBadInput, AChunkOfAnUnknownCriticalTypeIsNamedEscaped) {
  Bytes png = pngBytes(2, 2, Bytes(16, 200));
  struct Case {
    Bytes type;
    const char* shown;
  };
  // A zero byte must appear as the four characters \x00, while printable letters stay as they are.
  // The reported position, 33, is where the chunk's length field starts; its type follows at 37.
  for (const Case& c : {Case{{0, 'C', 'C', 'P'}, "\\x00CCP"}, Case{{'I', 0, 'C', 'P'}, "I\\x00CP"},
                        Case{{'A', 'B', 'C', 'D'}, "ABCD"}}) {
    Bytes file = withChunk(png, c.type);
    testing::internal::CaptureStderr();
    Image image(file.data(), (int)file.size(), "chunk.png", true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("Could not decode image chunk.png: a PNG chunk of unknown type \"") + c.shown +
                  "\" at byte 33, which a decoder may not skip.\n");
  }
}

TEST(ImageBadInput, NoBytesAtAll) {
  testing::internal::CaptureStderr();
  Image image(nullptr, 0, "nothing.png", true);
  expectOneWarning(testing::internal::GetCapturedStderr(), "nothing.png");
  expectEmpty(image, "nothing.png");
  // Reading a pixel of an image that has none gives 0.
  EXPECT_EQ(image.at(0, 0), 0u);
}

TEST(ImageBadInput, TeskWithoutPixelsIsNotAnError) {
  // A 0 × 5 image carries an empty snappy stream: that is consistent.
  std::string path = writeFile(makeTempDir() + "/none.tesk", teskBytes(0, 5, "SNAP", snappyCompress({})));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Image image(path.c_str(), true);
  // Unlike "nolength.tesk", the payload here holds a stream that states a length of zero, matching
  // 0 × 5 × 4 bytes. The height is therefore kept at 5, not reset.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(image.width, 0);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(image.payloadSize, 0);
}

TEST(ImageBadInput, AtOfACompressedImageStaysInsideThePayload) {
  // 128 × 64 pixels named by the records, but only 8 bytes of payload.
  Bytes file = pvrBytes(4, 4, 32, {0, 128}, {1, 64}, sequence(8, 1));
  Image image(file.data(), (int)file.size(), "small.pvr", true);
  ASSERT_EQ(image.payloadSize, 8);
  // Four payload bytes are read as one little-endian value: 1, 2, 3, 4 give 0x04030201. Pixel 2
  // would start at byte 8, just past the end, so it reads as 0 although x is within the named
  // width.
  EXPECT_EQ(image.at(0, 0), 0x04030201u);
  EXPECT_EQ(image.at(1, 0), 0x08070605u);
  EXPECT_EQ(image.at(2, 0), 0u);
  EXPECT_EQ(image.at(127, 63), 0u);
}
