#pragma once

#include <cstdint>

namespace Tesk {

// A sequential, seekable byte source. The typed readers read exactly the
// number of bytes they need through read(); bytes that the source cannot
// deliver (the end of the file) count as zero. The static forms convert bytes
// already in memory and never move anything.
class Reader {
public:
  virtual ~Reader() {}
  // Copies up to size bytes from the current position into data, advances
  // the position and returns the number of bytes actually read.
  virtual int read(void* data, int size) = 0;
  // The whole content from the first byte, whatever the current position.
  // The array belongs to the reader and stays valid until the next readAll,
  // close or the reader's destruction. It is not terminated.
  virtual uint8_t* readAll() = 0;
  virtual int32_t size() = 0;
  virtual int pos() = 0;
  virtual void seek(int pos) = 0;

  float readF32LE();
  float readF32BE();
  uint64_t readU64LE();
  uint64_t readU64BE();
  int64_t readS64LE();
  int64_t readS64BE();
  uint32_t readU32LE();
  uint32_t readU32BE();
  int32_t readS32LE();
  int32_t readS32BE();
  uint16_t readU16LE();
  uint16_t readU16BE();
  int16_t readS16LE();
  int16_t readS16BE();
  uint8_t readU8();
  int8_t readS8();

  static float readF32LE(const void* data);
  static float readF32BE(const void* data);
  static uint64_t readU64LE(const void* data);
  static uint64_t readU64BE(const void* data);
  static int64_t readS64LE(const void* data);
  static int64_t readS64BE(const void* data);
  static uint32_t readU32LE(const void* data);
  static uint32_t readU32BE(const void* data);
  static int32_t readS32LE(const void* data);
  static int32_t readS32BE(const void* data);
  static uint16_t readU16LE(const void* data);
  static uint16_t readU16BE(const void* data);
  static int16_t readS16LE(const void* data);
  static int16_t readS16BE(const void* data);
  static uint8_t readU8(const void* data);
  static int8_t readS8(const void* data);

protected:
  Reader() {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

}  // namespace Tesk
