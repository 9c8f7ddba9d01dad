#pragma once

#include <cstdint>

namespace Tesk {

// A short piece of audio decoded completely into memory, from a WAV or an Ogg
// Vorbis file. The mixer plays it from left and right, always as 16-bit
// stereo whatever the file declares: it has size / 4 frames.
class Sound {
 public:
  // An empty sound: no data, no frames.
  Sound();
  // Loads the file: a name ending in ".wav" is read as WAV, one ending in
  // ".ogg" as Ogg Vorbis (case-sensitive); any other name gives an empty
  // sound. A missing file ends the program.
  explicit Sound(const char* filename);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // The same loads from a file's bytes already in memory; name is only used
  // in warnings. A WAV without the "RIFF" or "WAVE" tag ends the program
  // with "Unknown error".
  void loadWav(const char* name, const uint8_t* bytes, int byteCount);
  void loadOgg(const char* name, const uint8_t* bytes, int byteCount);

  float volume() const { return volumeValue; }
  void setVolume(float value) { volumeValue = value; }
  int frames() const { return size / 4; }

  uint16_t channels;       // declared by the file, not used for playing
  int sampleRate;          // declared by the file (44100 for Ogg), not used for playing
  uint16_t bitsPerSample;  // declared by the file (16 for Ogg), not used for playing
  uint8_t* data;           // interleaved 16-bit little-endian left/right pairs
  int16_t* left;           // size / 4 left samples
  int16_t* right;          // size / 4 right samples
  int size;                // length of data in bytes

 private:
  void clear();
  void split();
  float volumeValue;
};

}  // namespace Tesk
