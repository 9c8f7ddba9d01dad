/*
 * Writes binary files under the application's save path through one C stdio stream. The
 * constructor and open share openFile, which first closes an earlier stream; they differ in how a
 * failure ends, in error or in a logged warning and false. While the stream is null, write and
 * close do nothing.
 */
#include "FileWriter.h"

#include <Tesk/Log.h>
#include <Tesk/System.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Tesk {

FileWriter::FileWriter() : file(nullptr) {}

FileWriter::FileWriter(const char* filename) : FileWriter() {
  int problem = openFile(filename);
  if (problem != 0) error("Could not open file %s. (%s)", filename, strerror(problem));
}

FileWriter::~FileWriter() { close(); }

bool FileWriter::open(const char* filename) {
  int problem = openFile(filename);
  if (problem == 0) return true;
  log(Warning, "Could not open file %s. (%s)", filename, strerror(problem));
  return false;
}

int FileWriter::openFile(const char* filename) {
  close();
  // A path longer than the buffer is refused rather than cut short, which
  // would write to a different file.
  char path[MAX_PATH_LENGTH + 1];
  int length = snprintf(path, sizeof(path), "%s%s", System::savePath(), filename);
  // snprintf returns the length the whole path needs, so 1000 characters pass and 1001 are
  // refused.
  if (length < 0 || length >= (int)sizeof(path)) return ENAMETOOLONG;
  file = fopen(path, "wb");
  if (file == nullptr) return errno;
  return 0;
}

void FileWriter::close() {
  if (file == nullptr) return;
  fclose(file);
  file = nullptr;
}

void FileWriter::write(const void* data, int size) {
  if (file == nullptr || size <= 0) return;
  fwrite(data, 1, (size_t)size, file);
}

}  // namespace Tesk
