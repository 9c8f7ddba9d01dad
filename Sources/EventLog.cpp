/*
 * Hands the variable arguments to Tesk::logArgs as a va_list; quietEvents returns before any
 * formatting.
 */
#include "EventLog.h"

#include <cstdarg>

#include <Tesk/Log.h>

bool quietEvents = false;

void logEvent(const char* format, ...) {
  if (quietEvents) return;
  va_list args;
  va_start(args, format);
  Tesk::logArgs(Tesk::Info, format, args);
  va_end(args);
}
