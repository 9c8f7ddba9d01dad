// The cost of sound: the mixer producing one second of output under various
// loads, reported as a multiple of real time ("x_realtime": seconds of
// sound mixed per second), and the share of a core that the output thread
// takes while it plays through the sound server ("cpu_percent"; needs the
// sound server, see scripts/services.sh).

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <Tesk/Audio/SoundStream.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IO/Reader.h>
#include <Tesk/Threads.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Support/ReferenceMixer.h"

using namespace Tesk;

namespace {

const int RATE = 44100;

void appendU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
void appendU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}

// A stereo 16-bit WAV file of a sine.
std::vector<uint8_t> sineWav(double frequency, int frames) {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  appendU32(b, 36 + frames * 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  appendU32(b, 16);
  appendU16(b, 1);
  appendU16(b, 2);
  appendU32(b, RATE);
  appendU32(b, RATE * 4);
  appendU16(b, 4);
  appendU16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  appendU32(b, frames * 4);
  for (int i = 0; i < frames; ++i) {
    int16_t v = (int16_t)(8000 * std::sin(2 * M_PI * frequency * i / RATE));
    appendU16(b, (uint16_t)v);
    appendU16(b, (uint16_t)v);
  }
  return b;
}

// Sixteen different tones of 5 seconds, loaded once.
std::vector<std::unique_ptr<Sound>>& sounds() {
  static std::vector<std::unique_ptr<Sound>> all;
  if (all.empty()) {
    for (int i = 0; i < Mixer::CHANNEL_COUNT; ++i) {
      std::vector<uint8_t> wav = sineWav(220 + 40 * i, 5 * RATE);
      all.emplace_back(new Sound());
      all.back()->loadWav("bench.wav", wav.data(), (int)wav.size());
    }
  }
  return all;
}

// An Ogg Vorbis file of 3 seconds of music-like noise, encoded with oggenc.
std::string oggFile() {
  static std::string path;
  if (path.empty()) {
    std::string wav = "/tmp/tesk-audio-bench-" + std::to_string(getpid()) + ".wav";
    std::string ogg = "/tmp/tesk-audio-bench-" + std::to_string(getpid()) + ".ogg";
    std::vector<uint8_t> bytes = sineWav(330, 3 * RATE);
    // Noise on top, so the encoder has real work in every band.
    srand(1);
    for (size_t i = 44; i < bytes.size(); i += 2) bytes[i] ^= (uint8_t)(rand() & 0x3f);
    FILE* f = fopen(wav.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    std::string command = "oggenc -Q -q 5 -o " + ogg + " " + wav;
    if (system(command.c_str()) != 0) fprintf(stderr, "oggenc failed\n");
    remove(wav.c_str());
    path = ogg;
  }
  return path;
}

// The stream keeps its own copy of the file, which can go at once.
SoundStream& stream() {
  static SoundStream music(oggFile().c_str(), true);
  static bool removed = remove(oggFile().c_str()) == 0;
  (void)removed;
  return music;
}

// Starts the load: soundCount sounds at pitches from 0.5 to 2, and the
// stream when withStream.
void startLoad(int soundCount, bool withStream) {
  static bool initialised = false;
  if (!initialised) {
    Mixer::init();
    initialised = true;
  }
  for (auto& sound : sounds()) Mixer::stop(sound.get());
  Mixer::stop(&stream());
  SoundOutput::sampleProducer = Mixer::mix;
  for (int i = 0; i < soundCount; ++i) Mixer::play(sounds()[i].get(), 0.5f + 1.5f * i / 15);
  if (withStream) {
    stream().reset();
    Mixer::play(&stream());
  }
}

// One second of output, in turns of 4410 frames as the output thread asks.
void mixOneSecond() {
  for (int turn = 0; turn < 10; ++turn) {
    SoundOutput::ring.reset();
    Mixer::mix(2 * RATE / 10);
  }
  benchmark::DoNotOptimize(SoundOutput::ring.data[0]);
}

void mixBenchmark(benchmark::State& state, int soundCount, bool withStream) {
  sounds();
  if (withStream) stream();
  for (auto _ : state) {
    state.PauseTiming();
    startLoad(soundCount, withStream);
    state.ResumeTiming();
    mixOneSecond();
  }
  state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_MixSixteenSoundsAndAStream(benchmark::State& state) { mixBenchmark(state, 16, true); }
void BM_MixSixteenSounds(benchmark::State& state) { mixBenchmark(state, 16, false); }
void BM_MixAStream(benchmark::State& state) { mixBenchmark(state, 0, true); }
void BM_MixOneSound(benchmark::State& state) { mixBenchmark(state, 1, false); }
void BM_MixSilence(benchmark::State& state) { mixBenchmark(state, 0, false); }

BENCHMARK(BM_MixSixteenSoundsAndAStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixSixteenSounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixAStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixOneSound)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixSilence)->Unit(benchmark::kMillisecond)->UseRealTime();

// The mixer's former shape, to measure against: the reference mixer, one
// sample at a time under a turn of the lock for each, as it used to run.
namespace PerSample {

ReferenceMixer mixer;
Mutex mutex;

void mix(int samples) {
  for (int k = 0; k < samples; ++k) {
    mutex.lock();
    float value = mixer.mixOne(k % 2 == 1);
    mutex.unlock();
    SoundOutput::ring.put(value);
  }
}

}  // namespace PerSample

double threadSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// One second of sixteen sounds and a stream with each shape in turn, the
// same load for both; the multiples of real time are taken over the CPU
// time of this thread, which other work on a shared machine does not
// inflate.
void BM_BlocksAgainstPerSample(benchmark::State& state) {
  sounds();
  static SoundStream oldStream(oggFile().c_str(), true);
  stream();
  PerSample::mutex.create();
  double blockSeconds = 0, perSampleSeconds = 0;
  int rounds = 0;
  for (auto _ : state) {
    startLoad(16, true);
    for (int i = 0; i < 16; ++i) {
      PerSample::mixer.sounds[i].sound = nullptr;
      PerSample::mixer.play(sounds()[i].get(), 0.5f + 1.5f * i / 15);
    }
    oldStream.reset();
    PerSample::mixer.streams[0] = nullptr;
    PerSample::mixer.play(&oldStream);
    // Which goes first alternates, so that neither always finds the caches
    // warmed by the other.
    for (int turn = 0; turn < 2; ++turn) {
      bool block = (turn + rounds) % 2 == 0;
      double start = threadSeconds();
      for (int part = 0; part < 10; ++part) {
        SoundOutput::ring.reset();
        if (block) {
          Mixer::mix(2 * RATE / 10);
        } else {
          PerSample::mix(2 * RATE / 10);
        }
      }
      (block ? blockSeconds : perSampleSeconds) += threadSeconds() - start;
    }
    benchmark::DoNotOptimize(SoundOutput::ring.data[0]);
    ++rounds;
  }
  state.counters["block_x_realtime"] = rounds / blockSeconds;
  state.counters["per_sample_x_realtime"] = rounds / perSampleSeconds;
  state.counters["ratio"] = perSampleSeconds / blockSeconds;
}

BENCHMARK(BM_BlocksAgainstPerSample)->Unit(benchmark::kMillisecond)->MinTime(3);

// A WAV file of 66 s, the war theme's length, written once.
std::string musicFile() {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/tesk-audio-bench-music-" + std::to_string(getpid()) + ".wav";
    std::vector<uint8_t> bytes = sineWav(220, 66 * RATE);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return path;
}

double wallSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void BM_LoadMusic(benchmark::State& state) {
  std::string path = musicFile();
  double newSeconds = 0, formerSeconds = 0;
  int rounds = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      bool former = (turn + rounds) % 2 == 0;
      double start = wallSeconds();
      if (former) {
        // The whole file, a copy of its samples (which was kept), the split.
        FileReader reader(path.c_str());
        uint8_t* bytes = reader.readAll();
        int size = reader.size() - 44;
        uint8_t* data = new uint8_t[size];
        memcpy(data, bytes + 44, size);
        int frames = size / 4;
        int16_t* left = new int16_t[frames];
        int16_t* right = new int16_t[frames];
        for (int i = 0; i < frames; ++i) {
          left[i] = Reader::readS16LE(data + 4 * i);
          right[i] = Reader::readS16LE(data + 4 * i + 2);
        }
        benchmark::DoNotOptimize(left[frames / 2] + right[frames / 2]);
        delete[] data;
        delete[] left;
        delete[] right;
      } else {
        Sound sound;
        char problem[Sound::PROBLEM_SIZE];
        sound.load(path.c_str(), problem);
        benchmark::DoNotOptimize(sound.left[sound.frames() / 2]);
      }
      (former ? formerSeconds : newSeconds) += wallSeconds() - start;
    }
    ++rounds;
  }
  state.counters["ms_per_load"] = 1000 * newSeconds / rounds;
  state.counters["former_ms_per_load"] = 1000 * formerSeconds / rounds;
  state.counters["ratio"] = formerSeconds / newSeconds;
  remove(path.c_str());
}

