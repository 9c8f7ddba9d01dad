#pragma once

#include <cstdint>

namespace Tesk {

// The CPU-side picture: width, height, pixel format and the pixel bytes, or
// for the GPU-compressed file types (".pvr", ".astc") the compressed payload.
//
// Pixel arrays are allocated with malloc and released with free. A readable
// image frees them in its destructor; one that is not readable frees nothing,
// since it is meant to become a texture whose upload frees them.
class Image {
public:
  enum Format {
    RGBA32 = 0,     // bytes R, G, B, A; rows top to bottom
    Grey8 = 1,      // one byte
    RGB24 = 2,      // bytes R, G, B
    RGBA128 = 3,    // four 32-bit floats R, G, B, A
    FloatRGBA = 4,  // float RGBA data stored by textures as 8-bit RGBA
  };

  // What a PNG's colour bytes hold once decoded: multiplied by alpha (the
  // default, what the scene's blending expects), or as stored in the file,
  // for pictures whose alpha channel carries data rather than coverage (the
  // terrain's normal map keeps a component of the normal there). Other file
  // kinds are decoded the same way either way.
  enum Alpha { PremultipliedAlpha = 0, StraightAlpha = 1 };

  // Bytes per pixel: 4, 1, -1, 16 for RGBA32, Grey8, RGB24, RGBA128 and -1
  // for anything else.
  static int sizeOf(Format format);

  // An image of the given size whose pixels are filled later. The array holds
  // width × height pixels of sizeOf(format) bytes; an RGB24 image gets 4 and
  // a FloatRGBA image 16 bytes per pixel.
  Image(int width, int height, Format format, bool readable);

  // Loads and decodes a file, choosing the decoder by the end of its name
  // (".tesk", ".pvr", ".astc", ".png", ".hdr", anything else through the
  // general decoder). Prints "Image <name>" to standard output. A missing
  // file ends the program; a damaged one gives an empty image (0 × 0, no
  // pixels) after a warning that names it.
  Image(const char* filename, bool readable, Alpha alpha = PremultipliedAlpha);

  // Decodes a file's content already in memory; name chooses the decoder as
  // above and names the image in warnings. The bytes are not kept.
  Image(const void* bytes, int size, const char* name, bool readable, Alpha alpha = PremultipliedAlpha);

  virtual ~Image();

  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // The 32-bit word at pixel (x, y) of data: for RGBA32 red is the lowest
  // byte and alpha the highest. 0 when there is no data. No bounds check on
  // x and y; the word never extends past the end of the array.
  uint32_t at(int x, int y);

  int width;
  int height;
  Format format;
  bool readable;
  bool compressed;
  uint8_t* data;
  float* floatData;
  int payloadSize;
  int compressedFormat;  // ASTC: block width × 256 + block height; else 0

private:
  void decode(const uint8_t* bytes, int size, const char* name, Alpha alpha);
  int bytesPerPixel() const;
};

}  // namespace Tesk
