#include "ImageDecoders.h"

#include <Tesk/IO/Reader.h>
#include <Tesk/IO/Writer.h>

#include <snappy.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Tesk {
namespace ImageDecoders {

namespace {

uint8_t* copyBytes(const uint8_t* source, size_t length) {
  uint8_t* copy = (uint8_t*)malloc(length > 0 ? length : 1);
  if (copy != nullptr && length > 0) memcpy(copy, source, length);
  return copy;
}

uint32_t readU24LE(const uint8_t* bytes) {
  return (uint32_t)bytes[0] | ((uint32_t)bytes[1] << 8) | ((uint32_t)bytes[2] << 16);
}

void setPixels(Image& image, int width, int height, uint8_t* pixels) {
  image.width = width;
  image.height = height;
  image.data = pixels;
  image.payloadSize = width * height * 4;
  image.compressed = false;
  image.compressedFormat = 0;
}

const int TESK_HEADER_SIZE = 12;
const int PVR_HEADER_SIZE = 52;
const int PVR_RECORDS_SIZE = 32;
const int ASTC_HEADER_SIZE = 16;

}  // namespace

bool decodeTesk(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  if (size < TESK_HEADER_SIZE) {
    reason = "the file is shorter than its header";
    return false;
  }
  int32_t width = Reader::readS32LE(bytes);
  int32_t height = Reader::readS32LE(bytes + 4);
  if (memcmp(bytes + 8, "SNAP", 4) != 0) {
    reason = "unknown compression tag";
    return false;
  }
  if (width < 0 || height < 0 || (int64_t)width * height > INT32_MAX / 4) {
    reason = "the width and height are out of range";
    return false;
  }
  int64_t expected = (int64_t)width * height * 4;
  const char* payload = (const char*)bytes + TESK_HEADER_SIZE;
  size_t payloadLength = (size_t)(size - TESK_HEADER_SIZE);
  size_t length = 0;
  if (!snappy::GetUncompressedLength(payload, payloadLength, &length)) {
    reason = "the snappy data does not decode";
    return false;
  }
  if (length != (size_t)expected) {
    reason = "the snappy length does not match width x height x 4";
    return false;
  }
  uint8_t* pixels = (uint8_t*)malloc(length > 0 ? length : 1);
  if (pixels == nullptr) {
    reason = "out of memory";
    return false;
  }
  if (!snappy::RawUncompress(payload, payloadLength, (char*)pixels)) {
    free(pixels);
    reason = "the snappy data does not decode";
    return false;
  }
  setPixels(image, width, height, pixels);
  return true;
}

bool decodePvr(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  if (size < PVR_HEADER_SIZE + PVR_RECORDS_SIZE) {
    reason = "the file is shorter than its header";
    return false;
  }
  uint32_t headerHeight = Reader::readU32LE(bytes + 24);
  uint32_t headerWidth = Reader::readU32LE(bytes + 28);
  uint32_t metadataSize = Reader::readU32LE(bytes + 48);

  // Two dimension records (selector, two ignored words, value); the second
  // wins when both name the same dimension.
  const uint8_t* recordA = bytes + PVR_HEADER_SIZE;
  const uint8_t* recordB = recordA + 16;
  uint32_t width = 0, height = 0;
  for (const uint8_t* record : {recordA, recordB}) {
    uint32_t selector = Reader::readU32LE(record);
    uint32_t value = Reader::readU32LE(record + 12);
    if (selector == 0) width = value;
    if (selector == 1) height = value;
  }
  if (width > INT32_MAX || height > INT32_MAX) {
    reason = "the width and height are out of range";
    return false;
  }

  // Four bits per pixel; the product is a 32-bit number.
  uint32_t length = (uint32_t)(headerHeight * headerWidth) / 2;
  uint64_t offset = (uint64_t)PVR_HEADER_SIZE + metadataSize;
  if (offset + length > (uint64_t)size) {
    reason = "the payload reaches past the end of the file";
    return false;
  }
  uint8_t* payload = copyBytes(bytes + offset, length);
  if (payload == nullptr) {
    reason = "out of memory";
    return false;
  }
  image.width = (int)width;
  image.height = (int)height;
  image.data = payload;
  image.payloadSize = (int)length;
  image.compressed = true;
  image.compressedFormat = 0;
  return true;
}

bool decodeAstc(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  if (size < ASTC_HEADER_SIZE) {
    reason = "the file is shorter than its header";
    return false;
  }
  uint32_t blockWidth = bytes[4];
  uint32_t blockHeight = bytes[5];
  uint32_t blockDepth = bytes[6];
  uint32_t width = readU24LE(bytes + 7);
  uint32_t height = readU24LE(bytes + 10);
  uint32_t depth = readU24LE(bytes + 13);
  if (blockWidth == 0 || blockHeight == 0 || blockDepth == 0) {
    reason = "the block size is zero";
    return false;
  }
  // Every block takes 16 bytes; a payload too short for the blocks that the
  // header's size needs is a truncated file. A depth of 0 counts as 1.
  if (depth == 0) depth = 1;
  uint64_t length = (uint64_t)(size - ASTC_HEADER_SIZE);
  uint64_t available = length / 16;
  uint64_t blocksXY = (uint64_t)((width + blockWidth - 1) / blockWidth) * ((height + blockHeight - 1) / blockHeight);
  uint64_t blocksZ = (depth + blockDepth - 1) / blockDepth;
  if (blocksXY > available || (blocksXY > 0 && blocksZ > available / blocksXY)) {
    reason = "the payload is shorter than the image's blocks";
    return false;
  }
  uint8_t* payload = copyBytes(bytes + ASTC_HEADER_SIZE, length);
  if (payload == nullptr) {
    reason = "out of memory";
    return false;
  }
  image.width = (int)width;
  image.height = (int)height;
  image.data = payload;
  image.payloadSize = (int)length;
  image.compressed = true;
  image.compressedFormat = (int)(blockWidth * 256 + blockHeight);
  return true;
}

namespace {

// The premultiplied value of every (colour, alpha) pair, computed once with
// the single-precision formula, so that converting an image is one lookup
// per channel.
struct PremultiplyTable {
  uint8_t values[256][256];  // [alpha][colour]
  PremultiplyTable() {
    for (int alpha = 0; alpha < 256; ++alpha) {
      float a = alpha / 255.0f;
      for (int colour = 0; colour < 256; ++colour) {
        values[alpha][colour] = (uint8_t)floorf(255.0f * ((colour / 255.0f) * a) + 0.5f);
      }
    }
  }
};

}  // namespace

void premultiplyAlpha(uint8_t* pixels, int pixelCount) {
  static const PremultiplyTable table;
  for (int i = 0; i < pixelCount; ++i) {
    uint8_t* pixel = pixels + i * 4;
    const uint8_t* row = table.values[pixel[3]];
    pixel[0] = row[pixel[0]];
    pixel[1] = row[pixel[1]];
    pixel[2] = row[pixel[2]];
  }
}

namespace {
// stb_image sizes its buffer for a PNG's data from the chunk lengths before it
// knows whether the file holds them, so one damaged length asks for gigabytes.
// Every chunk up to IEND must fit in the file.
bool pngChunksFit(const uint8_t* bytes, int size) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || memcmp(bytes, signature, 8) != 0) return true;  // not a PNG
  int64_t position = 8;
  while (position + 8 <= size) {
    int64_t length = Reader::readU32BE(bytes + position);
    if (length > size - position - 12) return false;
    if (memcmp(bytes + position + 4, "IEND", 4) == 0) break;
    position += 12 + length;
  }
  return true;
}

