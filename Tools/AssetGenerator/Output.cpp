/*
 * Encodes images, sound and text and puts them on disk, next to a few numeric helpers. PNG and WAV
 * data are built whole in memory, then go through writeFile, as text does. Failures end the
 * program with status 1, so callers get no result to check. Writing creates no directories;
 * makeDirectories must have run before.
 */
#include "Generator.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <stb_image_write.h>

namespace AssetGen {

float clamp01(float x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

float smoothstep(float e0, float e1, float x) {
  // The edges must differ, since their distance is the divisor.
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping first keeps the cast within 0 to 255.
uint8_t toByte(float x) { return uint8_t(std::floor(clamp01(x) * 255.0f + 0.5f)); }

static void fail(const std::string& what, const std::string& path) {
  std::fprintf(stderr, "AssetGenerator: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  std::exit(1);
}

void makeDirectories(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    // Each prefix is made in turn, parents first: "a/b" makes "a", then "a/b". Starting at 1 keeps
    // a leading slash from yielding an empty name.
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) fail("cannot create", part);
    }
  }
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write", path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("cannot write", path);
  // Buffered bytes may reach the disk only here, so a full disk can first show up on closing.
  if (std::fclose(f) != 0) fail("cannot write", path);
}

void writeText(const std::string& path, const std::string& text) {
  writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

static void appendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

void writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(appendToVector, &png, width, height, 4, rgba.data(), width * 4)) {
    // Encoding is no system call, so errno, which fail prints, would say nothing useful.
    std::fprintf(stderr, "AssetGenerator: cannot encode %s\n", path.c_str());
    std::exit(1);
  }
  writeFile(path, png);
}

// Low byte first, as WAV requires, whatever the host's byte order.
static void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

static void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void writeWav(const std::string& path, const std::vector<int16_t>& interleaved) {
  const uint32_t dataBytes = uint32_t(interleaved.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
  put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, 1);           // PCM
  put16(out, 2);           // stereo
  put32(out, 44100);       // frames per second
  put32(out, 44100 * 4);   // bytes per second
  put16(out, 4);           // bytes per frame
  put16(out, 16);          // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataBytes);
  for (int16_t s : interleaved) put16(out, uint16_t(s));
  writeFile(path, out);
}

}  // namespace AssetGen
