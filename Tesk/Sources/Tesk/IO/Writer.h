#pragma once

#include <cstdint>

namespace Tesk {

// A sequential byte sink, and the byte writers that store numbers into byte
// arrays in a given byte order (value first, then the destination).
class Writer {
public:
  virtual ~Writer() {}
  virtual void write(const void* data, int size) = 0;

  static void writeF32LE(float value, void* data);
  static void writeF32BE(float value, void* data);
  static void writeU32LE(uint32_t value, void* data);
  static void writeU32BE(uint32_t value, void* data);
  static void writeS32LE(int32_t value, void* data);
  static void writeS32BE(int32_t value, void* data);
  static void writeU16LE(uint16_t value, void* data);
  static void writeU16BE(uint16_t value, void* data);
  static void writeS16LE(int16_t value, void* data);
  static void writeS16BE(int16_t value, void* data);

protected:
  Writer() {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
};

}  // namespace Tesk