// stb_image's JPEG decoder writes each Huffman table's code lengths into a
// 257-entry array without checking that the table's sixteen counts add up to
// at most 256, so a damaged table writes past it. Every table must fit.
bool jpegHuffmanTablesFit(const uint8_t* bytes, int size) {
  // The decoder takes any run of 0xFF fill bytes before a marker, the start
  // of image included.
  if (size < 2 || bytes[0] != 0xFF) return true;
  int64_t position = 1;
  while (position < size && bytes[position] == 0xFF) ++position;
  if (position >= size || bytes[position] != 0xD8) return true;  // not a JPEG
  ++position;
  auto byteAt = [&](int64_t i) -> int { return i < size ? bytes[i] : 0; };  // stb reads 0 past the end
  while (position + 1 < size) {
    if (bytes[position] != 0xFF) {
      ++position;
      continue;
    }
    int marker = bytes[position + 1];
    if (marker == 0xFF) {  // fill byte
      ++position;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      position += 2;
      continue;
    }
    if (marker == 0xD9) break;
    int64_t end = position + 2 + (byteAt(position + 2) << 8 | byteAt(position + 3));
    if (marker == 0xC4) {
      // Tables until the segment's declared length is used up, as the decoder reads them.
      int64_t left = (byteAt(position + 2) << 8 | byteAt(position + 3)) - 2;
      int64_t table = position + 4;
      while (left > 0) {
        int count = 0;
        for (int i = 0; i < 16; ++i) count += byteAt(table + 1 + i);
        if (count > 256) return false;
        table += 17 + count;
        left -= 17 + count;
      }
    }
    position = end;
    if (marker == 0xDA) {
      // Entropy-coded data runs to the next marker that is not a stuffed
      // zero or a restart.
      while (position + 1 < size &&
             !(bytes[position] == 0xFF && bytes[position + 1] != 0 &&
               !(bytes[position + 1] >= 0xD0 && bytes[position + 1] <= 0xD7)))
        ++position;
    }
  }
  return true;
}
}  // namespace

