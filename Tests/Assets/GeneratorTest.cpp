/*
 * Runs the asset generator and checks both that its output is repeatable and that the files built
 * beside the game have the content the game relies on. The generator tests start it as a process
 * and compare whole files; the others read the build's copies and take apart the PNG, WAV and font
 * bytes by their offsets. Size checks use ASSERT so that a missing or short file ends the test
 * before those offsets are read. The thresholds describe what a player would see or hear, not
 * exact pixels or samples.
 */
#include <gtest/gtest.h>

#include "GeneratedFiles.h"
#include "Support/TempDirs.h"
#include "Support/TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace GeneratedFiles;

namespace {

std::string built(const std::string& name) { return TestSupport::runDir() + "/" + name; }

}  // namespace

// Two runs into separate folders must agree with each other and with the build's copy, so neither
// the folder nor the moment of the run may leak into a file.
TEST(AssetGenerator, WritesTheSameBytesOnEveryRun) {
  std::string a = makeTempDir(), b = makeTempDir();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  for (const std::string& dir : {a, b}) {
    TestSupport::ProcessResult r = TestSupport::runProcess({generatorPath(), dir}, "", {}, 60);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }
  for (const std::string& name : names()) {
    std::vector<uint8_t> first = read(a + "/" + name), second = read(b + "/" + name);
    // Needed beside the comparisons: two files that are both missing read as empty and would
    // compare equal.
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == second) << name << " differs between two runs";
    EXPECT_TRUE(first == read(built(name))) << name << " differs from the build's copy";
  }
  TestSupport::runProcess({"/bin/rm", "-rf", a, b}, "");
}

TEST(AssetGenerator, RejectsAMissingOutputFolderArgument) {
  TestSupport::ProcessResult r = TestSupport::runProcess({generatorPath()}, "");
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
}

TEST(GeneratedTextures, ArePngFilesOfTheExpectedSizes) {
  struct Case {
    const char* name;
    uint32_t width, height;
  };
  const Case cases[] = {{"stone", 128, 128},       {"projectile", 64, 64}, {"particle", 64, 64},
                        {"tank_top", 256, 256},    {"tank_bottom", 256, 256}, {"flag", 256, 128},
                        {"sand", 128, 128},        {"white", 4, 4},        {"map", 256, 256},
                        {"mapnormals", 256, 256}};
  for (const Case& c : cases) {
    std::vector<uint8_t> png = read(built(std::string("Data/Textures/") + c.name + ".png"));
    // 33 bytes are the signature (8) and the whole IHDR chunk: length 4, type 4, data 13 and
    // checksum 4. The type therefore lies at 12 and the width at 16; PNG integers are big-endian.
    ASSERT_GE(png.size(), 33u) << c.name;
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8)) << c.name;
    EXPECT_EQ(0, std::memcmp(png.data() + 12, "IHDR", 4)) << c.name;
    EXPECT_EQ(be32(&png[16]), c.width) << c.name;
    EXPECT_EQ(be32(&png[20]), c.height) << c.name;
    EXPECT_EQ(png[24], 8) << c.name;  // bits per channel
    EXPECT_EQ(png[25], 6) << c.name;  // RGBA
  }
}

TEST(GeneratedTextures, ParticleIsOpaqueInTheMiddleAndClearAtTheRim) {
  Picture p = decodePng(built("Data/Textures/particle.png"));
  ASSERT_EQ(p.width, 64);
  auto alpha = [&](int x, int y) { return p.rgba[(y * p.width + x) * 4 + 3]; };
  EXPECT_GT(alpha(32, 32), 240);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(0, 32), 0);
  // Both points lie on the middle row, 16 and 24 pixels left of the centre, so alpha must fall off
  // towards the rim instead of ending in a hard edge.
  EXPECT_GT(alpha(16, 32), alpha(8, 32));
}

