/*
 * Checks what Tesk::Image holds after loading good files: size, format, pixel bytes and payload
 * size for PNG, TGA, HDR, tesk, PVR and ASTC. Many tests encode known pixels or payloads with the
 * fixture helpers, write them to a fresh directory, load them through loadQuietly and compare the
 * public fields. Others use the memory or size constructor, or call sizeOf and premultiplyAlpha
 * directly. Images made by loadQuietly belong to the test, which deletes them.
 */
#include <gtest/gtest.h>

#include <Tesk/Graphics/Image.h>
#include <Tesk/Graphics/ImageDecoders.h>

#include "ImageFixtures.h"

#include <cmath>
#include <cstring>

using Tesk::Image;

namespace {

// Fits only images with four bytes per pixel and data set: an HDR image has null data, and a
// compressed payload can be shorter than width × height × 4.
Bytes pixelsOf(const Image& image) {
  return Bytes(image.data, image.data + image.width * image.height * 4);
}

// Loads a file and returns what it printed to standard output.
std::string loadQuietly(const std::string& path, Image*& image) {
  // Standard error is not captured, so a decoding warning would still show in the test output. The
  // caller must delete the image.
  testing::internal::CaptureStdout();
  image = new Image(path.c_str(), true);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(Image, PngPixelsArePremultiplied) {
  struct Case {
    Bytes in, out;
  };
  // Each colour becomes colour × alpha / 255, rounded to nearest: 200 × 128 / 255 is 100.4, stored
  // as 100, and 1 × 64 / 255 is 0.25, stored as 0. Alpha itself is kept.
  const Case cases[] = {
      {{200, 100, 50, 128}, {100, 50, 25, 128}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}},   // opaque: unchanged
      {{200, 100, 50, 0}, {0, 0, 0, 0}},        // transparent: all zero
      {{255, 128, 1, 64}, {64, 32, 0, 64}},
      {{255, 255, 255, 1}, {1, 1, 1, 1}},
  };
  Bytes rgba;
  for (const Case& c : cases) rgba.insert(rgba.end(), c.in.begin(), c.in.end());
  int count = (int)(sizeof(cases) / sizeof(cases[0]));
  std::string path = writeFile(makeTempDir() + "/pixels.png", pngBytes(count, 1, rgba));
  Image* image;
  EXPECT_EQ(loadQuietly(path, image), "Image " + path + "\n");
  // Asserted before the loop below, which reads count pixels through a raw pointer.
  ASSERT_EQ(image->width, count);
  ASSERT_EQ(image->height, 1);
  EXPECT_EQ(image->format, Image::RGBA32);
  EXPECT_FALSE(image->compressed);
  EXPECT_EQ(image->compressedFormat, 0);
  EXPECT_EQ(image->payloadSize, count * 4);
  EXPECT_EQ(image->floatData, nullptr);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(Bytes(image->data + i * 4, image->data + i * 4 + 4), cases[i].out) << "pixel " << i;
  }
  delete image;
}

// All pixels are opaque, so premultiplication leaves the bytes alone and only their order is
// tested. at takes x first: at(0, 1) is the left pixel of the second row, 7, 8, 9, 255, read as
// 0xFF090807.
TEST(Image, RowsRunFromTheTopAndAtGivesRedInTheLowestByte) {
  Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 255,  // top row
                7, 8, 9, 255, 10, 11, 12, 255};
  std::string path = writeFile(makeTempDir() + "/rows.png", pngBytes(2, 2, rgba));
  Image* image;
  loadQuietly(path, image);
  EXPECT_EQ(pixelsOf(*image), rgba);
  EXPECT_EQ(image->at(0, 0), 0xFF030201u);
  EXPECT_EQ(image->at(1, 0), 0xFF060504u);
  EXPECT_EQ(image->at(0, 1), 0xFF090807u);
  EXPECT_EQ(image->at(1, 1), 0xFF0C0B0Au);
  delete image;
}

