/*
 * Turns bytes into integers and floats of either byte order. The static forms assemble a value
 * from single bytes, so the result depends neither on the host's byte order nor on the alignment
 * of the data. Signed forms cast the unsigned result. The member forms, generated by one macro,
 * fetch their bytes through the virtual read and hand them to the static form of the same name.
 */
#include "Reader.h"

#include <cstring>

namespace Tesk {

namespace {
const uint8_t* bytes(const void* data) { return static_cast<const uint8_t*>(data); }

uint64_t swap64(uint64_t value) { return __builtin_bswap64(value); }
uint32_t swap32(uint32_t value) { return __builtin_bswap32(value); }
}  // namespace

// Conversions of bytes in memory.

uint64_t Reader::readU64LE(const void* data) {
  const uint8_t* b = bytes(data);
  uint64_t value = 0;
  // Starting at b[7] leaves b[0] in the lowest place: the bytes 02 01 and six zeros give 0x0102.
  for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
  return value;
}

uint64_t Reader::readU64BE(const void* data) { return swap64(readU64LE(data)); }
int64_t Reader::readS64LE(const void* data) { return (int64_t)readU64LE(data); }
int64_t Reader::readS64BE(const void* data) { return (int64_t)readU64BE(data); }

uint32_t Reader::readU32LE(const void* data) {
  const uint8_t* b = bytes(data);
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 does not
  // fit a signed int.
  return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

uint32_t Reader::readU32BE(const void* data) { return swap32(readU32LE(data)); }
int32_t Reader::readS32LE(const void* data) { return (int32_t)readU32LE(data); }
int32_t Reader::readS32BE(const void* data) { return (int32_t)readU32BE(data); }

float Reader::readF32LE(const void* data) {
  uint32_t word = readU32LE(data);
  float value;
  // Copies the bit pattern, so the word 0x3F800000 becomes 1.0; a cast would convert the integer's
  // value instead.
  memcpy(&value, &word, sizeof(value));
  return value;
}

float Reader::readF32BE(const void* data) {
  uint32_t word = readU32BE(data);
  float value;
  memcpy(&value, &word, sizeof(value));
  return value;
}

uint16_t Reader::readU16LE(const void* data) {
  const uint8_t* b = bytes(data);
  return (uint16_t)(b[0] | (b[1] << 8));
}

uint16_t Reader::readU16BE(const void* data) {
  const uint8_t* b = bytes(data);
  return (uint16_t)(b[0] * 256 + b[1]);
}

int16_t Reader::readS16LE(const void* data) { return (int16_t)readU16LE(data); }
int16_t Reader::readS16BE(const void* data) { return (int16_t)readU16BE(data); }
uint8_t Reader::readU8(const void* data) { return bytes(data)[0]; }
int8_t Reader::readS8(const void* data) { return (int8_t)bytes(data)[0]; }

// Typed reads from the source. The local buffer starts zeroed, so the bytes
// missing after the end of the source read as zero.

#define TESK_READ_FROM_SOURCE(type, name, count) \
  type Reader::name() {                          \
    uint8_t buffer[8] = {};                      \
    read(buffer, count);                         \
    return name(buffer);                         \
  }

// Inside the macro the argument selects the static overload, so a member does not call itself. If
// the source ends after the bytes 34 12, readU32LE gives 0x1234 and readU32BE gives 0x34120000.
TESK_READ_FROM_SOURCE(float, readF32LE, 4)
TESK_READ_FROM_SOURCE(float, readF32BE, 4)
TESK_READ_FROM_SOURCE(uint64_t, readU64LE, 8)
TESK_READ_FROM_SOURCE(uint64_t, readU64BE, 8)
TESK_READ_FROM_SOURCE(int64_t, readS64LE, 8)
TESK_READ_FROM_SOURCE(int64_t, readS64BE, 8)
TESK_READ_FROM_SOURCE(uint32_t, readU32LE, 4)
TESK_READ_FROM_SOURCE(uint32_t, readU32BE, 4)
TESK_READ_FROM_SOURCE(int32_t, readS32LE, 4)
TESK_READ_FROM_SOURCE(int32_t, readS32BE, 4)
TESK_READ_FROM_SOURCE(uint16_t, readU16LE, 2)
TESK_READ_FROM_SOURCE(uint16_t, readU16BE, 2)
TESK_READ_FROM_SOURCE(int16_t, readS16LE, 2)
TESK_READ_FROM_SOURCE(int16_t, readS16BE, 2)
TESK_READ_FROM_SOURCE(uint8_t, readU8, 1)
TESK_READ_FROM_SOURCE(int8_t, readS8, 1)

#undef TESK_READ_FROM_SOURCE

}  // namespace Tesk
