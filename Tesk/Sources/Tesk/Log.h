#pragma once

#include <cstdarg>

namespace Tesk {

enum LogLevel { Info = 0, Warning = 1, Error = 2 };

// Formats printf-style and adds one newline: Info goes to standard output,
// every other level to standard error.
void log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logArgs(LogLevel level, const char* format, va_list args);

// The lowest level that is written (Info at start): lines of a lower level
// are left out. Fatal errors are always written.
void setLogLevel(LogLevel lowest);
LogLevel logLevel();

// Fatal errors: log at Error level and end the process with exit status 1.
[[noreturn]] void error();
[[noreturn]] void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void errorArgs(const char* format, va_list args);

void affirm(bool condition);
void affirm(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));
void affirmArgs(bool condition, const char* format, va_list args);

// The window-system start-up failure path: prints "main: <message>" to
// standard error, like every other failure, and exits with status 1.
[[noreturn]] void startupFailure(const char* message);

}  // namespace Tesk
