/*
 * Stores integers and floats into byte arrays one byte at a time, so the layout depends neither on
 * the host's byte order nor on the destination's alignment. Signed and float forms reuse the
 * unsigned writer of their width, and the caller provides the two or four bytes that it fills.
 */
#include "Writer.h"

#include <cstring>

namespace Tesk {

void Writer::writeU32LE(uint32_t value, void* data) {
  uint8_t* b = static_cast<uint8_t*>(data);
  b[0] = (uint8_t)value;
  b[1] = (uint8_t)(value >> 8);
  b[2] = (uint8_t)(value >> 16);
  b[3] = (uint8_t)(value >> 24);
}

void Writer::writeU32BE(uint32_t value, void* data) {
  uint8_t* b = static_cast<uint8_t*>(data);
  // Highest byte first: 0x01020304 is stored as 01 02 03 04.
  b[0] = (uint8_t)(value >> 24);
  b[1] = (uint8_t)(value >> 16);
  b[2] = (uint8_t)(value >> 8);
  b[3] = (uint8_t)value;
}

void Writer::writeS32LE(int32_t value, void* data) { writeU32LE((uint32_t)value, data); }
void Writer::writeS32BE(int32_t value, void* data) { writeU32BE((uint32_t)value, data); }

void Writer::writeF32LE(float value, void* data) {
  uint32_t word;
  // Keeps the float's bits; a cast would turn 1.5 into 1.
  memcpy(&word, &value, sizeof(word));
  writeU32LE(word, data);
}

void Writer::writeF32BE(float value, void* data) {
  uint32_t word;
  memcpy(&word, &value, sizeof(word));
  writeU32BE(word, data);
}

void Writer::writeU16LE(uint16_t value, void* data) {
  uint8_t* b = static_cast<uint8_t*>(data);
  b[0] = (uint8_t)value;
  b[1] = (uint8_t)(value >> 8);
}

void Writer::writeU16BE(uint16_t value, void* data) {
  uint8_t* b = static_cast<uint8_t*>(data);
  b[0] = (uint8_t)(value >> 8);
  b[1] = (uint8_t)value;
}

void Writer::writeS16LE(int16_t value, void* data) { writeU16LE((uint16_t)value, data); }
void Writer::writeS16BE(int16_t value, void* data) { writeU16BE((uint16_t)value, data); }

}  // namespace Tesk