TEST(Image, DecoderIsChosenByTheEndOfTheName) {
  // The same translucent pixel in files named differently: only names that
  // end in ".png" are premultiplied, case-sensitively.
  Bytes pixel = {200, 100, 50, 128};
  Bytes premultiplied = {100, 50, 25, 128};
  struct Case {
    const char* name;
    Bytes file;
    Bytes expected;
  };
  // a.tga.png shows that the contents still decide how the bytes are decoded, while the name
  // decides about premultiplication: TGA data under a .png name comes out premultiplied.
  const Case cases[] = {
      {"a.png", pngBytes(1, 1, pixel), premultiplied},
      {"a.tga", tgaBytes(1, 1, pixel), pixel},
      {"a.PNG", pngBytes(1, 1, pixel), pixel},
      {"a.png.bin", pngBytes(1, 1, pixel), pixel},
      {"a.tga.png", tgaBytes(1, 1, pixel), premultiplied},
  };
  std::string dir = makeTempDir();
  for (const Case& c : cases) {
    Image* image;
    loadQuietly(writeFile(dir + "/" + c.name, c.file), image);
    EXPECT_EQ(image->format, Image::RGBA32) << c.name;
    EXPECT_EQ(pixelsOf(*image), c.expected) << c.name;
    delete image;
  }
}

// Three floats per pixel go in and four come out, with alpha set to 1, hence 16 bytes per pixel.
// The pixels land in floatData and data stays null.
TEST(Image, HdrGivesFloatPixels) {
  // Values whose shared-exponent encoding is exact.
  std::vector<float> rgb = {1.0f, 0.5f, 0.25f, 2.0f, 4.0f, 8.0f};
  std::string dir = makeTempDir();
  // The second name contains .png but ends in .hdr, and the ending wins.
  for (const char* name : {"/sky.hdr", "/sky.png.hdr"}) {
    Image* image;
    loadQuietly(writeFile(dir + name, hdrBytes(2, 1, rgb)), image);
    EXPECT_EQ(image->format, Image::RGBA128) << name;
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 1);
    EXPECT_EQ(image->payloadSize, 2 * 16);
    EXPECT_EQ(image->data, nullptr);
    EXPECT_FALSE(image->compressed);
    ASSERT_NE(image->floatData, nullptr);
    std::vector<float> pixels(image->floatData, image->floatData + 8);
    EXPECT_EQ(pixels, (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f, 2.0f, 4.0f, 8.0f, 1.0f})) << name;
    EXPECT_EQ(image->at(0, 0), 0u);  // no 8-bit data
    delete image;
  }
}

TEST(Image, TeskContainerWithSnappyPayload) {
  Bytes raw = {1, 2, 3, 4, 250, 251, 252, 253};
  std::string path = writeFile(makeTempDir() + "/two.tesk", teskBytes(2, 1, "SNAP", snappyCompress(raw)));
  Image* image;
  EXPECT_EQ(loadQuietly(path, image), "Image " + path + "\n");
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(image->format, Image::RGBA32);
  EXPECT_FALSE(image->compressed);
  EXPECT_EQ(image->compressedFormat, 0);
  // The unpacked size, 2 × 1 × 4 bytes, not the length of the snappy stream.
  EXPECT_EQ(image->payloadSize, 8);
  EXPECT_EQ(pixelsOf(*image), raw);  // not premultiplied
  delete image;
}

TEST(Image, PvrSizeComesFromTheDimensionRecords) {
  struct Case {
    PvrRecord a, b;
    int width, height;
  };
  // Selector 0 sets the width and 1 the height, in either order; a later record replaces an
  // earlier one, and other selectors are ignored. A size that no record names stays 0.
  const Case cases[] = {
      {{1, 64}, {0, 128}, 128, 64},
      {{0, 128}, {1, 64}, 128, 64},
      {{0, 32}, {0, 16}, 16, 0},   // B wins; nothing names the height
      {{1, 8}, {1, 4}, 0, 4},
      {{7, 8}, {9, 4}, 0, 0},
  };
  // The payload (4 × 4 pixels at four bits each) follows metadata of 40
  // bytes: the two records and 8 more bytes.
  Bytes rest = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // Values from 100 to 107 differ from the 0xEE filler and the 0xFF trailer, so a payload read
  // from the wrong offset shows up. It starts at 52 + 40 = 92, after the header and the metadata.
  Bytes payload = sequence(8, 100);
  rest.insert(rest.end(), payload.begin(), payload.end());
  rest.push_back(0xFF);  // trailing byte, not part of the payload
  std::string dir = makeTempDir();
  for (const Case& c : cases) {
    Image* image;
    loadQuietly(writeFile(dir + "/tex.pvr", pvrBytes(4, 4, 40, c.a, c.b, rest)), image);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_TRUE(image->compressed);
    EXPECT_EQ(image->compressedFormat, 0);
    EXPECT_EQ(image->format, Image::RGBA32);
    // The payload size follows the 4 × 4 in the header, not the size in the records, so it is 8 in
    // all these cases, even where width or height is 0.
    ASSERT_EQ(image->payloadSize, 8);
    EXPECT_EQ(Bytes(image->data, image->data + 8), payload);
    delete image;
  }
}

