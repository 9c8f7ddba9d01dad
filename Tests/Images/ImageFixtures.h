#pragma once

#include "Support/TempDirs.h"

// Small image files written by the tests themselves into a fresh directory.

#include <stb/stb_image_write.h>
#include <snappy.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;


inline std::string writeFile(const std::string& path, const Bytes& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

inline void collect(void* context, void* data, int size) {
  Bytes* out = static_cast<Bytes*>(context);
  out->insert(out->end(), (unsigned char*)data, (unsigned char*)data + size);
}

// Encoded files of width × height pixels given as RGBA bytes (RGB for HDR).
inline Bytes pngBytes(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_png_to_func(collect, &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

inline Bytes tgaBytes(int width, int height, const Bytes& rgba) {
  Bytes out;
  stbi_write_tga_to_func(collect, &out, width, height, 4, rgba.data());
  return out;
}

inline Bytes hdrBytes(int width, int height, const std::vector<float>& rgb) {
  Bytes out;
  stbi_write_hdr_to_func(collect, &out, width, height, 3, rgb.data());
  return out;
}

inline void putU32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(value >> (8 * i)));
}

inline void putU24(Bytes& out, uint32_t value) {
  for (int i = 0; i < 3; ++i) out.push_back((unsigned char)(value >> (8 * i)));
}

// The engine's container: width, height, tag, then the payload as given.
inline Bytes teskBytes(int32_t width, int32_t height, const char* tag, const Bytes& payload) {
  Bytes out;
  putU32(out, (uint32_t)width);
  putU32(out, (uint32_t)height);
  out.insert(out.end(), tag, tag + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes snappyCompress(const Bytes& raw) {
  std::string compressed;
  snappy::Compress((const char*)raw.data(), raw.size(), &compressed);
  return Bytes(compressed.begin(), compressed.end());
}

struct PvrRecord {
  uint32_t selector;
  uint32_t value;
};

// A PVR version 3 header with the given height, width and metadata size,
// the two dimension records, then the rest as given.
inline Bytes pvrBytes(uint32_t headerHeight, uint32_t headerWidth, uint32_t metadataSize, PvrRecord a,
                      PvrRecord b, const Bytes& rest) {
  Bytes out;
  putU32(out, 0x03525650);  // version
  putU32(out, 0);           // flags
  putU32(out, 2);           // pixel format, 8 bytes
  putU32(out, 0);
  putU32(out, 0);           // colour space
  putU32(out, 0);           // channel type
  putU32(out, headerHeight);
  putU32(out, headerWidth);
  putU32(out, 1);           // depth
  putU32(out, 1);           // surfaces
  putU32(out, 1);           // faces
  putU32(out, 1);           // mip-maps
  putU32(out, metadataSize);
  for (PvrRecord r : {a, b}) {
    putU32(out, r.selector);
    putU32(out, 0xDEADBEEF);
    putU32(out, 0xDEADBEEF);
    putU32(out, r.value);
  }
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

inline Bytes astcBytes(int blockWidth, int blockHeight, uint32_t width, uint32_t height, const Bytes& payload) {
  Bytes out;
  putU32(out, 0x5CA1AB13);
  out.push_back((unsigned char)blockWidth);
  out.push_back((unsigned char)blockHeight);
  out.push_back(1);
  putU24(out, width);
  putU24(out, height);
  putU24(out, 1);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes sequence(size_t count, unsigned char start = 0) {
  Bytes out(count);
  for (size_t i = 0; i < count; ++i) out[i] = (unsigned char)(start + i);
  return out;
}
