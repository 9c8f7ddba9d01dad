#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/IO/FileReader.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstring>

namespace Tesk {

SoundStream::SoundStream(const char* filename, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, fileData(nullptr), decoderMemory(nullptr) {
  FileReader reader(filename);
  uint8_t* bytes = reader.readAll();
  open(bytes, reader.size());
}

SoundStream::SoundStream(const uint8_t* bytes, int byteCount, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, fileData(nullptr), decoderMemory(nullptr) {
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

// Decodes one frame into frame: the first two channels of it, so that a file
// with more channels cannot write beyond the two floats. A mono sample goes
// to both sides, which the doubling of 22050 Hz streams relies on.
bool SoundStream::decodeFrame() {
  int wanted = channels < 2 ? channels : 2;
  if (stb_vorbis_get_samples_float_interleaved(decoder, wanted, frame, wanted) <= 0) return false;
  if (wanted == 1) frame[1] = frame[0];
  return true;
}

float SoundStream::nextSample() {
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
    decodeFrame();
  }
  halfServed = true;
  repeatPending = true;
  return frame[0];
}

void SoundStream::reset() {
  if (decoder) stb_vorbis_seek_start(decoder);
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
  return (float)((double)stb_vorbis_get_sample_offset(decoder) / total * length());
}

}  // namespace Tesk
