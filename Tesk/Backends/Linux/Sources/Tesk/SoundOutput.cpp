// Sound output on Linux: one thread that feeds the ALSA playback device
// "default" with signed 16-bit stereo from the sample ring.
#include <Tesk/Audio/SoundOutput.h>

#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Tesk {
namespace SoundOutput {

SampleRing ring;
void (*sampleProducer)(int samples) = nullptr;
const char* failureAdvice = nullptr;
SetUpFailure setUpFailure = SetUpFailure::Exit;

namespace {

// The thread refills the device once half of its buffer is free (leaving
// about 56 ms to play of the sound server's 113 ms buffer at 44100), never
// later than this many frames. Waking for three quarters left about 32 ms to
// play while the thread was scheduled, mixed and wrote: on a loaded machine
// (the game's frame and the software renderer's threads taking both cores)
// it was often scheduled later than that, and the device ran dry.
const int AVAIL_MIN = 4096;

// What the thread waits for in turn: half the installed buffer, at most
// AVAIL_MIN frames.
int wakeThreshold = AVAIL_MIN;

std::atomic<bool> running{false};
std::atomic<bool> haveDevice{false};
std::atomic<int> deviceRate{0};
pthread_t outputThread;
bool threadStarted = false;
snd_pcm_t* pcm = nullptr;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...);

// What the set-up found wrong: a message with %s for ALSA's words, and the
// error; no message when the device is ready.
struct SetUpResult {
  const char* format;
  int error;
};

SetUpResult setUpDevice() {
  int err;
  if ((err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0)) < 0)
    return {"cannot open audio device default (%s)\n", err};

  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if ((err = snd_pcm_hw_params_any(pcm, hw)) < 0) return {"cannot initialize hardware parameter structure (%s)\n", err};
  if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
    return {"cannot set access type (%s)\n", err};
  if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE)) < 0)
    return {"cannot set sample format (%s)\n", err};
  unsigned rate = 44100;
  if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, 0)) < 0) return {"cannot set sample rate (%s)\n", err};
  if ((err = snd_pcm_hw_params_set_channels(pcm, hw, 2)) < 0) return {"cannot set channel count (%s)\n", err};
  // About 125 ms of buffer; the nearest size when the device refuses it.
  snd_pcm_uframes_t bufferSize = rate / 8;
  if ((err = snd_pcm_hw_params_set_buffer_size(pcm, hw, bufferSize)) < 0) {
    if (snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferSize) < 0) return {"cannot set buffer size (%s)\n", err};
  }
  if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return {"cannot set parameters (%s)\n", err};

  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  if ((err = snd_pcm_sw_params_current(pcm, sw)) < 0)
    return {"cannot initialize software parameters structure (%s)\n", err};
  // Half the buffer the device installed, which may differ from the one asked for.
  snd_pcm_uframes_t installedBuffer = bufferSize;
  snd_pcm_hw_params_get_buffer_size(hw, &installedBuffer);
  wakeThreshold = installedBuffer / 2 > 0 && installedBuffer / 2 < AVAIL_MIN ? (int)(installedBuffer / 2) : AVAIL_MIN;
  if ((err = snd_pcm_sw_params_set_avail_min(pcm, sw, (snd_pcm_uframes_t)wakeThreshold)) < 0)
    return {"cannot set minimum available count (%s)\n", err};
  if ((err = snd_pcm_sw_params_set_start_threshold(pcm, sw, 0U)) < 0) return {"cannot set start mode (%s)\n", err};
  if ((err = snd_pcm_sw_params(pcm, sw)) < 0) return {"cannot set software parameters (%s)\n", err};
  if ((err = snd_pcm_prepare(pcm)) < 0) return {"cannot prepare audio interface for use (%s)\n", err};
  deviceRate = (int)rate;
  return {nullptr, 0};
}

// Starts one of the output's threads at the lowest real-time priority where
// the system allows it (a user with a real-time limit, a privileged
// process), else with the default scheduling. Then the thread runs as soon
// as the device wants samples, however busy the processors are with the
// game's frames; it sleeps between its turns, so it takes little from them.
// The set-up thread gets it too: the sound server's client library starts
// its own thread when the device is opened, and that thread, which carries
// the samples to the server, inherits the priority of the thread that opens.
bool startAudioThread(pthread_t* thread, void* (*threadMain)(void*), void* argument) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  sched_param priority = {};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attributes, SCHED_FIFO);
  pthread_attr_setschedparam(&attributes, &priority);
  const bool realTime = pthread_create(thread, &attributes, threadMain, argument) == 0;
  pthread_attr_destroy(&attributes);
  return realTime || pthread_create(thread, nullptr, threadMain, argument) == 0;
}

