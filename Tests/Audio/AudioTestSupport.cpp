/*
 * Builds WAV data in memory, turns it into sounds or Ogg files, and measures what playback
 * produced. Chunks are made first, pairing a body with a declared length, and wavFile joins them
 * behind a RIFF header; soundOf and encodeOgg both reach it through simpleWav. On the measuring
 * side, runHelper starts this executable again, and outputValue and toneFrequency turn printed
 * text and recorded samples into numbers.
 */
#include "AudioTestSupport.h"

#include <Support/TestSupport.h>
#include <Tesk/Audio/Sound.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace AudioTest {

void appendU16(Bytes& bytes, uint16_t value) {
  bytes.push_back(value & 0xff);
  bytes.push_back(value >> 8);
}

void appendU32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back((value >> (8 * i)) & 0xff);
}

// Copies exactly four bytes without a terminator, so the tag needs at least four characters; "fmt
// " counts on its trailing space.
void appendTag(Bytes& bytes, const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }

Chunk fmtChunk(int channels, int rate, int bits, uint16_t format) {
  Bytes body;
  appendU16(body, format);
  appendU16(body, (uint16_t)channels);
  appendU32(body, (uint32_t)rate);
  // Bits are rounded up to whole bytes: 12-bit stereo at 44100 takes 2 bytes a sample, so 176400
  // bytes a second and 4 a frame.
  appendU32(body, (uint32_t)(rate * channels * ((bits + 7) / 8)));
  appendU16(body, (uint16_t)(channels * ((bits + 7) / 8)));
  appendU16(body, (uint16_t)bits);
  return {"fmt ", (uint32_t)body.size(), body};
}

Chunk extensibleFmtChunk(int channels, int rate, uint16_t subFormat) {
  Chunk c = fmtChunk(channels, rate, 16, 0xFFFE);
  appendU16(c.body, 22);                         // the extension's size
  appendU16(c.body, 16);                         // valid bits
  appendU32(c.body, channels == 1 ? 0x4 : 0x3);  // the speakers
  // The sub-format GUID: its format code, then the part every one of the
  // standard sub-formats shares.
  appendU16(c.body, subFormat);
  const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  c.body.insert(c.body.end(), rest, rest + 14);
  // The length taken by fmtChunk was 16; the extension brings the body to 40 bytes, so it is
  // measured again.
  c.declaredLength = (uint32_t)c.body.size();
  return c;
}

Chunk dataChunk(const std::vector<int16_t>& samples) {
  Bytes body;
  for (int16_t s : samples) appendU16(body, (uint16_t)s);
  return {"data", (uint32_t)body.size(), body};
}

Chunk chunk(const std::string& id, const Bytes& body) { return {id, (uint32_t)body.size(), body}; }

Bytes wavFile(const std::vector<Chunk>& chunks, int64_t riffSize) {
  Bytes bytes;
  appendTag(bytes, "RIFF");
  appendU32(bytes, 0);
  appendTag(bytes, "WAVE");
  for (const Chunk& c : chunks) {
    appendTag(bytes, c.id.c_str());
    appendU32(bytes, c.declaredLength);
    bytes.insert(bytes.end(), c.body.begin(), c.body.end());
  }
  // The size leaves out the tag and the size field themselves: two stereo frames from simpleWav
  // make 52 bytes, so 44 is written over the placeholder at bytes 4 to 7. A riffSize of 0 or more
  // goes in as given, even if it is wrong for the file.
  uint32_t size = riffSize < 0 ? (uint32_t)(bytes.size() - 8) : (uint32_t)riffSize;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = (size >> (8 * i)) & 0xff;
  return bytes;
}

Bytes simpleWav(const std::vector<int16_t>& samples, int channels, int rate) {
  return wavFile({fmtChunk(channels, rate), dataChunk(samples)});
}

