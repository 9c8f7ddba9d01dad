// The PNG files of Tests/Corpus/Png decoded by the engine (its pixels as
// stored, StraightAlpha) and by ImageMagick (libpng), the reference, into
// 8-bit RGBA: each file gives ImageMagick's pixels exactly, is refused by the
// engine with one warning that names the file and says why, or differs for
// the reason the table gives. Tests/Corpus/README.md says what each file
// holds.
#include <Tesk/Graphics/Image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Support/Corpus.h"
#include "Support/Processes.h"

using Tesk::Image;

namespace {

enum class Outcome { Equal, Refused, Differs };

struct Case {
  const char* file;
  Outcome outcome;
  bool imageMagickReads;  // whether ImageMagick decodes it without an error
  const char* detail;     // the engine's reason (Refused), or why it differs
  int largestDifference;  // Differs: in any channel of any pixel
  const char* sameAs;     // Differs: the file whose reference pixels it is compared with, when not itself
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

const Case CASES[] = {
    {"rgba8.png", Outcome::Equal, true, "", 0, nullptr},
    {"rgb8-filters.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey8.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey-alpha8.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey1.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey2.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey4.png", Outcome::Equal, true, "", 0, nullptr},
    {"palette1.png", Outcome::Equal, true, "", 0, nullptr},
    {"palette2.png", Outcome::Equal, true, "", 0, nullptr},
    {"palette4.png", Outcome::Equal, true, "", 0, nullptr},
    {"palette8.png", Outcome::Equal, true, "", 0, nullptr},
    {"rgb16.png", Outcome::Equal, true, "", 0, nullptr},
    {"rgba16.png", Outcome::Differs, true,
     "16-bit samples become 8 bits by their high byte in stb_image, rounded to the nearest in ImageMagick", 1, nullptr},
    {"grey16.png", Outcome::Differs, true,
     "16-bit samples become 8 bits by their high byte in stb_image, rounded to the nearest in ImageMagick", 1, nullptr},
    {"interlaced-rgb8.png", Outcome::Equal, true, "", 0, nullptr},
    {"interlaced-palette2.png", Outcome::Equal, true, "", 0, nullptr},
    {"interlaced-one-pixel.png", Outcome::Equal, true, "", 0, nullptr},
    {"palette-trns.png", Outcome::Equal, true, "", 0, nullptr},
    {"grey-trns.png", Outcome::Equal, true, "", 0, nullptr},
    {"rgb-trns.png", Outcome::Equal, true, "", 0, nullptr},
    {"split-idat.png", Outcome::Equal, true, "", 0, nullptr},
    {"empty-idat.png", Outcome::Equal, true, "", 0, nullptr},
    {"stored-deflate.png", Outcome::Equal, true, "", 0, nullptr},
    {"ancillary.png", Outcome::Equal, true, "", 0, nullptr},
    {"wide.png", Outcome::Equal, true, "", 0, nullptr},
    {"tall.png", Outcome::Equal, true, "", 0, nullptr},
    {"bad-crc.png", Outcome::Differs, false,
     "stb_image does not check the chunks' CRCs and decodes the file (as rgba8.png, whose header's CRC it has "
     "broken); libpng refuses a critical chunk whose CRC is wrong",
     0, "rgba8.png"},
    {"palette-index-out-of-range.png", Outcome::Differs, false,
     "an index past the palette shows opaque black in the engine; ImageMagick says the index is invalid and shows "
     "the palette's first entry",
     255, nullptr},
    {"unknown-critical-zero.png", Outcome::Refused, false,
     "a PNG chunk of unknown type \"\\x00CCP\" at byte 33, which a decoder may not skip", 0, nullptr},
    {"unknown-critical.png", Outcome::Refused, false,
     "a PNG chunk of unknown type \"BLOB\" at byte 33, which a decoder may not skip", 0, nullptr},
    {"truncated.png", Outcome::Refused, false, "a PNG chunk runs past the end of the file", 0, nullptr},
    {"bad-signature.png", Outcome::Refused, false, "unknown image type", 0, nullptr},
    {"bit-depth-3.png", Outcome::Refused, false, "1/2/4/8/16-bit only", 0, nullptr},
    {"zero-width.png", Outcome::Refused, false, "0-pixel image", 0, nullptr},
    {"no-idat.png", Outcome::Refused, false, "no IDAT", 0, nullptr},
};

std::string corpusPath(const std::string& file) { return TestSupport::corpusFolder("Png") + "/" + file; }

struct Picture {
  int width = 0, height = 0;
  std::string rgba;
};

// ImageMagick's 8-bit RGBA pixels of the file, after a line with its size;
// false when it reports an error (it may still give pixels).
bool imageMagickPixels(const std::string& path, Picture& picture) {
  TestSupport::ProcessResult r =
      TestSupport::runProcess({"/usr/bin/convert", path, "-depth", "8", "-print", "%w %h\\n", "RGBA:-"}, "", {}, 30);
  const size_t line = r.out.find('\n');
  if (line != std::string::npos && std::sscanf(r.out.c_str(), "%d %d", &picture.width, &picture.height) == 2)
    picture.rgba = r.out.substr(line + 1);
  return r.exitStatus == 0;
}

class PngCorpus : public ::testing::TestWithParam<Case> {};

TEST_P(PngCorpus, AgainstImageMagick) {
  const Case& c = GetParam();
  const std::string path = corpusPath(c.file);
  const std::string bytes = TestSupport::corpusBytes(path);
  ASSERT_FALSE(bytes.empty()) << path;
  Picture reference;
  EXPECT_EQ(imageMagickPixels(path, reference), c.imageMagickReads);
  if (c.outcome == Outcome::Differs && c.sameAs != nullptr) {
    reference = Picture();
    EXPECT_TRUE(imageMagickPixels(corpusPath(c.sameAs), reference));
  }

  testing::internal::CaptureStderr();
  Image image(bytes.data(), int(bytes.size()), c.file, true, Image::StraightAlpha);
  const std::string said = testing::internal::GetCapturedStderr();
  if (c.outcome == Outcome::Refused) {
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(said, std::string("Could not decode image ") + c.file + ": " + c.detail + ".\n");
    return;
  }
  EXPECT_EQ(said, "");
  ASSERT_NE(image.data, nullptr);
  ASSERT_EQ(image.width, reference.width);
  ASSERT_EQ(image.height, reference.height);
  ASSERT_EQ(reference.rgba.size(), size_t(image.width) * image.height * 4);
  int largest = 0;
  for (size_t i = 0; i < reference.rgba.size(); ++i)
    largest = std::max(largest, std::abs(int(image.data[i]) - int((unsigned char)reference.rgba[i])));
  EXPECT_EQ(largest, c.outcome == Outcome::Equal ? 0 : c.largestDifference) << c.detail;
}

INSTANTIATE_TEST_SUITE_P(Corpus, PngCorpus, ::testing::ValuesIn(CASES), TestSupport::CorpusCaseName());

TEST(PngCorpus, EveryFileIsCompared) { TestSupport::expectEveryFileListed("Png", CASES); }

// Every decode of a palette image whose indices run past its palette gives
// the same pixels: none comes from memory the decoder did not fill.
TEST(PngCorpus, IndicesPastThePaletteAreBlackEveryTime) {
  const std::string bytes = TestSupport::corpusBytes(corpusPath("palette-index-out-of-range.png"));
  Image first(bytes.data(), int(bytes.size()), "first.png", true, Image::StraightAlpha);
  ASSERT_NE(first.data, nullptr);
  // Another decoder's work on the stack between the two.
  const std::string other = TestSupport::corpusBytes(corpusPath("palette8.png"));
  Image between(other.data(), int(other.size()), "between.png", true, Image::StraightAlpha);
  Image second(bytes.data(), int(bytes.size()), "second.png", true, Image::StraightAlpha);
  ASSERT_NE(second.data, nullptr);
  EXPECT_EQ(std::memcmp(first.data, second.data, size_t(first.width) * first.height * 4), 0);
  // Pixel (4, 0) has index 4, past the 4 entries of the palette.
  EXPECT_EQ(first.at(4, 0), 0xFF000000u);
}

}  // namespace
