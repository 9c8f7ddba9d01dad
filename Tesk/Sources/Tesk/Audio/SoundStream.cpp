#include <Tesk/Audio/SoundStream.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/Audio/WavFile.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tesk {

SoundStream::SoundStream(const char* filename, bool looping)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), link(0), totalSamples(0), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {
  FileReader reader(filename);
  uint8_t* bytes = reader.readAll();
  open(bytes, reader.size(), filename);
}

SoundStream::SoundStream(const uint8_t* bytes, int byteCount, bool looping, const char* name)
    : decoder(nullptr), channels(2), sampleRate(22050), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), link(0), totalSamples(0), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {
  open(bytes, byteCount, name);
}

SoundStream::SoundStream(bool looping)
    : decoder(nullptr), channels(2), sampleRate(44100), loopingFlag(looping), volumeValue(1.0f), halfServed(false),
      repeatPending(false), endedFlag(false), frame{0, 0}, decodedFrames(0), decodedPosition(0), fileData(nullptr),
      decoderMemory(nullptr), link(0), totalSamples(0), wavFile(-1), wavDataOffset(0), wavFrames(0), wavNextFrame(0) {}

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

void SoundStream::open(const uint8_t* bytes, int byteCount, const char* name) {
  // The decoder reads from this copy for as long as the stream lives.
  fileData = new uint8_t[byteCount > 0 ? byteCount : 1];
  if (byteCount > 0) memcpy(fileData, bytes, byteCount);
  links = vorbisLinks(fileData, byteCount);
  // Each link is opened once to learn its format and length; the links after
  // one that differs from the first, or that cannot be opened, are left out.
  for (int i = 0; i < (int)links.size(); ++i) {
    if (!openLink(i)) {
      if (i > 0)
        log(Warning, "The Ogg Vorbis file %s has a link (%d of %d) that cannot be decoded; played up to there", name,
            i + 1, (int)links.size());
      links.resize(i);
      break;
    }
    stb_vorbis_info info = stb_vorbis_get_info(decoder);
    if (i == 0) {
      channels = info.channels;
      sampleRate = (int)info.sample_rate;
    } else if (info.channels != channels || (int)info.sample_rate != sampleRate) {
      log(Warning, "The Ogg Vorbis file %s changes from %d channels at %d Hz to %d at %u Hz in link %d of %d; played "
          "up to there", name, channels, sampleRate, info.channels, info.sample_rate, i + 1, (int)links.size());
      links.resize(i);
      break;
    }
    linkSamples.push_back(stb_vorbis_stream_length_in_samples(decoder));
    totalSamples += linkSamples.back();
  }
  linkSamples.resize(links.size());
  // Asking for a link's length leaves its decoder where it was: only a
  // decoder left on a later link is opened again on the first.
  if (!links.empty() && link != 0 && !openLink(0)) links.clear();
}

// Opens the decoder on link `index`, closing the one before; false (and no
// decoder) when the link is not Ogg Vorbis.
bool SoundStream::openLink(int index) {
  if (decoder) stb_vorbis_close(decoder);
  delete[] decoderMemory;
  decoderMemory = nullptr;
  decoder = openVorbis(fileData + links[index].start, links[index].size, decoderMemory);
  link = index;
  return decoder != nullptr;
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
  if (decoder && link == 0) stb_vorbis_seek_start(decoder);
  else if (decoder) openLink(0);
  wavNextFrame = 0;
  decodedFrames = decodedPosition = 0;
}

// Decodes the next block of frames: the first two channels of each, so that
// a file with more channels cannot write beyond them, clipped to full scale
// as a Sound's 16-bit samples are. The values are those that decoding one
// frame at a time gives; the decoder only copies them out. At the end of a
// link the next one goes on.
bool SoundStream::decodeBlock() {
  if (wavFile >= 0) return readWavBlock();
  int wanted = channels < 2 ? channels : 2;
  decodedPosition = 0;
  for (;;) {
    decodedFrames = stb_vorbis_get_samples_float_interleaved(decoder, wanted, decoded, wanted * DECODE_BLOCK_FRAMES);
    if (decodedFrames > 0 || link + 1 >= (int)links.size() || !openLink(link + 1)) break;
  }
  if (decodedFrames < 0) decodedFrames = 0;
  for (int i = 0; i < wanted * decodedFrames; ++i) decoded[i] = std::fmin(std::fmax(decoded[i], -1.0f), 1.0f);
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
  return (float)totalSamples / sampleRate;
}

float SoundStream::position() {
  if (wavFile >= 0) return (float)(wavNextFrame - (uint32_t)(decodedFrames - decodedPosition)) / sampleRate;
  if (!decoder) return 0;
  if (totalSamples == 0) return 0;
  // The decoder has gone on by the frames decoded but not yet handed out.
  int64_t offset = (int64_t)stb_vorbis_get_sample_offset(decoder) - (decodedFrames - decodedPosition);
  for (int i = 0; i < link; ++i) offset += linkSamples[i];
  if (offset < 0) offset = 0;
  return (float)((double)offset / totalSamples * length());
}

}  // namespace Tesk
