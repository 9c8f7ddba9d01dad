#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/VorbisDecoder.h>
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

// A tag made printable for a message.
void printableId(const uint8_t* id, char out[5]) {
  for (int i = 0; i < 4; ++i) out[i] = id[i] >= 32 && id[i] < 127 ? (char)id[i] : '?';
  out[4] = 0;
}

// The bytes of a sound file: all of them in memory, or an open file read
// piece by piece as the loader asks for them, so that a long piece of music
// is never held twice.
struct SoundBytes {
  const uint8_t* memory;
  FILE* file;
  uint64_t size;

  // Copies count bytes from offset on into out; false when the file does
  // not hold them all or cannot be read.
  bool read(uint64_t offset, void* out, size_t count) {
    if (offset > size || count > size - offset) return false;
    if (memory) {
      memcpy(out, memory + offset, count);
      return true;
    }
    return fseek(file, (long)offset, SEEK_SET) == 0 && fread(out, 1, count, file) == count;
  }
};

// Opens a file and measures it; returns 0, or the errno value that says why
// it cannot be read. The size must fit a signed 32-bit count, as for every
// file the engine reads; a directory cannot be measured.
int openFile(const char* filename, FILE*& file, uint64_t& size) {
  file = fopen(filename, "rb");
  if (!file) return errno;
  struct stat status;
  long length = -1;
  if (fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode) && fseek(file, 0, SEEK_END) == 0)
    length = ftell(file);
  if (length < 0 || length > INT32_MAX) {
    int problem = length > INT32_MAX ? EFBIG : EISDIR;
    fclose(file);
    file = nullptr;
    return problem;
  }
  size = (uint64_t)length;
  return 0;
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
  uint8_t header[12];
  if (in.size == 0) {
    snprintf(problem, Sound::PROBLEM_SIZE, "Could not load sound %s: the file is empty.", name);
    return false;
  }
  if (in.size < 4) {
    snprintf(problem, Sound::PROBLEM_SIZE,
             "Could not load sound %s: it is not a WAV file (it is only %d bytes long, without the \"RIFF\" tag).",
             name, (int)in.size);
    return false;
  }
  if (!in.read(0, header, in.size < 12 ? 4 : 12)) {
    snprintf(problem, Sound::PROBLEM_SIZE, "Could not read file %s.", name);
    return false;
  }
  char tag[5];
  if (memcmp(header, "RIFF", 4) != 0) {
    printableId(header, tag);
    snprintf(problem, Sound::PROBLEM_SIZE,
             "Could not load sound %s: it is not a WAV file (it starts with \"%s\" instead of \"RIFF\").", name, tag);
    return false;
  }
  if (in.size < 12) {
    snprintf(problem, Sound::PROBLEM_SIZE,
             "Could not load sound %s: the file ends after %d bytes, before its \"WAVE\" tag.", name, (int)in.size);
    return false;
  }
  if (memcmp(header + 8, "WAVE", 4) != 0) {
    printableId(header + 8, tag);
    snprintf(problem, Sound::PROBLEM_SIZE,
             "Could not load sound %s: it is a RIFF file of type \"%s\", not a WAV file (\"WAVE\").", name, tag);
    return false;
  }
  uint32_t riffSize = Reader::readU32LE(header + 4);

  // Chunks follow the tags. Offsets are 64-bit: chunk lengths come from the
  // file and may be anything.
  bool haveData = false;
  uint64_t dataOffset = 0;
  uint32_t dataLength = 0;
  uint64_t offset = 12;
  while (offset + 8 < riffSize) {
    uint8_t chunkHeader[8];
    if (!in.read(offset, chunkHeader, 8)) {
      log(Warning, "The WAV file %s ends at byte %i, before its chunks do (RIFF size %u); the rest is missing", name,
          (int)in.size, riffSize);
      break;
    }
    const uint8_t* id = chunkHeader;
    uint32_t length = Reader::readU32LE(chunkHeader + 4);
    uint64_t body = offset + 8;
    uint64_t available = in.size - body;
    if (length > available) {
      char printable[5];
      printableId(id, printable);
      log(Warning, "The WAV chunk \"%s\" in %s is %u bytes long, but the file holds only %u of them; using those",
          printable, name, length, (unsigned)available);
    }
    if (memcmp(id, "fmt ", 4) == 0) {
      uint8_t format[16];
      if (in.read(body, format, 16)) {
        sound.channels = Reader::readU16LE(format + 2);
        sound.sampleRate = (int)Reader::readU32LE(format + 4);
        sound.bitsPerSample = Reader::readU16LE(format + 14);
      }
    } else if (memcmp(id, "data", 4) == 0) {
      // A later "data" chunk replaces an earlier one.
      haveData = true;
      dataOffset = body;
      dataLength = (uint32_t)(length < available ? length : available);
    }
    // The next chunk follows the body directly (no padding byte).
    offset = body + length;
  }
  if (!haveData) return true;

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
  if (int reason = openFile(filename, file, fileSize)) {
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
