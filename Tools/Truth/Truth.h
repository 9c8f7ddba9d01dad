#pragma once
// The truth of a view, to judge a picture by: the same view drawn at `factor`
// times the width and height of the window (8, or at least 4) and
// box-filtered down to the window's size. The big picture is drawn in
// factor × factor pieces of the window's size, each through the part of the
// view's frustum it covers, so it needs no more memory than a frame; the
// sampling rates (and so the mipmap levels) are those of the big picture.
//
// Pictures are read from the current framebuffer with their depth: a pixel
// is ground where something was drawn, sky where the clear shows.
#include <Tesk/Math.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Truth {

// A picture of the window's size, rows from the bottom as GL reads them:
// colour from 0 to 255 per channel (RGB) and the share of each pixel that
// was drawn on (0 to 1).
struct Picture {
  int width = 0, height = 0;
  std::vector<float> rgb;
  std::vector<float> coverage;
};

// Reads the frame just drawn into the current framebuffer (before the swap).
Picture readPicture(int width, int height);

// Draws the truth of a view on a window of width × height. `draw` draws the
// whole frame, unswapped, with the view's projection multiplied on the left
// by the matrix it is given (which picks one piece of the big picture); it is
// called factor × factor times.
Picture drawTruth(int width, int height, int factor, const std::function<void(const Tesk::mat4& piece)>& draw);

// The matrix that narrows clip space to piece (column, row) of a view cut
// into factor × factor pieces, rows counted from the bottom.
Tesk::mat4 pieceMatrix(int factor, int column, int row);

// The mean absolute difference per colour channel of a picture from the
// truth, over the ground (pixels wholly drawn on in the truth) and over its
// far band: the ground's rows from the highest that holds ground a quarter of
// the way down to the bottom of the window.
struct Distance {
  double ground = 0, farBand = 0;
  long groundPixels = 0, farPixels = 0;
};
Distance distance(const Picture& picture, const Picture& truth);

// The picture as 8-bit RGB rows from the top, for a PNG.
std::vector<uint8_t> topDownBytes(const Picture& picture);

}  // namespace Truth
