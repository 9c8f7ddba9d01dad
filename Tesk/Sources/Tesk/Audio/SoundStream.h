#pragma once

#include <cstdint>

struct stb_vorbis;

namespace Tesk {

// An Ogg Vorbis file kept compressed in memory and decoded one frame at a
// time while it plays, optionally looping. nextSample hands out the samples
// as the mixer wants them: left, right, left, right, ...
class SoundStream {
 public:
  // Reads the whole file (a missing file ends the program). A file that is
  // not Ogg Vorbis gives a silent stream that never ends.
  SoundStream(const char* filename, bool looping);
  // The same on a copy of bytes already in memory.
  SoundStream(const uint8_t* bytes, int byteCount, bool looping);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  float nextSample();
  // Back to the start: plays again after it has ended.
  void reset();
  // In seconds, 0 without decoder.
  float length();
  float position();

  float volume() const { return volumeValue; }
  void setVolume(float value) { volumeValue = value; }
  bool ended() const { return endedFlag; }
  int channelCount() const { return channels; }
  int rate() const { return sampleRate; }
  bool looping() const { return loopingFlag; }
  void setLooping(bool value) { loopingFlag = value; }

 private:
  void open(const uint8_t* bytes, int byteCount);
  bool decodeFrame();

  stb_vorbis* decoder;
  int channels;
  int sampleRate;
  bool loopingFlag;
  float volumeValue;
  bool halfServed;
  bool repeatPending;
  bool endedFlag;
  float frame[2];
  uint8_t* fileData;
  uint8_t* decoderMemory;  // the decoder's working memory
};

}  // namespace Tesk
