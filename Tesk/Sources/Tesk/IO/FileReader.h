#pragma once

#include <Tesk/IO/Reader.h>

#include <cstdio>

#include <string>

namespace Tesk {

// How reading a whole file went.
enum class WholeFile { Read, NotOpened, ReadFailed, TooLarge };
// Reads the whole file at path into bytes (replacing what they held). A file
// longer than maxBytes (0: no limit) is left unread past it. On a failure
// *error, when given, holds the system's reason (errno).
WholeFile readWholeFile(const char* path, std::string& bytes, int* error = nullptr, size_t maxBytes = 0);

// A Reader over a C stdio stream. The name is opened as given, relative to the
// working directory.
class FileReader : public Reader {
public:
  // Longest file name accepted (the name buffer holds this plus the terminator).
  static const int MAX_NAME_LENGTH = 1000;

  FileReader();
  // Opens the file; a file that cannot be opened ends the process with
  // "Could not open file %s. (reason)", the reason being the system's.
  explicit FileReader(const char* filename);
  ~FileReader() override;

  // Returns false after the warning "Could not open file %s. (reason)" when
  // the file cannot be opened.
  bool open(const char* filename);
  void close();

  // The name of the file last opened (as given), kept after close; empty
  // before the first open.
  const char* name() const { return fileName; }

  int read(void* data, int size) override;
  uint8_t* readAll() override;
  int32_t size() override;
  int pos() override;
  void seek(int pos) override;

  FILE* file;
  int32_t fileSize;          // measured at open
  uint8_t* readAllBuffer;    // the array last returned by readAll, owned here

private:
  char fileName[MAX_NAME_LENGTH + 1];
  // Opens and measures the file without a word; returns 0, or the errno
  // value that says why it could not be opened.
  int openFile(const char* filename);
};

}  // namespace Tesk
