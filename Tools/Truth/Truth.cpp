/*
 * Renders a supersampled reference picture of a view and measures how far another picture lies
 * from it. drawTruth has the caller draw the view once per piece through pieceMatrix, reads each
 * frame back with readPicture and adds its share into window-sized sums. distance then compares a
 * picture with that result over ground pixels, and topDownBytes turns a picture into bytes.
 * Everything between works on floats with rows counted from the bottom; only topDownBytes flips
 * them.
 */
#include "Truth.h"

#include <epoxy/gl.h>

#include <cmath>

namespace Truth {

Picture readPicture(int width, int height) {
  glFinish();
  std::vector<uint8_t> rgba((size_t)width * height * 4);
  std::vector<float> depth((size_t)width * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgb.resize((size_t)width * height * 3);
  picture.coverage.resize((size_t)width * height);
  for (size_t i = 0; i < depth.size(); ++i) {
    for (int c = 0; c < 3; ++c) picture.rgb[i * 3 + c] = rgba[i * 4 + c];
    // Relies on the depth buffer being cleared to 1: whatever leaves a smaller depth counts as
    // drawn.
    picture.coverage[i] = depth[i] < 1.0f ? 1.0f : 0.0f;
  }
  return picture;
}

Tesk::mat4 pieceMatrix(int factor, int column, int row) {
  // Clip x from the piece's range, -1 + 2 column / factor onwards, to -1..1:
  // x' = factor x - (2 column + 1 - factor) w, and the same for y.
  Tesk::mat4 m = Tesk::mat4::identity();
  m.set(0, 0, (float)factor);
  m.set(1, 1, (float)factor);
  // With factor 2 and column 0 this is +1, so x' = 2x + w takes -1..0 to -1..1.
  m.set(0, 3, -(float)(2 * column + 1 - factor));
  m.set(1, 3, -(float)(2 * row + 1 - factor));
  return m;
}

Picture drawTruth(int width, int height, int factor, const std::function<void(const Tesk::mat4& piece)>& draw) {
  Picture truth;
  truth.width = width;
  truth.height = height;
  truth.rgb.assign((size_t)width * height * 3, 0.0f);
  truth.coverage.assign((size_t)width * height, 0.0f);
  const float samples = (float)factor * factor;
  for (int row = 0; row < factor; ++row) {
    for (int column = 0; column < factor; ++column) {
      draw(pieceMatrix(factor, column, row));
      // Must follow its draw directly, since the next piece is drawn over the same framebuffer.
      const Picture piece = readPicture(width, height);
      // Pixel (x, y) of the piece is pixel (column × width + x, row × height
      // + y) of the big picture, which falls into the window's pixel of that
      // divided by factor.
      for (int y = 0; y < height; ++y) {
        // A window pixel can straddle pieces, hence the sums: at height 10 and factor 4, row 2
        // gathers big rows 8 to 11, from pieces 0 and 1.
        const int ty = (row * height + y) / factor;
        for (int x = 0; x < width; ++x) {
          const int tx = (column * width + x) / factor;
          const size_t from = (size_t)y * width + x, to = (size_t)ty * width + tx;
          for (int c = 0; c < 3; ++c) truth.rgb[to * 3 + c] += piece.rgb[from * 3 + c] / samples;
          truth.coverage[to] += piece.coverage[from] / samples;
        }
      }
    }
  }
  return truth;
}

Distance distance(const Picture& picture, const Picture& truth) {
  Distance d;
  const int w = truth.width, h = truth.height;
  // The margin absorbs rounding in the summed shares; at factor 8 one missed sample already gives
  // 63/64, about 0.984, and fails.
  auto ground = [&](int x, int y) { return truth.coverage[(size_t)y * w + x] > 0.999f; };
  // The highest row (rows count from the bottom) that holds ground.
  int top = -1;
  for (int y = h - 1; y >= 0 && top < 0; --y)
    for (int x = 0; x < w; ++x)
      if (ground(x, y)) {
        top = y;
        break;
      }
  // Exclusive bound: top 99 gives 74, so rows 75 to 99 form the band. With top below 3 the band is
  // empty.
  const int bandBottom = top - (top + 1) / 4;
  double sum = 0, farSum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ground(x, y)) continue;
      const size_t i = (size_t)y * w + x;
      double difference = 0;
      for (int c = 0; c < 3; ++c) difference += std::fabs(picture.rgb[i * 3 + c] - truth.rgb[i * 3 + c]);
      sum += difference;
      ++d.groundPixels;
      if (y > bandBottom) {
        farSum += difference;
        ++d.farPixels;
      }
    }
  // Without ground the distance stays 0, so check groundPixels before reading it as a match.
  if (d.groundPixels > 0) d.ground = sum / (3.0 * d.groundPixels);
  if (d.farPixels > 0) d.farBand = farSum / (3.0 * d.farPixels);
  return d;
}

std::vector<uint8_t> topDownBytes(const Picture& picture) {
  const int w = picture.width, h = picture.height;
  std::vector<uint8_t> bytes((size_t)w * h * 3);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w * 3; ++i) {
      const float v = picture.rgb[(size_t)(h - 1 - y) * w * 3 + i];
      // Clamped before the cast, which would otherwise wrap values outside 0 to 255.
      bytes[(size_t)y * w * 3 + i] = (uint8_t)std::lround(std::fmin(255.0f, std::fmax(0.0f, v)));
    }
  return bytes;
}

}  // namespace Truth