TEST(GeneratedTerrain, HeightMapSpansAVisibleRange) {
  Picture map = decodePng(built("Data/Textures/map.png"));
  ASSERT_EQ(map.width, 256);
  ASSERT_EQ(map.height, 256);
  int lo = 255, hi = 0;
  double sum = 0, sumSquares = 0;
  const int n = map.width * map.height;
  for (int i = 0; i < n; ++i) {
    // The green channel holds the height: 0 to 255 stands for 0 to 10 world units, so grey 51 is a
    // height of 2.
    int g = map.rgba[i * 4 + 1];
    lo = std::min(lo, g);
    hi = std::max(hi, g);
    double h = g / 255.0 * 10.0;
    sum += h;
    sumSquares += h * h;
    EXPECT_EQ(map.rgba[i * 4 + 3], 255) << "the height map must be opaque";
  }
  // The deviation is the root of the mean square less the squared mean. It catches a map that
  // touches both extremes in a few texels but is nearly flat elsewhere.
  double mean = sum / n, deviation = std::sqrt(sumSquares / n - mean * mean);
  EXPECT_LE(lo, 10);
  EXPECT_GE(hi, 245);
  EXPECT_GT(deviation, 1.0) << "heights in world units vary too little to be seen";
}

TEST(GeneratedTerrain, NormalMapHoldsTheUnitNormalsOfTheHeightMap) {
  Picture map = decodePng(built("Data/Textures/map.png"));
  Picture normals = decodePng(built("Data/Textures/mapnormals.png"));
  ASSERT_EQ(normals.width, map.width);
  ASSERT_EQ(normals.height, map.height);
  const int n = map.width;
  // The map's 256 texels span 300 world units, about 1.17 each.
  const double spacing = 300.0 / n;
  auto height = [&](int x, int y) { return map.rgba[(y * n + x) * 4 + 1] / 255.0 * 10.0; };
  double agreement = 0, steepest = 0;
  int count = 0;
  // The border texels are left out because the central differences below need a neighbour on both
  // sides.
  for (int y = 1; y < n - 1; ++y)
    for (int x = 1; x < n - 1; ++x) {
      const uint8_t* p = &normals.rgba[(y * n + x) * 4];
      // Decoded as the terrain does: x from alpha, y from blue, z from green.
      double nx = (p[3] / 255.0 - 0.5) * 2, ny = (p[2] / 255.0 - 0.5) * 2, nz = (p[1] / 255.0 - 0.5) * 2;
      double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // A byte step is 2 / 255, about 0.008, in a decoded component, so rounding alone keeps the
      // length well within 0.02 of 1.
      ASSERT_NEAR(len, 1.0, 0.02) << x << ", " << y;
      // The normal of a height field is (-dh/dx, 1, -dh/dz) before scaling, with each slope taken
      // across two texels. One grey level of difference is 0.039 high over 2.34 units, a slope of
      // about 0.017.
      double gx = -(height(x + 1, y) - height(x - 1, y)) / (2 * spacing);
      double gz = -(height(x, y + 1) - height(x, y - 1)) / (2 * spacing);
      double glen = std::sqrt(gx * gx + 1 + gz * gz);
      // This adds the cosine of the angle between the stored and the computed normal. The mean
      // must exceed 0.998, which is an angle of about 3.6 degrees.
      agreement += (nx * gx + ny + nz * gz) / (len * glen);
      // The angle from straight up is the slope in radians; the limits below, 0.15 and 1.0, are
      // about 9 and 57 degrees.
      steepest = std::max(steepest, std::acos(ny / len));
      ++count;
    }
  EXPECT_GT(agreement / count, 0.998) << "normals and heights describe different ground";
  EXPECT_GT(steepest, 0.15) << "no slope worth lighting";
  EXPECT_LT(steepest, 1.0) << "slopes too steep for tanks";
}