// stb_image reads the numbers of a binary PNM header into an int without a
// bound, so a long run of digits overflows it, and it converts 16-bit PNM
// samples (a largest value above 255) from a buffer sized for 8-bit ones.
// Width, height and the largest value must each have at most nine digits,
// and the largest value must be at most 255.
bool pnmHeaderFits(const uint8_t* bytes, int size) {
  if (size < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return true;  // not PNM
  int position = 2;
  for (int number = 0; number < 3; ++number) {
    while (position < size) {
      uint8_t c = bytes[position];
      if (c == '#') {
        while (position < size && bytes[position] != '\n' && bytes[position] != '\r') ++position;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        ++position;
      } else {
        break;
      }
    }
    int digits = 0;
    long long value = 0;
    while (position < size && bytes[position] >= '0' && bytes[position] <= '9') {
      if (digits < 10) value = value * 10 + (bytes[position] - '0');
      ++position;
      ++digits;
    }
    if (digits > 9) return false;
    if (digits == 0) return true;  // the decoder rejects the header itself
    if (number == 2 && value > 255) return false;
  }
  return true;
}

namespace {
// The bytes of a chunk type as text: printable ASCII as it is, anything else
// as \xNN.
void chunkTypeText(const uint8_t* type, char* out, size_t outSize) {
  size_t n = 0;
  for (int i = 0; i < 4 && n + 5 < outSize; ++i) {
    if (type[i] >= 32 && type[i] < 127 && type[i] != '"' && type[i] != '\\')
      out[n++] = (char)type[i];
    else
      n += (size_t)snprintf(out + n, outSize - n, "\\x%02X", type[i]);
  }
  out[n] = 0;
}

// Why stb_image refused the file, never empty. Its message for a chunk it
// does not know is the chunk's type itself, which in a damaged file may
// begin with a zero byte (an empty message) or hold bytes that cannot be
// printed: that chunk is named here, escaped, with its place.
const char* failureReason(const uint8_t* bytes, int size) {
  static thread_local char text[160];
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const char* stbReason = stbi_failure_reason();
  const size_t length = stbReason ? strlen(stbReason) : 0;
  // The type is the message's first four bytes, cut short at a zero byte.
  const bool chunkNotKnown = length < 4 || strstr(stbReason, " PNG chunk not known") != nullptr;
  if (chunkNotKnown && size >= 8 && memcmp(bytes, signature, 8) == 0) {
    // The first chunk of a critical type (bit 5 of its first byte clear)
    // that the decoder does not read is the one it refused.
    static const char* const known[] = {"IHDR", "PLTE", "IDAT", "IEND", "CgBI"};
    for (int64_t position = 8; position + 8 <= size;) {
      const uint8_t* type = bytes + position + 4;
      bool isKnown = false;
      for (const char* k : known) isKnown = isKnown || memcmp(type, k, 4) == 0;
      if (memcmp(type, "IEND", 4) == 0) break;
      if ((type[0] & 0x20) == 0 && !isKnown) {
        char name[24];
        chunkTypeText(type, name, sizeof name);
        snprintf(text, sizeof text, "a PNG chunk of unknown type \"%s\" at byte %lld, which a decoder may not skip",
                 name, (long long)position);
        return text;
      }
      position += 12 + (int64_t)Reader::readU32BE(bytes + position);
    }
  }
  if (length == 0) return "the data does not decode (the decoder gave no reason)";
  return stbReason;
}
}  // namespace

bool stbCanRead(const uint8_t* bytes, int size, const char*& reason) {
  if (!pnmHeaderFits(bytes, size)) {
    reason = "the PNM header has a number that is too long or 16-bit samples";
    return false;
  }
  if (!pngChunksFit(bytes, size)) {
    reason = "a PNG chunk runs past the end of the file";
    return false;
  }
  if (!jpegHuffmanTablesFit(bytes, size)) {
    reason = "a JPEG Huffman table holds more than 256 codes";
    return false;
  }
  return true;
}

namespace {
// stb_image keeps a palette of 256 entries on its stack and fills only the
// entries that the PLTE chunk gives: a pixel whose index lies past them (a
// damaged file) would take whatever the stack held. A palette image with a
// shorter palette is handed to it with its PLTE chunk filled up to 256
// entries of black, which such pixels then show (opaque, as entries without
// a tRNS value are), every time. False when the file needs no such copy.
bool fillPalette(const uint8_t* bytes, int size, std::vector<uint8_t>& copy) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const int COLOUR_TYPE = 8 + 8 + 9, PALETTE_COLOURS = 3;
  if (size < 8 + 25 || memcmp(bytes, signature, 8) != 0 || memcmp(bytes + 12, "IHDR", 4) != 0 ||
      bytes[COLOUR_TYPE] != PALETTE_COLOURS)
    return false;
  // The chunks all fit in the file (stbCanRead has seen to it).
  for (int64_t position = 8; position + 12 <= size;) {
    const uint32_t length = Reader::readU32BE(bytes + position);
    const uint8_t* type = bytes + position + 4;
    if (memcmp(type, "IDAT", 4) == 0 || memcmp(type, "IEND", 4) == 0) return false;
    if (memcmp(type, "PLTE", 4) == 0) {
      if (length >= 256 * 3 || length % 3 != 0) return false;  // whole, or refused by the decoder
      const size_t body = (size_t)position + 8;
      copy.assign(bytes, bytes + body + length);
      copy.resize(body + 256 * 3, 0);
      Writer::writeU32BE(256 * 3, copy.data() + position);
      // The decoder does not check CRCs: the old one stands.
      copy.insert(copy.end(), bytes + body + length, bytes + size);
      return true;
    }
    position += 12 + (int64_t)length;
  }
  return false;
}
}  // namespace

