#pragma once

// Helpers for the audio tests: WAV files built byte by byte, Ogg Vorbis
// fixtures encoded with oggenc, temporary folders, helper processes and
// measurements of recorded sound.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class Sound;
}

namespace AudioTest {

typedef std::vector<uint8_t> Bytes;

void appendU16(Bytes& bytes, uint16_t value);
void appendU32(Bytes& bytes, uint32_t value);
void appendTag(Bytes& bytes, const char* tag);

// One chunk of a WAV file: its id, the length its header declares and its
// body (which may be shorter or longer than the declared length).
struct Chunk {
  std::string id;
  uint32_t declaredLength;
  Bytes body;
};

// A "fmt " chunk: 16-bit PCM unless told otherwise.
Chunk fmtChunk(int channels, int rate, int bits = 16, uint16_t format = 1);
// A "fmt " chunk of WAVE_FORMAT_EXTENSIBLE with 16-bit samples of the
// sub-format (1 for PCM).
Chunk extensibleFmtChunk(int channels, int rate, uint16_t subFormat);
// A "data" chunk of interleaved 16-bit samples.
Chunk dataChunk(const std::vector<int16_t>& samples);
Chunk chunk(const std::string& id, const Bytes& body);
// "RIFF", the size (the file length - 8 unless given), "WAVE", the chunks.
Bytes wavFile(const std::vector<Chunk>& chunks, int64_t riffSize = -1);
// A 16-bit WAV of the given interleaved samples.
Bytes simpleWav(const std::vector<int16_t>& samples, int channels = 2, int rate = 44100);
// A stereo sound made from its left and right samples, loaded as a WAV from
// memory, at the given volume.
std::unique_ptr<Tesk::Sound> soundOf(const std::vector<int16_t>& left, const std::vector<int16_t>& right,
                                     float volume = 1.0f);

// Interleaved 16-bit samples of a sine tone: every channel the same.
std::vector<int16_t> sine(double frequency, int rate, int frames, int channels, double amplitude);

// A temporary folder, removed with everything in it at destruction.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
  std::string file(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);

// Encodes a WAV file with oggenc into an Ogg Vorbis file; returns its path,
// or "" when oggenc failed.
std::string encodeOgg(const TempDir& dir, const std::string& name, const std::vector<int16_t>& samples, int channels,
                      int rate);

// Runs this test program again as one of the helper programs in
// AudioHelpers.cpp (selected with BRASTEL_AUDIO_HELPER), with extra
// environment entries.
struct HelperResult {
  int exitStatus;
  std::string out;
  std::string err;
};
HelperResult runHelper(const std::string& helper, const std::vector<std::string>& environment,
                       double timeoutSeconds = 20);

// A value "name=value" from a helper's output, or fallback.
double outputValue(const std::string& out, const std::string& name, double fallback = -1);

// The frequency of a tone in one channel of interleaved 16-bit samples, from
// its rising zero crossings (ignoring near-silence).
double toneFrequency(const std::vector<int16_t>& samples, int channels, int channel, int rate);

// An ALSA configuration whose "default" device writes raw 16-bit samples
// into rawPath (the ALSA file plugin over the null device).
std::string fileCaptureConfig(const std::string& rawPath);

}  // namespace AudioTest