// The set-up begun by prepare, on a thread of its own.
pthread_t setUpThread;
bool setUpRunning = false;
SetUpResult setUpResult = {nullptr, 0};

// When the application plays on without a device, the ALSA library's own
// lines about each failed step are left out: the output says it in one line.
SetUpResult setUpQuietlyIfPlayingOn() {
  if (setUpFailure == SetUpFailure::PlayOn) snd_lib_error_set_handler(ignoreAlsaError);
  SetUpResult result = setUpDevice();
  if (setUpFailure == SetUpFailure::PlayOn) snd_lib_error_set_handler(nullptr);
  // A half-opened device is closed, so that the thread starts from nothing.
  if (result.format && pcm) {
    snd_pcm_close(pcm);
    pcm = nullptr;
  }
  return result;
}

void* setUpThreadMain(void*) {
  setUpResult = setUpQuietlyIfPlayingOn();
  return nullptr;
}

// ALSA's plugins report each failed attempt to reach the sound server, and
// a failed recovery, on standard error; where the output reports the loss
// in a line of its own, those reports are left out.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// An underrun (the thread was late, or the sound server lost data) or a
// suspended device is made ready again, so that sound goes on; an underrun
// is reported once it is over. Returns 0 then, else the error that makes
// the device lost.
int recover(int error) {
  if (error != -EPIPE && error != -ESTRPIPE) return error;
  snd_lib_error_set_handler(ignoreAlsaError);
  int err = snd_pcm_recover(pcm, error, 1);
  snd_lib_error_set_handler(nullptr);
  if (err < 0) return err;
  if (error == -EPIPE) fprintf(stderr, "an xrun occured\n");
  return 0;
}

long writeToDevice(const int16_t* frames, int frameCount, void*) {
  snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, frameCount);
  if (written < 0) {
    int err = recover((int)written);
    written = err < 0 ? err : snd_pcm_writei(pcm, frames, frameCount);
  }
  return written;
}

// How a stretch of playing on the device ended.
enum class PlayEnd {
  Stopped,  // stop was called
  Failed,   // the producer did not deliver: a fault of the program, not the device
  Lost,     // the device failed beyond an xrun: the sound server went away, or the card
};

// Plays on the open device until it fails or stop is called; on a loss,
// *error holds ALSA's error code.
PlayEnd playOnDevice(int* error) {
  while (running) {
    int ready = snd_pcm_wait(pcm, 1000);
    if (ready < 0) {
      // The wait reports an underrun that happened while the thread slept.
      *error = recover(ready);
      if (*error == 0) continue;
      return PlayEnd::Lost;
    }
    snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
    // Some devices report ready long before AVAIL_MIN frames are free: the
    // sound server's plugin wakes on every period of a few milliseconds.
    // Sleep for the rest instead of turning two hundred times a second.
    if (avail >= 0 && avail < wakeThreshold && snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
      usleep((useconds_t)((wakeThreshold - avail) * 1000000LL / deviceRate));
      avail = snd_pcm_avail_update(pcm);
    }
    if (avail < 0) {
      *error = recover((int)avail);
      if (*error == 0) continue;
      return PlayEnd::Lost;
    }
    void (*producer)(int) = sampleProducer;
    if (!producer && avail > 0) return PlayEnd::Failed;
    if (producer) producer((int)avail * 2);
    long written = writeRingFrames(ring, (int)avail, writeToDevice, nullptr);
    if (written != avail) {
      // A failed write adds its (negative) error code to the sum.
      *error = written < 0 ? (int)written : -EIO;
      return PlayEnd::Lost;
    }
  }
  return PlayEnd::Stopped;
}

void closeDevice() {
  if (pcm) snd_pcm_close(pcm);
  pcm = nullptr;
}

double monotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

// While the device is away the producer is asked for samples at the
// device's rate all the same, in steps of this length, and they are dropped:
// the music and the sounds move on with the game, and when the device is
// back they are heard from where they are then.
const int SILENT_STEP_MICROSECONDS = 50000;
// The device is tried again this often (the loss counts as the first try).
const double REOPEN_SECONDS = 2.0;

