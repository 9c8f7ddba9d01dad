#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <Tesk/Audio/VorbisDecoder.h>

struct stb_vorbis;

namespace Tesk {

// An Ogg Vorbis file kept compressed in memory and decoded a block of frames
// at a time while it plays, or a WAV file read from the disk a block at a
// time (openWav), optionally looping. nextSample hands out the samples as the
// mixer wants them: left, right, left, right, ..., each within full scale
// (-1 to 1) as a Sound's are. A chained Ogg file plays its links one after
// the other, as long as they have the channels and rate of the first (the
// rest is left out with one warning naming the file).
class SoundStream {
 public:
  // A WAV file played from the disk as it goes, so that a long piece of
  // music is never held in memory. Like a Sound, its samples are played as
  // 16-bit stereo at the output's rate whatever the file declares. Returns
  // nullptr with the message a Sound would give in problem
  // (Sound::PROBLEM_SIZE bytes) when the file cannot be opened or is not a
  // WAV file. A file that cannot be read later goes on as silence.
  static SoundStream* openWav(const char* filename, bool looping, char* problem);

  // Reads the whole file (a missing file ends the program). A file that is
  // not Ogg Vorbis gives a silent stream that never ends.
  SoundStream(const char* filename, bool looping);
  // The same on a copy of bytes already in memory; name is used in warnings.
  SoundStream(const uint8_t* bytes, int byteCount, bool looping, const char* name = "an Ogg Vorbis stream in memory");
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  float nextSample();
  // The next count samples into out, as count calls of nextSample would
  // give them, stopping after the sample with which the stream ends.
  // Returns the number of samples written.
  int nextSamples(float* out, int count);
  // Back to the start: plays again after it has ended.
  void reset();
  // In seconds, 0 without decoder.
  float length();
  float position();

  // The volume may be set on any thread while the mixer reads it on the
  // output thread.
  float volume() const { return volumeValue.load(std::memory_order_relaxed); }
  void setVolume(float value) { volumeValue.store(value, std::memory_order_relaxed); }
  bool ended() const { return endedFlag; }
  int channelCount() const { return channels; }
  int rate() const { return sampleRate; }
  bool looping() const { return loopingFlag; }
  void setLooping(bool value) { loopingFlag = value; }

 private:
  // Frames are decoded this many at a time and handed out one by one.
  static const int DECODE_BLOCK_FRAMES = 1024;

  explicit SoundStream(bool looping);
  void open(const uint8_t* bytes, int byteCount, const char* name);
  bool openLink(int index);
  bool playable() const { return decoder != nullptr || wavFile >= 0; }
  void rewind();
  bool readWavBlock();
  bool decodeFrame();
  bool decodeBlock();
  float serve();

  stb_vorbis* decoder;
  int channels;
  int sampleRate;
  bool loopingFlag;
  std::atomic<float> volumeValue;
  bool halfServed;
  bool repeatPending;
  bool endedFlag;
  float frame[2];
  // Decoded frames of the first (at most two) channels, interleaved, and
  // the next one to hand out.
  float decoded[2 * DECODE_BLOCK_FRAMES];
  int decodedFrames;
  int decodedPosition;
  uint8_t* fileData;
  uint8_t* decoderMemory;  // the decoder's working memory
  // The links of the Ogg file that are played, the one being decoded, and
  // the samples of each link (frames of all channels) and of them all.
  std::vector<VorbisLink> links;
  std::vector<uint32_t> linkSamples;
  int link;
  uint64_t totalSamples;
  // A WAV file's descriptor (-1 for Ogg Vorbis), where its samples start,
  // how many frames it holds and the next one to read.
  int wavFile;
  uint64_t wavDataOffset;
  uint32_t wavFrames;
  uint32_t wavNextFrame;
};

}  // namespace Tesk