// The left side sets the length, so right must have at least as many samples.
std::unique_ptr<Tesk::Sound> soundOf(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                                     float volume) {
  std::vector<int16_t> samples;
  for (size_t i = 0; i < left.size(); ++i) {
    samples.push_back(left[i]);
    samples.push_back(right[i]);
  }
  Bytes wav = simpleWav(samples);
  std::unique_ptr<Tesk::Sound> sound(new Tesk::Sound());
  sound->loadWav("sound.wav", wav.data(), (int)wav.size());
  sound->setVolume(volume);
  return sound;
}

std::vector<int16_t> sine(double frequency, int rate, int frames, int channels, double amplitude) {
  std::vector<int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    int16_t v = (int16_t)std::lround(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate));
    for (int c = 0; c < channels; ++c) samples.push_back(v);
  }
  return samples;
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name into this array, so it cannot be a string literal. On failure
  // path stays empty, which keeps the destructor from removing anything.
  char pattern[] = "/tmp/tesk-audio-XXXXXX";
  const char* dir = mkdtemp(pattern);
  path = dir ? dir : "";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes readFile(const std::string& path) {
  Bytes bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  return bytes;
}

std::string encodeOgg(const TempDir& dir, const std::string& name, const std::vector<int16_t>& samples, int channels,
                      int rate) {
  std::string wav = dir.file(name + ".source.wav");
  std::string ogg = dir.file(name + ".ogg");
  writeFile(wav, simpleWav(samples, channels, rate));
  TestSupport::ProcessResult r =
      TestSupport::runProcess({"/usr/bin/oggenc", "-Q", "-q", "6", "-o", ogg, wav}, dir.path, {}, 30);
  if (r.exitStatus != 0) {
    fprintf(stderr, "oggenc failed: %s\n", r.err.c_str());
    return "";
  }
  return ogg;
}

HelperResult runHelper(const std::string& helper, const std::vector<std::string>& environment,
                       double timeoutSeconds) {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  // readlink adds no terminator, hence the byte kept free above; a failed call leaves an empty
  // string.
  self[n > 0 ? n : 0] = 0;
  std::vector<std::string> env = environment;
  env.push_back("BRASTEL_AUDIO_HELPER=" + helper);
  TestSupport::ProcessResult r = TestSupport::runProcess({self}, "", env, timeoutSeconds);
  // A helper that ran out of time reports -1, whatever its exit status.
  return {r.timedOut ? -1 : r.exitStatus, r.out, r.err};
}

double outputValue(const std::string& out, const std::string& name, double fallback) {
  size_t at = out.find(name + "=");
  if (at == std::string::npos) return fallback;
  // Parsing starts just past the "=" and stops at the line's end. A value that is not a number
  // gives 0, not the fallback.
  return atof(out.c_str() + at + name.size() + 1);
}

double toneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate) {
  // Only the part where the tone sounds: from the first to the last sample
  // louder than a tenth of full scale.
  int frames = (int)samples.size() / channels;
  int first = -1, last = -1;
  for (int i = 0; i < frames; ++i) {
    if (std::abs(samples[i * channels + channel]) > 3276) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return 0;
  int firstCrossing = -1, lastCrossing = -1, crossings = 0;
  for (int i = first + 1; i <= last; ++i) {
    if (samples[(i - 1) * channels + channel] < 0 && samples[i * channels + channel] >= 0) {
      if (firstCrossing < 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // N crossings enclose N - 1 periods: 11 crossings spread over 1000 frames at 44100 give 10 *
  // 44100 / 1000 = 441 Hz. With fewer than two there is no period to measure, hence the 0 above.
  return (double)(crossings - 1) * rate / (lastCrossing - firstCrossing);
}

std::string fileCaptureConfig(const std::string& rawPath) {
  // The "!" replaces an existing default device instead of merging with it. The path goes between
  // quotes unescaped, so it must not contain a quote.
  return "pcm.!default {\n"
         "  type file\n"
         "  slave.pcm { type null }\n"
         "  file \"" +
         rawPath +
         "\"\n"
         "  format \"raw\"\n"
         "}\n";
}

}  // namespace AudioTest
