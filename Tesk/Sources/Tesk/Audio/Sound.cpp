#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/Audio/WavFile.h>
#include <Tesk/IO/Reader.h>
#include <Tesk/Log.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Tesk {

namespace {

bool endsWith(const char* name, const char* suffix) {
  size_t length = strlen(name);
  size_t suffixLength = strlen(suffix);
  return length >= suffixLength && strcmp(name + length - suffixLength, suffix) == 0;
}

// Splits interleaved 16-bit little-endian left/right pairs.
void splitFrames(const uint8_t* bytes, int frameCount, int16_t* left, int16_t* right) {
  for (int i = 0; i < frameCount; ++i) {
    const uint8_t* frame = bytes + 4 * i;
    left[i] = (int16_t)(frame[0] | frame[1] << 8);
    right[i] = (int16_t)(frame[2] | frame[3] << 8);
  }
}

// Reads a WAV file into sound. Returns false with the message in problem
// when the file is not a WAV file at all.
bool readWav(Sound& sound, const char* name, SoundBytes& in, char* problem) {
  WavLayout layout;
  if (!readWavLayout(name, in, problem, layout)) return false;
  sound.channels = layout.channels;
  sound.sampleRate = layout.sampleRate;
  sound.bitsPerSample = layout.bitsPerSample;
  if (!layout.haveData) return true;
  const uint64_t dataOffset = layout.dataOffset;
  const uint32_t dataLength = layout.dataLength;

  // The samples go straight from the file into left and right.
  sound.size = (int)dataLength;
  int frameCount = sound.size / 4;
  if (frameCount == 0) return true;
  sound.left = new int16_t[frameCount];
  sound.right = new int16_t[frameCount];
  if (in.memory) {
    splitFrames(in.memory + dataOffset, frameCount, sound.left, sound.right);
    return true;
  }
  const int blockFrames = 16384;
  std::vector<uint8_t> block((size_t)blockFrames * 4);
  for (int first = 0; first < frameCount; first += blockFrames) {
    int count = frameCount - first < blockFrames ? frameCount - first : blockFrames;
    if (!in.read(dataOffset + (uint64_t)first * 4, block.data(), (size_t)count * 4)) {
      snprintf(problem, Sound::PROBLEM_SIZE, "Could not read file %s.", name);
      return false;
    }
    splitFrames(block.data(), count, sound.left + first, sound.right + first);
  }
  return true;
}

}  // namespace

Sound::Sound()
    : channels(0), sampleRate(0), bitsPerSample(0), left(nullptr), right(nullptr), size(0), volumeValue(1.0f) {}

Sound::Sound(const char* filename) : Sound() {
  char problem[PROBLEM_SIZE];
  if (!load(filename, problem)) error("%s", problem);
}

Sound::~Sound() { clear(); }

void Sound::clear() {
  delete[] left;
  delete[] right;
  left = nullptr;
  right = nullptr;
  size = 0;
}

bool Sound::load(const char* filename, char* problem) {
  clear();
  problem[0] = 0;
  bool ogg = endsWith(filename, ".ogg");
  // Any other name (".WAV" too) leaves an empty sound.
  if (!ogg && !endsWith(filename, ".wav")) return true;
  FILE* file = nullptr;
  uint64_t fileSize = 0;
  if (int reason = openSoundFile(filename, file, fileSize)) {
    snprintf(problem, PROBLEM_SIZE, "Could not open file %s. (%s)", filename, strerror(reason));
    return false;
  }
  SoundBytes in = {nullptr, file, fileSize};
  bool loaded = true;
  if (ogg) {
    // The decoder works on the whole file in memory.
    std::vector<uint8_t> bytes(fileSize > 0 ? (size_t)fileSize : 1);
    if (in.read(0, bytes.data(), (size_t)fileSize)) {
      loadOgg(filename, bytes.data(), (int)fileSize);
    } else {
      snprintf(problem, PROBLEM_SIZE, "Could not read file %s.", filename);
      loaded = false;
    }
  } else {
    loaded = readWav(*this, filename, in, problem);
  }
  fclose(file);
  if (!loaded) clear();
  return loaded;
}

void Sound::loadWav(const char* name, const uint8_t* bytes, int byteCount) {
  clear();
  SoundBytes in = {bytes, nullptr, byteCount > 0 ? (uint64_t)byteCount : 0};
  char problem[PROBLEM_SIZE];
  if (!readWav(*this, name, in, problem)) error("%s", problem);
}

void Sound::loadOgg(const char* name, const uint8_t* bytes, int byteCount) {
  clear();
  // Every link of a chained file, one after the other, as long as they have
  // the channels and rate of the first.
  const std::vector<VorbisLink> links = vorbisLinks(bytes, byteCount);
  int decodedChannels = 0;
  unsigned rate = 0;
  // Everything, as interleaved 16-bit samples of all channels.
  std::vector<int16_t> decoded;
  int frameCount = 0;
  for (size_t link = 0; link < links.size(); ++link) {
    uint8_t* memory;
    stb_vorbis* decoder = openVorbis(bytes + links[link].start, links[link].size, memory);
    // Not Ogg Vorbis: an empty sound.
    if (!decoder && link == 0) return;
    if (!decoder) {
      log(Warning, "The Ogg Vorbis file %s has a link (%d of %d) that cannot be decoded; played up to there", name,
          (int)link + 1, (int)links.size());
      break;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    if (link == 0) {
      decodedChannels = info.channels;
      rate = info.sample_rate;
    } else if (info.channels != decodedChannels || info.sample_rate != rate) {
      log(Warning, "The Ogg Vorbis file %s changes from %d channels at %u Hz to %d at %u Hz in link %d of %d; played "
          "up to there", name, decodedChannels, rate, info.channels, info.sample_rate, (int)link + 1,
          (int)links.size());
      stb_vorbis_close(decoder);
      delete[] memory;
      break;
    }
    std::vector<int16_t> packet(4096 * decodedChannels);
    for (;;) {
      int frames = stb_vorbis_get_frame_short_interleaved(decoder, decodedChannels, packet.data(), (int)packet.size());
      if (frames <= 0) break;
      decoded.insert(decoded.end(), packet.begin(), packet.begin() + frames * decodedChannels);
      frameCount += frames;
    }
    stb_vorbis_close(decoder);
    delete[] memory;
  }
  if (frameCount == 0) return;

  channels = (uint16_t)decodedChannels;
  bitsPerSample = 16;
  sampleRate = 44100;
  // Played as 16-bit stereo, 4 bytes a frame, like a WAV file whatever it
  // declares. A mono file holds only 2 bytes a frame: its samples are split
  // as if they were stereo, as for a mono WAV file, and nothing beyond them
  // is read.
  int64_t bytesHeld = (int64_t)decoded.size() * 2;
  int64_t stereoBytes = (int64_t)frameCount * 4;
  int64_t kept = bytesHeld < stereoBytes ? bytesHeld : stereoBytes;
  if (kept > INT32_MAX) kept = 0;
  size = (int)kept;
  int stereoFrames = size / 4;
  if (stereoFrames == 0) return;
  left = new int16_t[stereoFrames];
  right = new int16_t[stereoFrames];
  for (int i = 0; i < stereoFrames; ++i) {
    left[i] = decoded[2 * i];
    right[i] = decoded[2 * i + 1];
  }
}

}  // namespace Tesk
