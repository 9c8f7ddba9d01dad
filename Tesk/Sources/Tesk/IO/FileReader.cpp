#include "FileReader.h"

#include <Tesk/Log.h>

#include <cstdint>
#include <cstring>

namespace Tesk {

FileReader::FileReader() : file(nullptr), fileSize(0), readAllBuffer(nullptr) {}

FileReader::FileReader(const char* filename) : FileReader() {
  if (!open(filename)) error("Could not open file %s.", filename);
}

FileReader::~FileReader() { close(); }

bool FileReader::open(const char* filename) {
  close();
  // Names longer than the buffer are refused rather than cut short: a cut
  // name could open a different file.
  char name[MAX_NAME_LENGTH + 1];
  if (strnlen(filename, sizeof(name)) >= sizeof(name)) {
    log(Warning, "Could not open file %s.", filename);
    return false;
  }
  strcpy(name, filename);

  file = fopen(name, "rb");
  if (file == nullptr) {
    log(Warning, "Could not open file %s.", filename);
    return false;
  }
  // The size is a signed 32-bit number: a file whose length cannot be
  // measured (a directory) or does not fit (2 GiB or more) is refused.
  long length = -1;
  if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
  if (length < 0 || length > INT32_MAX) {
    fclose(file);
    file = nullptr;
    log(Warning, "Could not open file %s.", filename);
    return false;
  }
  fileSize = (int32_t)length;
  fseek(file, 0, SEEK_SET);
  return true;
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
