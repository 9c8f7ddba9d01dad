#pragma once

#include <Tesk/Audio/SampleRing.h>

namespace Tesk {

// The connection to the sound card: one background thread that feeds the
// ALSA playback device "default" with signed 16-bit stereo at (about) 44100
// frames per second. Whenever the device can take more, the thread asks
// sampleProducer for exactly as many samples, converts and writes them.
//
// When the device fails during play beyond an underrun (the sound server
// went away, the headset was unplugged), the thread closes it, writes one
// line "sound device lost (...)" to standard error and tries to open it
// again every 2 s, silently; meanwhile it keeps asking the producer for
// samples at the device's rate and drops them, so that the music and the
// sounds move on with the game. Once the device is open again ("sound
// device open again"), they are heard from where they are by then.
namespace SoundOutput {

// The samples between the producer and the device.
extern SampleRing ring;

// Appends exactly the given (even) number of floats to ring; set by the
// mixer, none before. Called on the output thread.
extern void (*sampleProducer)(int samples);

// A line that start adds to a set-up failure's message before the process
// ends: the application's advice to the player. None when null.
extern const char* failureAdvice;

// What start does when the device cannot be set up.
enum class SetUpFailure {
  Exit,    // print the failing step's message and end the process with status 1
  PlayOn,  // print one line "no sound device (...): trying to open it every 2 s"
           // and play on silently, trying the device every 2 s as after a loss
};
// Read by prepare and start; Exit unless the application asks otherwise.
extern SetUpFailure setUpFailure;

// True while the output thread has an open device to play on: false before
// start, while the device is away, and once the thread has ended.
bool deviceOpen();

// Begins opening and setting up the device on a thread of its own, so that
// the (slow) connection to the sound server overlaps other start-up work.
// Optional; start finishes what it began.
void prepare();
// Resets the ring, opens and sets up the device (or waits for the set-up
// that prepare began), then starts the output thread that plays. A set-up
// failure prints its message on the calling thread and ends the process with
// status 1 before the output thread is started; with setUpFailure PlayOn it
// prints one line instead, and the thread starts without a device.
void start();
// Per-frame hook; nothing to do on this platform.
void update();
// Makes the output thread leave its loop and close the device, and waits
// until it has done so (at most about a second, the device wait's limit).
// Called on the output thread itself, from a producer, it only asks.
void stop();
// The rate the device settled on; 0 before the device is set up.
int rate();

}  // namespace SoundOutput
}  // namespace Tesk
