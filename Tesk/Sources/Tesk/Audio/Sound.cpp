#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Tesk {

namespace {

bool endsWith(const char* name, const char* suffix) {
  size_t length = strlen(name);
  size_t suffixLength = strlen(suffix);
  return length >= suffixLength && strcmp(name + length - suffixLength, suffix) == 0;
}

// A chunk id made printable for a warning.
void printableId(const uint8_t* id, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = id[i] >= 32 && id[i] < 127 ? (char)id[i] : '?';
  out[4] = 0;
}

}  // namespace

Sound::Sound() : channels(0), sampleRate(0), bitsPerSample(0), data(nullptr), left(nullptr), right(nullptr), size(0), volumeValue(1.0f) {}

Sound::Sound(const char* filename) : Sound() {
  if (endsWith(filename, ".ogg")) {
    FileReader reader(filename);
    uint8_t* bytes = reader.readAll();
    loadOgg(filename, bytes, reader.size());
  } else if (endsWith(filename, ".wav")) {
    FileReader reader(filename);
    uint8_t* bytes = reader.readAll();
    loadWav(filename, bytes, reader.size());
    reader.close();
  }
  // Any other name (".WAV" too) leaves an empty sound.
}

Sound::~Sound() { clear(); }

void Sound::clear() {
  delete[] data;
  delete[] left;
  delete[] right;
  data = nullptr;
  left = nullptr;
  right = nullptr;
  size = 0;
}

void Sound::loadWav(const char* name, const uint8_t* bytes, int byteCount) {
  clear();
  // A file too short to hold both tags has neither.
  affirm(byteCount >= 12 && memcmp(bytes, "RIFF", 4) == 0);
  uint32_t riffSize = Reader::readU32LE(bytes + 4);
  affirm(memcmp(bytes + 8, "WAVE", 4) == 0);

  // Offsets are 64-bit: chunk lengths come from the file and may be anything.
  uint64_t offset = 12;
  while (offset + 8 < riffSize) {
    if (offset + 8 > (uint64_t)byteCount) {
      log(Warning, "The WAV file %s ends at byte %i, before its chunks do (RIFF size %u); the rest is missing", name,
          byteCount, riffSize);
      break;
    }
    const uint8_t* id = bytes + offset;
    uint32_t length = Reader::readU32LE(bytes + offset + 4);
    uint64_t body = offset + 8;
    uint64_t available = (uint64_t)byteCount - body;
    if (length > available) {
      char printable[5];
      printableId(id, printable);
      log(Warning, "The WAV chunk \"%s\" in %s is %u bytes long, but the file holds only %u of them; using those",
          printable, name, length, (unsigned)available);
    }
    if (memcmp(id, "fmt ", 4) == 0) {
      if (body + 16 <= (uint64_t)byteCount) {
        channels = Reader::readU16LE(bytes + body + 2);
        sampleRate = (int)Reader::readU32LE(bytes + body + 4);
        bitsPerSample = Reader::readU16LE(bytes + body + 14);
      }
    } else if (memcmp(id, "data", 4) == 0) {
      // A later "data" chunk replaces an earlier one.
      int kept = (int)(length < available ? length : available);
      delete[] data;
      data = new uint8_t[kept > 0 ? kept : 1];
      memcpy(data, bytes + body, kept);
      size = kept;
    }
    // The next chunk follows the body directly (no padding byte).
    offset = body + length;
  }
  split();
}

void Sound::loadOgg(const char* name, const uint8_t* bytes, int byteCount) {
  clear();
  uint8_t* memory;
  stb_vorbis* decoder = openVorbis(bytes, byteCount, memory);
  // Not Ogg Vorbis: an empty sound.
  if (!decoder) return;
  int decodedChannels = stb_vorbis_get_info(decoder).channels;
  // Everything, as interleaved 16-bit samples of all channels.
  std::vector<int16_t> decoded;
  std::vector<int16_t> packet(4096 * decodedChannels);
  int frameCount = 0;
  for (;;) {
    int frames = stb_vorbis_get_frame_short_interleaved(decoder, decodedChannels, packet.data(), (int)packet.size());
    if (frames <= 0) break;
    decoded.insert(decoded.end(), packet.begin(), packet.begin() + frames * decodedChannels);
    frameCount += frames;
  }
  stb_vorbis_close(decoder);
  delete[] memory;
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
  data = new uint8_t[kept > 0 ? kept : 1];
  memcpy(data, decoded.data(), kept);
  size = (int)kept;
  split();
}

void Sound::split() {
  int frameCount = size / 4;
  if (frameCount == 0) return;
  left = new int16_t[frameCount];
  right = new int16_t[frameCount];
  for (int i = 0; i < frameCount; ++i) {
    left[i] = Reader::readS16LE(data + 4 * i);
    right[i] = Reader::readS16LE(data + 4 * i + 2);
  }
}

}  // namespace Tesk
