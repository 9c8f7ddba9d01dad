/*
 * Finds where the samples of a WAV file lie and how they are declared, without reading the samples
 * themselves. openSoundFile opens and measures a file, and readWavLayout then walks its chunks
 * through SoundBytes::read, which serves memory and disk alike and checks each request against
 * size. A wrong or cut-off tag at the start ends with a message in problem, while damage further
 * on is only logged and leaves the layout filled as far as the walk got.
 */
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/WavFile.h>
#include <Tesk/IO/Reader.h>
#include <Tesk/Log.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace Tesk {

namespace {

// A tag made printable for a message.
void printableId(const uint8_t* id, char out[5]) {
  // Bytes outside 32 to 126 become '?', so a zero byte in a damaged tag cannot cut the message
  // short.
  for (int i = 0; i < 4; ++i) out[i] = id[i] >= 32 && id[i] < 127 ? (char)id[i] : '?';
  out[4] = 0;
}

}  // namespace

bool SoundBytes::read(uint64_t offset, void* out, size_t count) {
  // Subtracting after the first test cannot wrap, whereas offset + count could for a huge offset.
  if (offset > size || count > size - offset) return false;
  if (memory) {
    memcpy(out, memory + offset, count);
    return true;
  }
  // Seeking on each call makes reads independent of one another and of openSoundFile, which leaves
  // the file positioned at its end.
  return fseek(file, (long)offset, SEEK_SET) == 0 && fread(out, 1, count, file) == count;
}

int openSoundFile(const char* filename, FILE*& file, uint64_t& size) {
  file = fopen(filename, "rb");
  if (!file) return errno;
  struct stat status;
  long length = -1;
  // On Linux fopen can open a directory for reading, so the mode is checked too; length stays -1
  // when a step fails.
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

bool readWavLayout(const char* name, SoundBytes& in, char* problem, WavLayout& layout) {
  layout = WavLayout();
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
  // With 4 to 11 bytes only the first tag is read, so a short file of another kind is reported by
  // its tag, not as a truncated WAV file.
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
    // Cannot wrap below zero: the header was just read, so body is at most in.size.
    uint64_t available = in.size - body;
    if (length > available) {
      char printable[5];
      printableId(id, printable);
      log(Warning, "The WAV chunk \"%s\" in %s is %u bytes long, but the file holds only %u of them; using those",
          printable, name, length, (unsigned)available);
    }
    if (memcmp(id, "fmt ", 4) == 0) {
      uint8_t format[16];
      // The read is all or nothing: with fewer than 16 bytes left in the file, the fields keep
      // their earlier values.
      if (in.read(body, format, 16)) {
        layout.channels = Reader::readU16LE(format + 2);
        layout.sampleRate = (int)Reader::readU32LE(format + 4);
        layout.bitsPerSample = Reader::readU16LE(format + 14);
      }
    } else if (memcmp(id, "data", 4) == 0) {
      // A later "data" chunk replaces an earlier one.
      layout.haveData = true;
      layout.dataOffset = body;
      // A chunk declaring 1000 bytes with 600 left gives 600.
      layout.dataLength = (uint32_t)(length < available ? length : available);
    }
    // The next chunk follows the body directly (no padding byte).
    offset = body + length;
  }
  return true;
}

}  // namespace Tesk
