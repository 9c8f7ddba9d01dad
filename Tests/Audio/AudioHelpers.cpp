// Helper programs inside the audio test executable. The sound output is
// process-wide state with a thread of its own, and some tests need it set up
// with an environment of its own (ALSA_CONFIG_PATH): the tests start this
// executable again with BRASTEL_AUDIO_HELPER naming the helper, which then
// runs before the test framework and ends the process.
//
//   pattern  plays a fixed pattern of floats straight from the producer
//   play     plays BRASTEL_AUDIO_SOUND through the mixer at
//            BRASTEL_AUDIO_PITCH for BRASTEL_AUDIO_SECONDS (or until
//            BRASTEL_AUDIO_FRAMES frames were produced); with
//            BRASTEL_AUDIO_STALL_MS the producer stalls once that long,
//            once the device plays steadily, and with
//            BRASTEL_AUDIO_CALLS_AFTER_STALL the helper ends after that
//            many calls after the stall; with BRASTEL_AUDIO_LOOP=1 the
//            sound plays in a loop; with BRASTEL_AUDIO_PLAY_ON=1 a device
//            that cannot be set up at the start is waited for, not fatal
//   shots    plays BRASTEL_AUDIO_SOUND again and again from this thread for
//            BRASTEL_AUDIO_SECONDS while the output thread mixes, setting
//            the shared sound's volume before every play as the game's
//            shots and explosions do
//
// Each prints name=value lines about what it saw.

#include <Tesk/Audio/Mixer.h>
#include <Tesk/Audio/Sound.h>
#include <Tesk/Audio/SoundOutput.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Tesk;

namespace {

std::atomic<long> producedFrames{0};
std::atomic<int> producerCalls{0};
std::atomic<int> largestRequest{0};
std::atomic<double> threadCpuSeconds{0};
long frameLimit = 0;
int stallMilliseconds = 0;
int callsAfterStallLimit = 0;
std::atomic<int> callsAfterStall{0};
bool stalled = false;
// The calls in a row that came soon after the one before: the device takes
// samples as fast as it plays them. (A sound server's fresh sink can hold
// the first turns for a second or two.)
int steadyCalls = 0;
double lastCall = 0;

double env(const char* name, double fallback) {
  const char* value = getenv(name);
  return value && *value ? atof(value) : fallback;
}

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Bookkeeping around every producer call, on the output thread.
void account(int samples) {
  producerCalls++;
  if (samples / 2 > largestRequest) largestRequest = samples / 2;
  producedFrames += samples / 2;
  if (stalled) callsAfterStall++;
  timespec cpu;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  threadCpuSeconds = cpu.tv_sec + cpu.tv_nsec * 1e-9;
  double t = now();
  steadyCalls = t - lastCall < 0.25 ? steadyCalls + 1 : 0;
  lastCall = t;
  if (stallMilliseconds > 0 && !stalled && steadyCalls == 2) {
    // The thread is late: the device runs dry meanwhile.
    usleep(stallMilliseconds * 1000);
    stalled = true;
  }
  if (frameLimit > 0 && producedFrames >= frameLimit) SoundOutput::stop();
  if (callsAfterStallLimit > 0 && callsAfterStall >= callsAfterStallLimit) SoundOutput::stop();
}

// The first frames are (1, -1), (0.49999, -0.49999), (-1, 1); then frame f
// has left (f % 1000) / 1000 and right its negative.
void patternProducer(int samples) {
  static long frame = 0;
  static const float firstFrames[3][2] = {{1.0f, -1.0f}, {0.49999f, -0.49999f}, {-1.0f, 1.0f}};
  for (int k = 0; k < samples; k += 2, ++frame) {
    float l = frame < 3 ? firstFrames[frame][0] : (frame % 1000) / 1000.0f;
    float r = frame < 3 ? firstFrames[frame][1] : -l;
    SoundOutput::ring.put(l);
    SoundOutput::ring.put(r);
  }
  account(samples);
}

void mixerProducer(int samples) {
  Mixer::mix(samples);
  account(samples);
}

void waitForEnd(double seconds) {
  double end = now() + seconds;
  while (now() < end && (frameLimit == 0 || producedFrames < frameLimit) &&
         (callsAfterStallLimit == 0 || callsAfterStall < callsAfterStallLimit))
    usleep(10000);
  SoundOutput::stop();
}

void report(double seconds) {
  printf("frames=%ld\ncalls=%d\nlargest=%d\nrate=%d\nthreadCpu=%f\nwall=%f\ncallsAfterStall=%d\n",
         producedFrames.load(), producerCalls.load(), largestRequest.load(), SoundOutput::rate(),
         threadCpuSeconds.load(), seconds, callsAfterStall.load());
}

int runHelper(const char* name) {
  frameLimit = (long)env("BRASTEL_AUDIO_FRAMES", 0);
  stallMilliseconds = (int)env("BRASTEL_AUDIO_STALL_MS", 0);
  callsAfterStallLimit = (int)env("BRASTEL_AUDIO_CALLS_AFTER_STALL", 0);
  double seconds = env("BRASTEL_AUDIO_SECONDS", 10);
  double start = now();
  if (strcmp(name, "pattern") == 0) {
    // As the game does: the device's set-up begun on its own thread, other
    // work meanwhile, then the start.
    if (env("BRASTEL_AUDIO_PREPARE", 0) != 0) {
      SoundOutput::prepare();
      usleep(20000);
    }
    SoundOutput::sampleProducer = patternProducer;
    SoundOutput::start();
    waitForEnd(seconds);
  } else if (strcmp(name, "play") == 0) {
    Mixer::init();
    static Sound sound(getenv("BRASTEL_AUDIO_SOUND"));
    SoundOutput::sampleProducer = mixerProducer;
    Mixer::play(&sound, (float)env("BRASTEL_AUDIO_PITCH", 1), env("BRASTEL_AUDIO_LOOP", 0) != 0);
    if (env("BRASTEL_AUDIO_PLAY_ON", 0) != 0) SoundOutput::setUpFailure = SoundOutput::SetUpFailure::PlayOn;
    SoundOutput::start();
    waitForEnd(seconds);
  } else if (strcmp(name, "shots") == 0) {
    Mixer::init();
    static Sound sound(getenv("BRASTEL_AUDIO_SOUND"));
    SoundOutput::sampleProducer = mixerProducer;
    SoundOutput::start();
    double end = now() + seconds;
    int plays = 0;
    while (now() < end) {
      sound.setVolume(plays % 2 ? 0.3f : 0.6f);
      Mixer::play(&sound, 0.5f + (plays % 16) / 10.0f);
      ++plays;
      usleep(2000);
    }
    SoundOutput::stop();
    printf("plays=%d\n", plays);
  } else {
    fprintf(stderr, "unknown helper %s\n", name);
    return 2;
  }
  report(now() - start);
  return 0;
}

struct HelperDispatch {
  HelperDispatch() {
    const char* helper = getenv("BRASTEL_AUDIO_HELPER");
    if (!helper) return;
    int status = runHelper(helper);
    fflush(stdout);
    fflush(stderr);
    _exit(status);
  }
} dispatch;

}  // namespace
