#include "Game/Signals.h"

#include <csignal>
#include <cstdio>

namespace {
volatile sig_atomic_t caught = 0;

void noteSignal(int signal) { caught = signal; }

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

void catchEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for the window's events is cut short, so the loop
  // sees the signal at once.
  action.sa_flags = 0;
  for (int signal : ENDING_SIGNALS) sigaction(signal, &action, nullptr);
}

int endingSignal() { return caught; }

void endBySignal() {
  const int signal = caught;
  if (signal == 0) return;
  std::fflush(nullptr);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}
