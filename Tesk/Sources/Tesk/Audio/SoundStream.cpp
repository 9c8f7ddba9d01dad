#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/IO/FileReader.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstring>

namespace Tesk {

SoundStream::SoundStream(const char* filename, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr) {
  FileReader reader(filename);
  uint8_t* bytes = reader.readAll();
  open(bytes, reader.size());
}

SoundStream::SoundStream(const uint8_t* bytes, int byteCount, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr) {
  open(bytes, byteCount);
}

SoundStream::~SoundStream() {
  if (decoder) stb_vorbis_close(decoder);
  delete[] decoderMemory;
  delete[] fileData;
}

void SoundStream::open(const uint8_t* bytes, int byteCount) {
  // The decoder reads from this copy for as long as the stream lives.
  fileData = new uint8_t[byteCount > 0 ? byteCount : 1];
  if (byteCount > 0) memcpy(fileData, bytes, byteCount);
  decoder = openVorbis(fileData, byteCount, decoderMemory);
  if (decoder) {
    stb_vorbis_info info = stb_vorbis_get_info(decoder);
    channels = info.channels;
    sampleRate = (int)info.sample_rate;
  }
}

// Decodes the next block of frames: the first two channels of each, so that
// a file with more channels cannot write beyond them. The values are those
// that decoding one frame at a time gives; the decoder only copies them out.
bool SoundStream::decodeBlock() {
  int wanted = channels < 2 ? channels : 2;
  decodedPosition = 0;
  decodedFrames = stb_vorbis_get_samples_float_interleaved(decoder, wanted, decoded, wanted * DECODE_BLOCK_FRAMES);
  if (decodedFrames < 0) decodedFrames = 0;
  return decodedFrames > 0;
}

// The next decoded frame into frame. A mono sample goes to both sides,
// which the doubling of 22050 Hz streams relies on.
inline bool SoundStream::decodeFrame() {
  if (decodedPosition == decodedFrames && !decodeBlock()) return false;
  if (channels < 2) {
    frame[0] = frame[1] = decoded[decodedPosition];
  } else {
    frame[0] = decoded[2 * decodedPosition];
    frame[1] = decoded[2 * decodedPosition + 1];
  }
  ++decodedPosition;
  return true;
}

inline float SoundStream::serve() {
  if (!decoder) return 0;
  // A 22050 Hz stream hands out every sample twice.
  if (sampleRate == 22050 && repeatPending) {
    if (halfServed) {
      halfServed = false;
      return frame[0];
    }
    repeatPending = false;
    halfServed = true;
    return frame[1];
  }
  if (halfServed) {
    halfServed = false;
    // A mono stream plays the same sample on both sides.
    return channels == 1 ? frame[0] : frame[1];
  }
  if (!decodeFrame()) {
    if (!loopingFlag) {
      endedFlag = true;
      return 0;
    }
    // Go on with the first frame of the file, without a gap.
    stb_vorbis_seek_start(decoder);
    decodedFrames = decodedPosition = 0;
    decodeFrame();
  }
  halfServed = true;
  repeatPending = true;
  return frame[0];
}

float SoundStream::nextSample() { return serve(); }

int SoundStream::nextSamples(float* out, int count) {
  int k = 0;
  while (k < count) {
    // A stereo stream between two frames hands out the decoded frames as
    // they are: copied straight, leaving the state as serving them one
    // sample at a time would.
    if (decoder && channels == 2 && sampleRate != 22050 && !halfServed) {
      int frames = (count - k) / 2;
      int buffered = decodedFrames - decodedPosition;
      if (frames > buffered) frames = buffered;
      if (frames > 0) {
        memcpy(out + k, decoded + 2 * decodedPosition, (size_t)frames * 2 * sizeof(float));
        decodedPosition += frames;
        k += 2 * frames;
        frame[0] = out[k - 2];
        frame[1] = out[k - 1];
        repeatPending = true;
        continue;
      }
    }
    out[k++] = serve();
    if (endedFlag) return k;
  }
  return count;
}

void SoundStream::reset() {
  if (decoder) stb_vorbis_seek_start(decoder);
  decodedFrames = decodedPosition = 0;
  halfServed = false;
  repeatPending = false;
  endedFlag = false;
}

float SoundStream::length() {
  if (!decoder) return 0;
  return stb_vorbis_stream_length_in_seconds(decoder);
}

float SoundStream::position() {
  if (!decoder) return 0;
  unsigned total = stb_vorbis_stream_length_in_samples(decoder);
  if (total == 0) return 0;
  // The decoder has gone on by the frames decoded but not yet handed out.
  int offset = stb_vorbis_get_sample_offset(decoder) - (decodedFrames - decodedPosition);
  if (offset < 0) offset = 0;
  return (float)((double)offset / total * length());
}

}  // namespace Tesk
