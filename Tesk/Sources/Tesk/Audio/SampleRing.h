#pragma once

#include <cstdint>

namespace Tesk {

// The ring of float samples between the mixer and the sound output thread:
// interleaved left, right, each in -1 .. 1. Positions are byte offsets that
// advance by 4 per float and wrap to 0 at byteSize. Only the output thread
// touches it: the producer it calls appends, then the thread reads as much.
struct SampleRing {
  static const int BYTE_SIZE = 131072;  // 32768 floats

  // Fixed storage, zeroed at load: nothing is allocated, and a producer that
  // runs before the output thread has started still writes into valid memory.
  uint8_t data[BYTE_SIZE];
  int readPosition;
  int writePosition;
  int byteSize;

  void reset();
  // Stores value at writePosition and advances it.
  void put(float value);
  // Stores count values from writePosition on, wrapping at byteSize.
  void write(const float* values, int count);
  // The float at readPosition; advances it.
  float take();
};

// Frames are converted to signed 16-bit and handed to the device in blocks of
// at most this many.
const int OUTPUT_BLOCK_FRAMES = 8192;

// Writes frames (left, right) of 16-bit samples to the device; returns the
// number of frames written or a negative error code.
typedef long (*FrameWriter)(const int16_t* frames, int frameCount, void* context);

// The conversion to the device format: a float sample times 32767, truncated
// towards zero.
int16_t toSample16(float value);

// Takes frameCount frames out of the ring, converts them and writes them
// through write in blocks of OUTPUT_BLOCK_FRAMES and a last block with the
// rest. Returns the sum of what the writes returned.
long writeRingFrames(SampleRing& ring, int frameCount, FrameWriter write, void* context);

}  // namespace Tesk