TEST(Image, AstcBlockSizeBecomesTheFormatCode) {
  // 16 × 12 pixels in 8 × 6 blocks: four blocks of 16 bytes.
  Bytes payload = sequence(64, 3);
  std::string path = writeFile(makeTempDir() + "/tex.astc", astcBytes(8, 6, 16, 12, payload));
  Image* image;
  loadQuietly(path, image);
  // Block width × 256 + block height: 8 × 256 + 6 = 2054.
  EXPECT_EQ(image->compressedFormat, 2054);
  EXPECT_TRUE(image->compressed);
  EXPECT_EQ(image->format, Image::RGBA32);
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(image->height, 12);
  ASSERT_EQ(image->payloadSize, 64);
  EXPECT_EQ(Bytes(image->data, image->data + 64), payload);
  delete image;
}

// The three size bytes differ, so a wrong byte order would give another width. 0x010203 is 66051,
// and 66051 / 255 is just over 259, so the last, partly filled block must be counted too.
TEST(Image, AstcSizesAreTwentyFourBits) {
  // 0x010203 × 1 pixels in 255 × 1 blocks: 260 blocks.
  Bytes payload(260 * 16, 0xAB);
  std::string path = writeFile(makeTempDir() + "/wide.astc", astcBytes(255, 1, 0x010203, 1, payload));
  Image* image;
  loadQuietly(path, image);
  EXPECT_EQ(image->width, 0x010203);
  EXPECT_EQ(image->height, 1);
  EXPECT_EQ(image->compressedFormat, 255 * 256 + 1);
  EXPECT_EQ(image->payloadSize, 260 * 16);
  delete image;
}