bool decodeGeneral(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  if (!stbCanRead(bytes, size, reason)) return false;
  std::vector<uint8_t> filled;
  const bool copied = fillPalette(bytes, size, filled);
  int width = 0, height = 0, components = 0;
  uint8_t* pixels = stbi_load_from_memory(copied ? filled.data() : bytes, copied ? (int)filled.size() : size, &width,
                                          &height, &components, 4);
  if (pixels == nullptr) {
    reason = failureReason(bytes, size);
    return false;
  }
  setPixels(image, width, height, pixels);
  return true;
}

bool decodePng(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  if (!decodeGeneral(image, bytes, size, reason)) return false;
  premultiplyAlpha(image.data, image.width * image.height);
  return true;
}

bool decodeHdr(Image& image, const uint8_t* bytes, int size, const char*& reason) {
  // stb_image loads a file that is not Radiance HDR with its other decoders.
  if (!stbCanRead(bytes, size, reason)) return false;
  int width = 0, height = 0, components = 0;
  std::vector<uint8_t> filled;
  const bool copied = fillPalette(bytes, size, filled);
  float* pixels = stbi_loadf_from_memory(copied ? filled.data() : bytes, copied ? (int)filled.size() : size, &width,
                                         &height, &components, 4);
  if (pixels == nullptr) {
    reason = failureReason(bytes, size);
    return false;
  }
  image.width = width;
  image.height = height;
  image.format = Image::RGBA128;
  image.floatData = pixels;
  image.payloadSize = width * height * 16;
  image.compressed = false;
  image.compressedFormat = 0;
  return true;
}

}  // namespace ImageDecoders
}  // namespace Tesk
