/*
 * Copies the drawn frame out of GL into top-down RGBA rows, then encodes such a picture as PNG
 * bytes in memory, with an empty result standing for nothing to save.
 */
#include "Draw/Screenshot.h"

#include <cstring>

#include <Tesk/Graphics.h>

#include <stb/stb_image_write.h>

using namespace Tesk;

namespace {
void appendBytes(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
}
}  // namespace

FramePixels readFramePixels(int width, int height) {
  FramePixels frame;
  if (width <= 0 || height <= 0) return frame;
  frame.width = width;
  frame.height = height;
  // Widened before multiplying, so that the byte counts are not computed in int.
  const size_t stride = (size_t)width * 4;
  std::vector<unsigned char> pixels(stride * (size_t)height);
  Graphics::readPixels(0, 0, width, height, pixels.data());
  // GL's rows run upwards, a picture's downwards.
  frame.rgba.resize(pixels.size());
  // With height 3, picture rows 0, 1, 2 come from GL rows 2, 1, 0.
  for (int y = 0; y < height; ++y)
    std::memcpy(&frame.rgba[(size_t)y * stride], &pixels[(size_t)(height - 1 - y) * stride], stride);
  for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
  return frame;
}

std::vector<unsigned char> encodePng(const FramePixels& frame) {
  std::vector<unsigned char> png;
  // The encoder trusts the dimensions it is given: a 2 x 2 frame must hold exactly 16 bytes.
  if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() != (size_t)frame.width * frame.height * 4) return png;
  if (stbi_write_png_to_func(appendBytes, &png, frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4) == 0)
    png.clear();
  return png;
}
