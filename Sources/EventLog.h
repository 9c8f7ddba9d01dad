#pragma once

// The battle's per-event lines (collisions, orders, shells' ends, the control
// key) at Info level. A player who asked for a quiet log (--quiet) does not
// want one line per shell; warnings, errors and the lines a player acts on
// go through Tesk::log as before.
extern bool quietEvents;

// Formats printf-style and logs at Info level, unless quietEvents is set.
void logEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
