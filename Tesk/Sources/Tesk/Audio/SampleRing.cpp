/*
 * Carries floats to the device as 16-bit frames; the ring keeps no fill count, so two floats per
 * frame must be appended before writeRingFrames takes them.
 */
#include <Tesk/Audio/SampleRing.h>

#include <cstring>

namespace Tesk {

// Must run before write: with byteSize 0 there is no room and the loop there never ends.
void SampleRing::reset() {
  readPosition = 0;
  writePosition = 0;
  byteSize = BYTE_SIZE;
}

void SampleRing::put(float value) {
  memcpy(&data[writePosition], &value, sizeof(float));
  writePosition += 4;
  if (writePosition >= byteSize) writePosition = 0;
}

// Copies in runs up to the ring's end: at writePosition 131064, six values go as two there and
// four from 0.
void SampleRing::write(const float* values, int count) {
  while (count > 0) {
    int room = (byteSize - writePosition) / 4;
    int now = count < room ? count : room;
    memcpy(&data[writePosition], values, (size_t)now * sizeof(float));
    values += now;
    count -= now;
    writePosition += now * 4;
    if (writePosition >= byteSize) writePosition = 0;
  }
}

float SampleRing::take() {
  float value;
  memcpy(&value, &data[readPosition], sizeof(float));
  readPosition += 4;
  if (readPosition >= byteSize) readPosition = 0;
  return value;
}

int16_t toSample16(float value) { return (int16_t)(value * 32767); }

// The static block allows one call at a time. 10000 frames go out as 8192, then 1808.
long writeRingFrames(SampleRing& ring, int frameCount, FrameWriter write, void* context) {
  // One static block: nothing is allocated while playing.
  static int16_t block[OUTPUT_BLOCK_FRAMES * 2];
  long written = 0;
  int collected = 0;
  for (int i = 0; i < frameCount; ++i) {
    block[collected * 2] = toSample16(ring.take());
    block[collected * 2 + 1] = toSample16(ring.take());
    ++collected;
    if (collected == OUTPUT_BLOCK_FRAMES) {
      written += write(block, collected, context);
      collected = 0;
    }
  }
  if (collected > 0) written += write(block, collected, context);
  return written;
}

}  // namespace Tesk
