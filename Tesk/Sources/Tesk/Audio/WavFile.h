#pragma once

#include <cstdint>
#include <cstdio>

namespace Tesk {

// The bytes of a sound file: all of them in memory, or an open file read
// piece by piece as the reader asks for them, so that a long piece of music
// is never held twice.
struct SoundBytes {
  const uint8_t* memory;
  FILE* file;
  uint64_t size;

  // Copies count bytes from offset on into out; false when the file does
  // not hold them all or cannot be read.
  bool read(uint64_t offset, void* out, size_t count);
};

// Opens a file and measures it; returns 0, or the errno value that says why
// it cannot be read. The size must fit a signed 32-bit count, as for every
// file the engine reads; a directory cannot be measured.
int openSoundFile(const char* filename, FILE*& file, uint64_t& size);

// What a WAV file declares and where its samples are. Without a "data"
// chunk the file holds no samples (haveData false).
struct WavLayout {
  uint16_t channels = 0;
  int sampleRate = 0;
  uint16_t bitsPerSample = 0;
  bool haveData = false;
  uint64_t dataOffset = 0;
  uint32_t dataLength = 0;  // no more than the file holds
};

// Reads the tags and chunks of a WAV file, each chunk after the pad byte of
// an odd-sized one, up to the end the RIFF size gives. Returns false with the
// message in problem (Sound::PROBLEM_SIZE bytes) when the file is not a WAV
// file at all, or when its format cannot be played: none, not PCM, no
// channels, samples of other than 16 bits, or a rate of 0. Other damaged
// chunks are logged as warnings and read as far as they go.
bool readWavLayout(const char* name, SoundBytes& in, char* problem, WavLayout& layout);

}  // namespace Tesk
