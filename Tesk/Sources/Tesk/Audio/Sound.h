#pragma once

#include <cstdint>

namespace Tesk {

// A short piece of audio decoded completely into memory, from a WAV or an Ogg
// Vorbis file. The mixer plays it from left and right, always as 16-bit
// stereo whatever the file declares: it has size / 4 frames.
class Sound {
 public:
  // The longest problem text that load hands back, with its terminator.
  static const int PROBLEM_SIZE = 1200;

  // An empty sound: no samples, no frames.
  Sound();
  // Loads the file: a name ending in ".wav" is read as WAV, one ending in
  // ".ogg" as Ogg Vorbis (case-sensitive); any other name gives an empty
  // sound. A missing file, a WAV file that is not one or one whose format
  // cannot be played (see readWavLayout) ends the program with a message
  // that names the file and what is wrong with it.
  explicit Sound(const char* filename);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Loads as the constructor does, but on a file that would end the program
  // it returns false with the message in problem (PROBLEM_SIZE bytes) and
  // leaves an empty sound. Writes nothing to the log but the warnings about
  // damaged chunks, so it may run on a thread of its own.
  bool load(const char* filename, char* problem);

  // The same loads from a file's bytes already in memory; name is used in
  // messages. A WAV file that the constructor would refuse ends the program.
  void loadWav(const char* name, const uint8_t* bytes, int byteCount);
  void loadOgg(const char* name, const uint8_t* bytes, int byteCount);

  // Taken by Mixer::play, on the caller's thread, each time the sound starts.
  float volume() const { return volumeValue; }
  void setVolume(float value) { volumeValue = value; }
  int frames() const { return size / 4; }

  uint16_t channels;       // declared by the file, not used for playing
  int sampleRate;          // declared by the file (44100 for Ogg), not used for playing
  uint16_t bitsPerSample;  // declared by the file (16 for Ogg), not used for playing
  int16_t* left;           // size / 4 left samples
  int16_t* right;          // size / 4 right samples
  int size;                // bytes of 16-bit stereo sample data the sound was made from

 private:
  void clear();
  float volumeValue;
};

}  // namespace Tesk
