#pragma once

// SIGINT, SIGTERM and SIGHUP end the game as Escape does: the handler only
// notes the signal; the frame sees it and stops the main loop, the game
// ends as usual (its demo finished, its files whole), then the process
// ends by the same signal, as shells expect.

// Installs the handler for the three signals.
void catchEndingSignals();
// The signal caught, 0 while none has come.
int endingSignal();
// When a signal was caught: its default action restored and the signal
// raised again, after the standard streams are flushed. Returns only when
// none was caught.
void endBySignal();