TEST(Image, DecodesFromMemoryWithoutPrinting) {
  Bytes file = pngBytes(1, 1, {200, 100, 50, 128});
  testing::internal::CaptureStdout();
  Image image(file.data(), (int)file.size(), "memory.png", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The name passed with the bytes steers premultiplication just as a file name does.
  EXPECT_EQ(pixelsOf(image), (Bytes{100, 50, 25, 128}));
}

TEST(Image, SizeConstructorAllocatesThePixels) {
  struct Case {
    Image::Format format;
    int bytesPerPixel;
  };
  // RGB24 takes four bytes per pixel here and FloatRGBA sixteen, although sizeOf gives -1 for
  // both. The float formats also get their memory through data, unlike a loaded HDR file, which
  // uses floatData.
  const Case cases[] = {{Image::RGBA32, 4}, {Image::Grey8, 1}, {Image::RGB24, 4},
                        {Image::RGBA128, 16}, {Image::FloatRGBA, 16}};
  for (const Case& c : cases) {
    Image image(300, 200, c.format, true);
    EXPECT_EQ(image.width, 300);
    EXPECT_EQ(image.height, 200);
    EXPECT_EQ(image.format, c.format);
    EXPECT_FALSE(image.compressed);
    ASSERT_NE(image.data, nullptr);
    // The whole array is writable (ASan builds catch a short one).
    memset(image.data, 0x5A, (size_t)300 * 200 * c.bytesPerPixel);
  }
}

// -1 marks a format without an entry, including values outside the enum such as 9, so a caller
// must check the result before multiplying by it.
TEST(Image, SizeTable) {
  EXPECT_EQ(Image::sizeOf(Image::RGBA32), 4);
  EXPECT_EQ(Image::sizeOf(Image::Grey8), 1);
  EXPECT_EQ(Image::sizeOf(Image::RGB24), -1);
  EXPECT_EQ(Image::sizeOf(Image::RGBA128), 16);
  EXPECT_EQ(Image::sizeOf(Image::FloatRGBA), -1);
  EXPECT_EQ(Image::sizeOf((Image::Format)9), -1);
}

// at gathers up to four bytes from the pixel onwards and takes those past the end as 0. From pixel
// 0 it finds 7, 8 and 9, giving 0x090807; from pixel 2 only the 9 is left.
TEST(Image, AtOfGrey8StaysInsideThePixels) {
  Image image(3, 1, Image::Grey8, true);
  image.data[0] = 7;
  image.data[1] = 8;
  image.data[2] = 9;
  EXPECT_EQ(image.at(0, 0), 0x090807u);
  EXPECT_EQ(image.at(2, 0), 9u);
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run. Unlike
// a damaged file, a missing one gives no empty image to go on with.
TEST(ImageDeathTest, MissingFileEndsTheProgram) {
  EXPECT_EXIT({ Image image("Data/Textures/none.png", true); }, testing::ExitedWithCode(1),
              "Could not open file Data/Textures/none.png.");
}

TEST(Image, PremultiplicationOfEveryColourAndAlpha) {
  // All 65536 pairs against floor(255 × ((C / 255) × (A / 255)) + 0.5) in
  // single precision.
  Bytes rgba;
  for (int alpha = 0; alpha < 256; ++alpha) {
    for (int colour = 0; colour < 256; ++colour) {
      // Green runs opposite to red, so each pixel checks two colour values against its alpha.
      // Pixels are stored in loop order, which the index alpha × 256 + colour below relies on.
      rgba.insert(rgba.end(), {(unsigned char)colour, (unsigned char)(255 - colour), 0, (unsigned char)alpha});
    }
  }
  // Works in place, and the count is in pixels, not bytes.
  Tesk::ImageDecoders::premultiplyAlpha(rgba.data(), 256 * 256);
  // Mismatches are counted and checked once, so a wrong rounding rule gives one failure instead of
  // thousands.
  int wrong = 0;
  for (int alpha = 0; alpha < 256; ++alpha) {
    float a = alpha / 255.0f;
    for (int colour = 0; colour < 256; ++colour) {
      const unsigned char* p = &rgba[(alpha * 256 + colour) * 4];
      // Keep this order of operations: in single precision another order can round differently and
      // move a result near a half by one.
      int red = (int)floorf(255.0f * ((colour / 255.0f) * a) + 0.5f);
      int green = (int)floorf(255.0f * (((255 - colour) / 255.0f) * a) + 0.5f);
      if (p[0] != red || p[1] != green || p[2] != 0 || p[3] != alpha) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Image, StraightAlphaKeepsPngColoursAsStored) {
  // Translucent and transparent pixels keep their colour bytes; other file
  // kinds decode the same with either choice.
  Bytes pixels = {200, 100, 50, 128, 9, 50, 200, 0, 10, 20, 30, 255};
  // Alpha 0 wipes out the colour 9, 50, 200, which only the straight choice can bring back.
  Bytes premultiplied = {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255};
  struct Case {
    const char* name;
    Bytes file;
    Image::Alpha alpha;
    Bytes expected;
  };
  const Case cases[] = {
      {"map.png", pngBytes(3, 1, pixels), Image::StraightAlpha, pixels},
      {"map.png", pngBytes(3, 1, pixels), Image::PremultipliedAlpha, premultiplied},
      {"map.tga", tgaBytes(3, 1, pixels), Image::StraightAlpha, pixels},
      {"map.tga", tgaBytes(3, 1, pixels), Image::PremultipliedAlpha, pixels},
  };
  std::string dir = makeTempDir();
  for (const Case& c : cases) {
    // Names repeat in the table, so the trace adds the alpha choice to tell failing cases apart.
    SCOPED_TRACE(testing::Message() << c.name << " alpha " << c.alpha);
    const std::string path = writeFile(dir + "/" + c.name, c.file);
    testing::internal::CaptureStdout();
    Image fromFile(path.c_str(), true, c.alpha);
    // The file is named as it is: nothing is added to the name.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Image " + path + "\n");
    EXPECT_EQ(pixelsOf(fromFile), c.expected);
    Image fromMemory(c.file.data(), (int)c.file.size(), c.name, true, c.alpha);
    EXPECT_EQ(pixelsOf(fromMemory), c.expected);
  }
}
