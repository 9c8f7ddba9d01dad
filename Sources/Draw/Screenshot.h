#pragma once

#include <vector>

// The frame being drawn as a picture: what F12 saves.

// The pixels of a frame: width x height, four bytes each (R, G, B, A), rows
// from the top.
struct FramePixels {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

// Reads the window's back buffer, width x height from its bottom left, while
// it still holds the frame being drawn: the rows turned to run downwards, as
// a picture's do, and made opaque (the frame's alpha is what blending left
// behind). Nothing for a size of 0.
FramePixels readFramePixels(int width, int height);

// The picture as the bytes of a PNG file; empty when it has no pixels or
// could not be encoded.
std::vector<unsigned char> encodePng(const FramePixels& frame);
