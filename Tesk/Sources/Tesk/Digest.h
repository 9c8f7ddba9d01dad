#pragma once

#include <cstdint>

#include <Tesk/Math.h>

namespace Tesk {

// FNV-1a over 64 bits: a digest of the bytes added, one after the other, in
// the order they are added. What a demo checks a game's state against, so
// its value for the same bytes never changes.
struct Digest {
  uint64_t value = 1469598103934665603ULL;
  void add(const void* data, int bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (int i = 0; i < bytes; ++i) {
      value ^= p[i];
      value *= 1099511628211ULL;
    }
  }
  void add(int v) { add(&v, sizeof v); }
  void add(int64_t v) { add(&v, sizeof v); }
  void add(uint64_t v) { add(&v, sizeof v); }
  void add(uint32_t v) { add(&v, sizeof v); }
  void add(float v) { add(&v, sizeof v); }
  void add(bool v) { add((int)v); }
  void add(vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

}  // namespace Tesk
