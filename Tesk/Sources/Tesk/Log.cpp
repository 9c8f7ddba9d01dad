#include "Log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace Tesk {

namespace {
LogLevel lowestLevel = Info;
}  // namespace

void setLogLevel(LogLevel lowest) { lowestLevel = lowest; }

LogLevel logLevel() { return lowestLevel; }

void logArgs(LogLevel level, const char* format, va_list args) {
  if (level < lowestLevel) return;
  FILE* stream = level == Info ? stdout : stderr;
  vfprintf(stream, format, args);
  fputc('\n', stream);
  // Flush each line so that the log of a process that ends abruptly, or whose
  // output goes to a pipe, is complete and ordered with the other stream.
  fflush(stream);
}

void log(LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logArgs(level, format, args);
  va_end(args);
}

void error() {
  log(Error, "Unknown error");
  exit(1);
}

void errorArgs(const char* format, va_list args) {
  logArgs(Error, format, args);
  exit(1);
}

void error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  errorArgs(format, args);
}

void affirm(bool condition) {
  if (!condition) error();
}

void affirmArgs(bool condition, const char* format, va_list args) {
  if (!condition) errorArgs(format, args);
}

void affirm(bool condition, const char* format, ...) {
  if (condition) return;
  va_list args;
  va_start(args, format);
  errorArgs(format, args);
}

void startupFailure(const char* message) {
  fprintf(stderr, "main: %s\n", message);
  fflush(stdout);
  fflush(stderr);
  // Other threads of the start-up (loading the music, connecting to the
  // sound server) may still be at work: the process ends at once, without
  // running exit handlers and destructors under their feet.
  _exit(1);
}

}  // namespace Tesk
