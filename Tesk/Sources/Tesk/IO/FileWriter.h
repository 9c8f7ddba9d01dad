#pragma once

#include <Tesk/IO/Writer.h>

#include <cstdio>

namespace Tesk {

// A Writer over a C stdio stream. Names are taken relative to the
// application's save path (System::savePath, used as a plain prefix).
class FileWriter : public Writer {
public:
  // Longest path (save path and name together) accepted.
  static const int MAX_PATH_LENGTH = 1000;

  FileWriter();
  // Opens the file; failure ends the process with
  // "Could not open file %s. (reason)", the reason being the system's.
  explicit FileWriter(const char* filename);
  ~FileWriter() override;

  // Creates or truncates the file; returns false after a warning naming the
  // file as given (without the save path) when it cannot be opened.
  bool open(const char* filename);
  void close();
  void write(const void* data, int size) override;

  FILE* file;

private:
  // Opens the file without a word; returns 0, or the errno value that says
  // why it could not be opened.
  int openFile(const char* filename);
};

}  // namespace Tesk