TEST(GeneratedSounds, AreSixteenBitStereoWavesOfSensibleLengths) {
  struct Case {
    const char* name;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {{"WarTheme", 60, 120}, {"Shot", 0.2, 2}, {"Explosion", 0.5, 4}};
  for (const Case& c : cases) {
    std::vector<uint8_t> wav = read(built(std::string("Data/Sounds/") + c.name + ".wav"));
    ASSERT_GE(wav.size(), 44u) << c.name;
    EXPECT_EQ(0, std::memcmp(&wav[0], "RIFF", 4)) << c.name;
    // The RIFF size leaves out its own 8 bytes of tag and length, and the data size further down
    // leaves out the whole 44-byte header.
    EXPECT_EQ(le32(&wav[4]), wav.size() - 8) << c.name;
    EXPECT_EQ(0, std::memcmp(&wav[8], "WAVEfmt ", 8)) << c.name;
    EXPECT_EQ(le16(&wav[20]), 1) << c.name;      // PCM
    EXPECT_EQ(le16(&wav[22]), 2) << c.name;      // stereo
    EXPECT_EQ(le32(&wav[24]), 44100u) << c.name;
    EXPECT_EQ(le16(&wav[34]), 16) << c.name;
    EXPECT_EQ(0, std::memcmp(&wav[36], "data", 4)) << c.name;
    uint32_t bytes = le32(&wav[40]);
    EXPECT_EQ(bytes, wav.size() - 44) << c.name;
    // A frame is 4 bytes, two channels of 2 bytes, so a minute takes 60 * 44100 * 4 = 10584000
    // bytes.
    double seconds = bytes / 4.0 / 44100.0;
    EXPECT_GE(seconds, c.minSeconds) << c.name;
    EXPECT_LE(seconds, c.maxSeconds) << c.name;
    int peak = 0;
    // Each sample is widened to int before abs, so -32768 becomes 32768 and counts as clipping
    // too.
    for (size_t i = 44; i + 1 < wav.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(le16(&wav[i])))));
    EXPECT_GT(peak, 16000) << c.name << " is too quiet";
    EXPECT_LT(peak, 32767) << c.name << " clips";
  }
}

// The game plays the march in a loop: its last sample leads into its first
// with no larger step than the music takes between neighbouring samples
// around the seam (no click), and the seam does not fall into a silence.
TEST(GeneratedSounds, MusicLoopsWithoutAClickOrASilence) {
  std::vector<uint8_t> wav = read(built("Data/Sounds/WarTheme.wav"));
  // More than a second of sound is required, which keeps frames - around below from wrapping under
  // zero.
  ASSERT_GT(wav.size(), 44u + 4 * 44100);
  // 2205 frames are 50 ms at 44100 Hz.
  const size_t frames = (wav.size() - 44) / 4, around = 2205;
  // The frame number wraps round, so frame `frames` is the first one again and the loop below can
  // run straight across the seam.
  auto sample = [&](size_t frame, int side) { return int(int16_t(le16(&wav[44 + 4 * (frame % frames) + 2 * side]))); };
  for (int side = 0; side < 2; ++side) {
    int largestStep = 0;
    double energyBefore = 0, energyAfter = 0;
    for (size_t i = frames - around; i < frames + around; ++i) {
      // The step into i == frames is the seam itself; counting it would let a click raise the very
      // limit it is measured against.
      if (i != frames) largestStep = std::max(largestStep, std::abs(sample(i, side) - sample(i - 1, side)));
      (i < frames ? energyBefore : energyAfter) += double(sample(i, side)) * sample(i, side);
    }
    int seamStep = std::abs(sample(0, side) - sample(frames - 1, side));
    EXPECT_LE(seamStep, largestStep) << "side " << side;
    // The root mean square must pass 0.005 of full scale, about 164 of 32768.
    EXPECT_GT(std::sqrt(energyBefore / around) / 32768, 0.005) << "side " << side << ": the march ends in silence";
    EXPECT_GT(std::sqrt(energyAfter / around) / 32768, 0.005) << "side " << side << ": the march starts in silence";
  }
}

