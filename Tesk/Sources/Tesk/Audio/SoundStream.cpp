#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/Audio/WavFile.h>
#include <Tesk/IO/FileReader.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Tesk {

SoundStream::SoundStream(const char* filename, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {
  FileReader reader(filename);
  uint8_t* bytes = reader.readAll();
  open(bytes, reader.size());
}

SoundStream::SoundStream(const uint8_t* bytes, int byteCount, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {
  open(bytes, byteCount);
}

SoundStream::SoundStream(bool looping)
    : decoder(nullptr), channels(2), sampleRate(44100), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {}

SoundStream* SoundStream::openWav(const char* filename, bool looping, char* problem) {
  problem[0] = 0;
  FILE* file = nullptr;
  uint64_t size = 0;
  if (int reason = openSoundFile(filename, file, size)) {
    snprintf(problem, Sound::PROBLEM_SIZE, "Could not open file %s. (%s)", filename, strerror(reason));
    return nullptr;
  }
  SoundBytes in = {nullptr, file, size};
  WavLayout layout;
  const bool isWav = readWavLayout(filename, in, problem, layout);
  // The samples are read through a descriptor of their own, at offsets, so
  // that no file position is shared with anything.
  const int descriptor = isWav ? fcntl(fileno(file), F_DUPFD_CLOEXEC, 0) : -1;
  fclose(file);
  if (!isWav) return nullptr;
  if (descriptor < 0) {
    snprintf(problem, Sound::PROBLEM_SIZE, "Could not open file %s. (%s)", filename, strerror(errno));
    return nullptr;
  }
  SoundStream* stream = new SoundStream(looping);
  stream->wavFile = descriptor;
  stream->wavDataOffset = layout.dataOffset;
  // 16-bit stereo frames, as a Sound plays them.
  stream->wavFrames = layout.haveData ? layout.dataLength / 4 : 0;
  return stream;
}

SoundStream::~SoundStream() {
  if (wavFile >= 0) close(wavFile);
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

// Reads the next block of a WAV file's frames as floats, sample / 32767 as
// the mixer takes a Sound's samples. A read that fails ends the file there.
bool SoundStream::readWavBlock() {
  decodedPosition = 0;
  decodedFrames = 0;
  uint32_t count = wavFrames - wavNextFrame;
  if (count > DECODE_BLOCK_FRAMES) count = DECODE_BLOCK_FRAMES;
  if (count == 0) return false;
  uint8_t bytes[4 * DECODE_BLOCK_FRAMES];
  const ssize_t got = pread(wavFile, bytes, (size_t)count * 4, (off_t)(wavDataOffset + (uint64_t)wavNextFrame * 4));
  const int frames = got > 0 ? (int)(got / 4) : 0;
  for (int i = 0; i < 2 * frames; ++i) decoded[i] = (float)(int16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8) / 32767.0f;
  decodedFrames = frames;
  // What could not be read is not asked for again until the file starts over.
  wavNextFrame = frames > 0 ? wavNextFrame + (uint32_t)frames : wavFrames;
  return frames > 0;
}

// Back to the first frame of the file.
void SoundStream::rewind() {
  if (decoder) stb_vorbis_seek_start(decoder);
  wavNextFrame = 0;
  decodedFrames = decodedPosition = 0;
}

// Decodes the next block of frames: the first two channels of each, so that
// a file with more channels cannot write beyond them. The values are those
// that decoding one frame at a time gives; the decoder only copies them out.
bool SoundStream::decodeBlock() {
  if (wavFile >= 0) return readWavBlock();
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
  if (!playable()) return 0;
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
    rewind();
    if (!decodeFrame()) {
      // Nothing to play at all: silence, for ever.
      frame[0] = frame[1] = 0;
    }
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
    if (playable() && channels == 2 && sampleRate != 22050 && !halfServed) {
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
  rewind();
  halfServed = false;
  repeatPending = false;
  endedFlag = false;
}

float SoundStream::length() {
  if (wavFile >= 0) return (float)wavFrames / sampleRate;
  if (!decoder) return 0;
  return stb_vorbis_stream_length_in_seconds(decoder);
}

float SoundStream::position() {
  if (wavFile >= 0) return (float)(wavNextFrame - (uint32_t)(decodedFrames - decodedPosition)) / sampleRate;
  if (!decoder) return 0;
  unsigned total = stb_vorbis_stream_length_in_samples(decoder);
  if (total == 0) return 0;
  // The decoder has gone on by the frames decoded but not yet handed out.
  int offset = stb_vorbis_get_sample_offset(decoder) - (decodedFrames - decodedPosition);
  if (offset < 0) offset = 0;
  return (float)((double)offset / total * length());
}

}  // namespace Tesk
