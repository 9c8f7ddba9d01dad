#include "Image.h"

#include "ImageDecoders.h"

#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tesk {

namespace {

bool endsWith(const char* name, const char* suffix) {
  size_t nameLength = strlen(name);
  size_t suffixLength = strlen(suffix);
  return nameLength >= suffixLength && strcmp(name + nameLength - suffixLength, suffix) == 0;
}

}  // namespace

int Image::sizeOf(Format format) {
  static const int sizes[] = {4, 1, -1, 16};
  return format >= 0 && format < 4 ? sizes[format] : -1;
}

int Image::bytesPerPixel() const {
  // Formats without a size in the table get room for what a texture writes
  // into them: an RGB24 pixel within a 4-byte stride, a float RGBA pixel.
  switch (format) {
    case RGB24: return 4;
    case FloatRGBA: return 16;
    default: return sizeOf(format);
  }
}

Image::Image(int width, int height, Format format, bool readable)
    : width(width), height(height), format(format), readable(readable), compressed(false), data(nullptr),
      floatData(nullptr), payloadSize(0), compressedFormat(0) {
  size_t bytes = (size_t)width * height * bytesPerPixel();
  data = (uint8_t*)malloc(bytes > 0 ? bytes : 1);
}

Image::Image(const char* filename, bool readable, Alpha alpha)
    : width(0), height(0), format(RGBA32), readable(readable), compressed(false), data(nullptr),
      floatData(nullptr), payloadSize(0), compressedFormat(0) {
  log(Info, "Image %s", filename);
  FileReader reader(filename);
  int size = reader.size();
  decode(reader.readAll(), size, filename, alpha);
  reader.close();
}

Image::Image(const void* bytes, int size, const char* name, bool readable, Alpha alpha)
    : width(0), height(0), format(RGBA32), readable(readable), compressed(false), data(nullptr),
      floatData(nullptr), payloadSize(0), compressedFormat(0) {
  decode((const uint8_t*)bytes, size, name, alpha);
}

Image::~Image() {
  if (!readable) return;
  free(data);
  free(floatData);
}

void Image::decode(const uint8_t* bytes, int size, const char* name, Alpha alpha) {
  static const uint8_t nothing[1] = {0};
  if (bytes == nullptr || size < 0) {
    bytes = nothing;
    size = 0;
  }
  const char* reason = "the data does not decode";
  bool decoded;
  if (endsWith(name, ".tesk")) {
    decoded = ImageDecoders::decodeTesk(*this, bytes, size, reason);
  } else if (endsWith(name, ".pvr")) {
    decoded = ImageDecoders::decodePvr(*this, bytes, size, reason);
  } else if (endsWith(name, ".astc")) {
    decoded = ImageDecoders::decodeAstc(*this, bytes, size, reason);
  } else if (endsWith(name, ".png")) {
    decoded = alpha == StraightAlpha ? ImageDecoders::decodeGeneral(*this, bytes, size, reason)
                                     : ImageDecoders::decodePng(*this, bytes, size, reason);
  } else if (endsWith(name, ".hdr")) {
    format = RGBA128;
    decoded = ImageDecoders::decodeHdr(*this, bytes, size, reason);
  } else {
    decoded = ImageDecoders::decodeGeneral(*this, bytes, size, reason);
  }
  if (!decoded) {
    // A damaged file leaves an empty image: no size, no pixels.
    log(Warning, "Could not decode image %s: %s.", name, reason);
  }
}

uint32_t Image::at(int x, int y) {
  if (data == nullptr) return 0;
  int stride = bytesPerPixel();
  // The array holds the pixels, or for a compressed image its payload.
  size_t total = compressed ? (size_t)payloadSize : (size_t)width * height * stride;
  size_t offset = ((size_t)x + (size_t)y * width) * stride;
  // A word at one of the last pixels of a Grey8 image, or anywhere in a
  // payload shorter than the pixels, would reach past the array: only the
  // bytes inside it count.
  uint8_t word[4] = {0, 0, 0, 0};
  if (offset < total) memcpy(word, data + offset, total - offset < 4 ? total - offset : 4);
  return Reader::readU32LE(word);
}

}  // namespace Tesk