// Goes on without a device: drives the producer with the clock and tries to
// open the device again every REOPEN_SECONDS. True once it is open again,
// false when stop was called first.
bool playWithoutDevice() {
  const int rate = deviceRate > 0 ? (int)deviceRate : 44100;
  snd_lib_error_set_handler(ignoreAlsaError);
  double lastTry = monotonicSeconds();
  double clock = lastTry;  // the time up to which samples were produced
  bool reopened = false;
  while (running && !reopened) {
    usleep(SILENT_STEP_MICROSECONDS);
    double now = monotonicSeconds();
    // Whole frames only; the rest of a frame counts towards the next step.
    long frames = (long)((now - clock) * rate);
    clock += (double)frames / rate;
    void (*producer)(int) = sampleProducer;
    while (producer && frames > 0) {
      int step = frames < OUTPUT_BLOCK_FRAMES ? (int)frames : OUTPUT_BLOCK_FRAMES;
      producer(step * 2);
      ring.readPosition = ring.writePosition;
      frames -= step;
    }
    if (now - lastTry < REOPEN_SECONDS) continue;
    lastTry = now;
    // ALSA reads its configuration once, and what "default" means may
    // depend on what ran then (its PulseAudio hook loads only while a server
    // runs): read afresh, a server started since is found.
    snd_config_update_free_global();
    if (setUpDevice().format) {
      closeDevice();
    } else {
      reopened = true;
    }
  }
  snd_lib_error_set_handler(nullptr);
  return reopened;
}

void* outputThreadMain(void* startWithoutDevice) {
  // Started without a device (its set-up failed and the application plays
  // on): first wait for one, as after a loss.
  if (startWithoutDevice) {
    if (!playWithoutDevice()) return nullptr;
    fprintf(stderr, "sound device open again\n");
  }
  for (;;) {
    haveDevice = true;
    int error = 0;
    PlayEnd end = playOnDevice(&error);
    if (end == PlayEnd::Failed) fprintf(stderr, "playback callback failed\n");
    if (end != PlayEnd::Lost) break;
    // One line for the loss, none for the attempts that follow: the game
    // plays on silently meanwhile.
    fprintf(stderr, "sound device lost (%s): trying to open it again every 2 s\n", snd_strerror(error));
    haveDevice = false;
    closeDevice();
    if (!playWithoutDevice()) break;
    fprintf(stderr, "sound device open again\n");
  }
  haveDevice = false;
  closeDevice();
  return nullptr;
}

}  // namespace

void prepare() {
  if (setUpRunning || threadStarted) return;
  setUpRunning = startAudioThread(&setUpThread, setUpThreadMain, nullptr);
}

void start() {
  ring.reset();
  // The set-up ends here, before the output thread exists: a failure ends
  // the process from the thread that runs the start-up, never from a second
  // thread while the first one is still compiling shaders or uploading
  // textures. The device is opened on the set-up thread even when prepare
  // was not called, for that thread's scheduling.
  SetUpResult result;
  prepare();
  if (setUpRunning) {
    pthread_join(setUpThread, nullptr);
    setUpRunning = false;
    result = setUpResult;
  } else {
    result = setUpQuietlyIfPlayingOn();
  }
  const bool withoutDevice = result.format != nullptr;
  if (withoutDevice) {
    if (setUpFailure == SetUpFailure::Exit) {
      fprintf(stderr, result.format, snd_strerror(result.error));
      if (failureAdvice) fprintf(stderr, "%s\n", failureAdvice);
      exit(1);
    }
    fprintf(stderr, "no sound device (%s): trying to open it every 2 s\n", snd_strerror(result.error));
  }
  running = true;
  // Set before the thread exists: a producer may call stop from the thread.
  threadStarted = true;
  // The device set up here is open from now on, for whoever asks right
  // after start (the thread only takes it over).
  haveDevice = !withoutDevice;
  if (!startAudioThread(&outputThread, outputThreadMain, withoutDevice ? &running : nullptr)) {
    fprintf(stderr, "cannot start the sound output thread\n");
    threadStarted = false;
    running = false;
    haveDevice = false;
    closeDevice();
  }
}

bool deviceOpen() { return haveDevice; }

void update() {}

void stop() {
  running = false;
  if (!threadStarted || pthread_equal(pthread_self(), outputThread)) return;
  pthread_join(outputThread, nullptr);
  threadStarted = false;
}

int rate() { return deviceRate; }

}  // namespace SoundOutput
}  // namespace Tesk
