#pragma once

#include <Tesk/Graphics/Image.h>

#include <cstdint>

// The decoders behind Image's file constructor. Each reads only the size
// bytes at bytes. On success it fills the image's size, pixels or payload and
// returns true; on failure it leaves the image untouched, allocates nothing,
// sets reason to a short description of what is wrong and returns false.
namespace Tesk {
namespace ImageDecoders {

// The engine's container: width, height, the tag "SNAP" and a raw snappy
// stream of width × height × 4 bytes of RGBA.
bool decodeTesk(Image& image, const uint8_t* bytes, int size, const char*& reason);
// PowerVR version 3 with the image size taken from two dimension records
// and a payload of 4 bits per pixel.
bool decodePvr(Image& image, const uint8_t* bytes, int size, const char*& reason);
// ASTC: 16-byte header, the rest of the file is the payload.
bool decodeAstc(Image& image, const uint8_t* bytes, int size, const char*& reason);
// stb_image into 8-bit RGBA, premultiplied.
bool decodePng(Image& image, const uint8_t* bytes, int size, const char*& reason);
// stb_image's float loader into 32-bit float RGBA.
bool decodeHdr(Image& image, const uint8_t* bytes, int size, const char*& reason);
// stb_image into 8-bit RGBA as stored.
// Checks what stb_image would handle unsafely in a damaged file (a PNG chunk
// longer than the file, a JPEG Huffman table of more than 256 codes) before
// any stb_image call sees the bytes; false with a reason when it is damaged.
bool stbCanRead(const uint8_t* bytes, int size, const char*& reason);
bool decodeGeneral(Image& image, const uint8_t* bytes, int size, const char*& reason);

// Converts RGBA pixels to premultiplied alpha in single precision: each of
// R, G, B becomes floor(255 × ((C / 255) × (A / 255)) + 0.5); A is kept.
void premultiplyAlpha(uint8_t* pixels, int pixelCount);

}  // namespace ImageDecoders
}  // namespace Tesk
