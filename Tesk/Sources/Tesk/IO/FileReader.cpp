#include "FileReader.h"

#include <Tesk/Log.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace Tesk {

WholeFile readWholeFile(const char* path, std::string& bytes, int* error, size_t maxBytes) {
  bytes.clear();
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    if (error) *error = errno;
    return WholeFile::NotOpened;
  }
  // A small piece at a time: this may run on a thread with a small stack.
  char chunk[4096];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (maxBytes > 0 && bytes.size() + n > maxBytes) {
      tooLarge = true;
      break;
    }
    bytes.append(chunk, n);
  }
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    if (error) *error = readError;
    return WholeFile::ReadFailed;
  }
  return tooLarge ? WholeFile::TooLarge : WholeFile::Read;
}

FileReader::FileReader() : file(nullptr), fileSize(0), readAllBuffer(nullptr), fileName{} {}

FileReader::FileReader(const char* filename) : FileReader() {
  int problem = openFile(filename);
  if (problem != 0) error("Could not open file %s. (%s)", filename, strerror(problem));
}

FileReader::~FileReader() { close(); }

bool FileReader::open(const char* filename) {
  int problem = openFile(filename);
  if (problem == 0) return true;
  log(Warning, "Could not open file %s. (%s)", filename, strerror(problem));
  return false;
}

int FileReader::openFile(const char* filename) {
  close();
  // Names longer than the buffer are refused rather than cut short: a cut
  // name could open a different file.
  char name[MAX_NAME_LENGTH + 1];
  if (strnlen(filename, sizeof(name)) >= sizeof(name)) return ENAMETOOLONG;
  strcpy(name, filename);
  strcpy(fileName, filename);

  file = fopen(name, "rb");
  if (file == nullptr) return errno;
  // A directory opens for reading, but has no content to read.
  struct stat status;
  int problem = 0;
  if (fstat(fileno(file), &status) != 0) {
    problem = errno;
  } else if (S_ISDIR(status.st_mode)) {
    problem = EISDIR;
  } else {
    // The size is a signed 32-bit number: a file whose length cannot be
    // measured or does not fit (2 GiB or more) is refused.
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    if (length < 0) {
      problem = errno != 0 ? errno : EIO;
    } else if (length > INT32_MAX) {
      problem = EFBIG;
    } else {
      fileSize = (int32_t)length;
      fseek(file, 0, SEEK_SET);
    }
  }
  if (problem != 0) {
    fclose(file);
    file = nullptr;
  }
  return problem;
}

void FileReader::close() {
  if (file == nullptr) return;
  fclose(file);
  file = nullptr;
  fileSize = 0;
  delete[] readAllBuffer;
  readAllBuffer = nullptr;
}

int FileReader::read(void* data, int size) {
  if (file == nullptr || size <= 0) return 0;
  return (int)fread(data, 1, (size_t)size, file);
}

uint8_t* FileReader::readAll() {
  seek(0);
  delete[] readAllBuffer;
  // Never null, also for an empty file.
  readAllBuffer = new uint8_t[fileSize > 0 ? fileSize : 1];
  read(readAllBuffer, fileSize);
  return readAllBuffer;
}

int32_t FileReader::size() { return fileSize; }

int FileReader::pos() { return file == nullptr ? 0 : (int)ftell(file); }

void FileReader::seek(int pos) {
  if (file != nullptr) fseek(file, pos, SEEK_SET);
}

}  // namespace Tesk