BENCHMARK(BM_LoadMusic)->Unit(benchmark::kMillisecond)->Iterations(20);

// The output thread's own CPU time, read on that thread at every turn.
std::atomic<double> outputThreadCpu{0};

void measuringProducer(int samples) {
  Mixer::mix(samples);
  timespec cpu;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  outputThreadCpu = cpu.tv_sec + cpu.tv_nsec * 1e-9;
}

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Plays through ALSA's default device for 5 seconds after one of warming
// up (opening the device and the sound server's start), and reports the
// output thread's CPU time over those 5 seconds as a share of one core.
void outputThreadBenchmark(benchmark::State& state, int soundCount, bool withStream) {
  const char* monitor = getenv("BRASTEL_SINK_MONITOR");
  if (!monitor || !*monitor) {
    state.SkipWithError("no sound server: source scripts/services.sh and start_services first");
    for (auto _ : state) {
    }
    return;
  }
  sounds();
  if (withStream) stream();
  double share = 0;
  for (auto _ : state) {
    startLoad(soundCount, withStream);
    SoundOutput::sampleProducer = measuringProducer;
    SoundOutput::start();
    sleep(1);
    double cpuStart = outputThreadCpu, wallStart = now();
    sleep(5);
    double cpu = outputThreadCpu - cpuStart, wall = now() - wallStart;
    SoundOutput::stop();
    share = cpu / wall;
  }
  state.counters["cpu_percent"] = 100 * share;
}

void BM_OutputThreadPlayingOneSound(benchmark::State& state) { outputThreadBenchmark(state, 1, false); }
void BM_OutputThreadPlayingSixteenSoundsAndAStream(benchmark::State& state) {
  outputThreadBenchmark(state, 16, true);
}

BENCHMARK(BM_OutputThreadPlayingOneSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OutputThreadPlayingSixteenSoundsAndAStream)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
