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

const uint16_t PCM_FORMAT = 1;
const uint16_t EXTENSIBLE_FORMAT = 0xFFFE;

// The formats a WAV file is most often found in, named for a message.
const char* formatName(uint16_t code) {
  switch (code) {
    case 2: return "Microsoft ADPCM";
    case 3: return "IEEE floating point";
    case 6: return "A-law";
    case 7: return "mu-law";
    case 0x11: return "IMA ADPCM";
    case 0x55: return "MPEG layer 3";
    default: return "not PCM";
  }
}

// Whether the engine can play what the format says: 16-bit PCM samples
// (played as stereo whatever the channel count), with at least one channel
// and a rate. False with the message in problem when it cannot.
bool playable(const char* name, bool haveFormat, uint16_t formatCode, uint16_t subFormatCode, const WavLayout& layout,
              char* problem) {
  const int size = Sound::PROBLEM_SIZE;
  if (!haveFormat) {
    snprintf(problem, size,
             "Could not load sound %s: it has no \"fmt \" chunk, so the layout of its samples is unknown.", name);
    return false;
  }
  const uint16_t code = formatCode == EXTENSIBLE_FORMAT ? subFormatCode : formatCode;
  if (code != PCM_FORMAT) {
    if (formatCode == EXTENSIBLE_FORMAT)
      snprintf(problem, size,
               "Could not load sound %s: its samples are in format %u (%s) of the extensible format; only PCM (1) is "
               "played.",
               name, code, formatName(code));
    else
      snprintf(problem, size, "Could not load sound %s: its samples are in format %u (%s); only PCM (1) is played.",
               name, code, formatName(code));
    return false;
  }
  if (layout.channels == 0) {
    snprintf(problem, size, "Could not load sound %s: its format declares no channels.", name);
    return false;
  }
  if (layout.bitsPerSample != 16) {
    snprintf(problem, size, "Could not load sound %s: its samples are %u bits each; only 16-bit samples are played.",
             name, layout.bitsPerSample);
    return false;
  }
  if (layout.sampleRate <= 0) {
    snprintf(problem, size, "Could not load sound %s: its format declares a sample rate of %u.", name,
             (unsigned)layout.sampleRate);
    return false;
  }
  return true;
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

  // Chunks follow the tags, up to the end that the RIFF size gives (it counts
  // the bytes after itself). Offsets are 64-bit: chunk lengths come from the
  // file and may be anything.
  const uint64_t riffEnd = (uint64_t)riffSize + 8;
  uint64_t offset = 12;
  bool haveFormat = false;
  uint16_t formatCode = 0;
  uint16_t subFormatCode = 0;
  while (offset + 8 <= riffEnd) {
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
    const bool isFormat = memcmp(id, "fmt ", 4) == 0;
    if (length > available && !isFormat) {
      char printable[5];
      printableId(id, printable);
      log(Warning, "The WAV chunk \"%s\" in %s is %u bytes long, but the file holds only %u of them; using those",
          printable, name, length, (unsigned)available);
    }
    if (isFormat) {
      if (length < 16) {
        snprintf(problem, Sound::PROBLEM_SIZE,
                 "Could not load sound %s: its \"fmt \" chunk is %u bytes long, shorter than the 16 of a format.", name,
                 length);
        return false;
      }
      uint8_t format[26];
      if (length > available || !in.read(body, format, 16)) {
        snprintf(problem, Sound::PROBLEM_SIZE, "Could not load sound %s: the file ends inside its \"fmt \" chunk.",
                 name);
        return false;
      }
      haveFormat = true;
      formatCode = Reader::readU16LE(format);
      layout.channels = Reader::readU16LE(format + 2);
      layout.sampleRate = (int)Reader::readU32LE(format + 4);
      layout.bitsPerSample = Reader::readU16LE(format + 14);
      // WAVE_FORMAT_EXTENSIBLE names its samples' format in a sub-format
      // GUID, whose first two bytes are the format code proper.
      subFormatCode = 0;
      if (formatCode == EXTENSIBLE_FORMAT && length >= 26 && in.read(body, format, 26))
        subFormatCode = Reader::readU16LE(format + 24);
    } else if (memcmp(id, "data", 4) == 0) {
      // A later "data" chunk replaces an earlier one.
      layout.haveData = true;
      layout.dataOffset = body;
      layout.dataLength = (uint32_t)(length < available ? length : available);
    }
    // The next chunk follows the body, after a pad byte when the body's
    // length is odd, as RIFF keeps chunks at even offsets.
    offset = body + length + (length & 1);
  }
  return playable(name, haveFormat, formatCode, subFormatCode, layout, problem);
}

}  // namespace Tesk