TEST(GeneratedSounds, MusicHasABeat) {
  // Loudness in 50 ms windows rises and falls with the drums and the notes:
  // a steady tone or noise would keep it flat.
  std::vector<uint8_t> wav = read(built("Data/Sounds/WarTheme.wav"));
  ASSERT_GT(wav.size(), 44u);
  const size_t frames = (wav.size() - 44) / 4, window = 2205;
  std::vector<double> loudness;
  // A tail shorter than a window is dropped, as its sum divided by a full window would look too
  // quiet.
  for (size_t start = 0; start + window <= frames; start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) {
      // Only the left channel is read, at the start of each 4-byte frame.
      double l = int16_t(le16(&wav[44 + 4 * i]));
      sum += l * l;
    }
    loudness.push_back(std::sqrt(sum / window));
  }
  double mean = 0;
  for (double v : loudness) mean += v;
  mean /= loudness.size();
  double var = 0;
  for (double v : loudness) var += (v - mean) * (v - mean);
  // Dividing the deviation by the mean makes the measure independent of the overall volume.
  EXPECT_GT(std::sqrt(var / loudness.size()) / mean, 0.2);
  // No long silences inside the first minute.
  for (size_t i = 0; i < 60 * 20; ++i) EXPECT_GT(loudness[i], 30.0) << "silent at " << i * 0.05 << " s";
}

TEST(GeneratedFonts, FollowTheVexlinLayout) {
  // The sizes run upwards, so the advance of 'A' must grow from each font to the next.
  float previousAdvance = 0;
  for (int size : {14, 24, 34, 44}) {
    std::vector<uint8_t> f = read(built("Data/Fonts/arial" + std::to_string(size) + ".vexlin"));
    // The file is a 16-byte header, 224 glyph records of 20 bytes (4480), the width at 4496, the
    // height at 4500, and from 4504 one byte for each pixel of the atlas.
    ASSERT_GE(f.size(), 4504u) << size;
    int32_t baseline = int32_t(le32(&f[4]));
    EXPECT_GT(baseline, size / 2) << size;
    EXPECT_LE(baseline, size) << size;
    int32_t w = int32_t(le32(&f[4496])), h = int32_t(le32(&f[4500]));
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_LE(w, 4096);
    EXPECT_LE(h, 4096);
    EXPECT_EQ(f.size(), 4504u + size_t(w) * h) << size;
    for (int i = 0; i < 224; ++i) {
      // Records start at code 32, so 'A' (65) is record 33 at byte 16 + 33 * 20 = 676. The first
      // four 16-bit values are the glyph's box in the atlas.
      const uint8_t* g = &f[16 + i * 20];
      int16_t x0 = int16_t(le16(g)), y0 = int16_t(le16(g + 2)), x1 = int16_t(le16(g + 4)), y1 = int16_t(le16(g + 6));
      if (x0 < 0) continue;  // a code the face has no glyph for
      EXPECT_LE(x0, x1) << size << " code " << i + 32;
      EXPECT_LE(y0, y1) << size << " code " << i + 32;
      EXPECT_LE(x1, w) << size << " code " << i + 32;
      EXPECT_LE(y1, h) << size << " code " << i + 32;
      EXPECT_GE(y0, 0) << size << " code " << i + 32;
    }
    // 'A' has ink, a positive advance and sits on the baseline; space has no ink.
    const uint8_t* a = &f[16 + ('A' - 32) * 20];
    float advance, yoff;
    // The floats are copied out because a byte buffer may not be read through a float pointer.
    std::memcpy(&advance, a + 16, 4);
    std::memcpy(&yoff, a + 12, 4);
    EXPECT_GT(int16_t(le16(a + 4)) - int16_t(le16(a)), 0);
    EXPECT_GT(advance, size * 0.4f);
    EXPECT_LT(yoff, 0.0f) << "yoff is stored relative to the baseline";
    EXPECT_GT(yoff + baseline, -1.0f) << "the glyph's top lies below the line's top";
    EXPECT_GT(advance, previousAdvance);
    previousAdvance = advance;
    const uint8_t* space = &f[16];
    float spaceAdvance;
    std::memcpy(&spaceAdvance, space + 16, 4);
    EXPECT_GT(spaceAdvance, 0.0f);
    // A negative x0 marks a code without a glyph, so the space needs a real record even though it
    // draws nothing.
    EXPECT_GE(int16_t(le16(space)), 0) << "a space must advance the pen";
  }
}
