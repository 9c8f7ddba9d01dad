#include "PlayerFiles/ReadPlayerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What is in the place of a file, when it is not one (a folder is said as
// the system says it).
std::string notAFile(mode_t mode) {
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "it is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

}  // namespace

std::string sizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

PlayerFileRead readPlayerFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* problem) {
  bytes->clear();
  // Not blocking: a FIFO opened for reading waits for a writer otherwise.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return PlayerFileRead::Missing;
    *problem = std::strerror(errno);
    return PlayerFileRead::Refused;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    *problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *problem = notAFile(status.st_mode);
  } else if ((size_t)status.st_size > maxBytes) {
    *problem = "it is larger than " + sizeText(maxBytes);
  } else {
    // A regular file is read as it is now; one that grows meanwhile past
    // the limit is refused all the same.
    bytes->reserve((size_t)status.st_size);
    char chunk[16384];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        *problem = std::strerror(errno);
        break;
      }
      if (got == 0) {
        ::close(fd);
        return PlayerFileRead::Read;
      }
      if (bytes->size() + (size_t)got > maxBytes) {
        *problem = "it is larger than " + sizeText(maxBytes);
        break;
      }
      bytes->append(chunk, (size_t)got);
    }
  }
  ::close(fd);
  bytes->clear();
  return PlayerFileRead::Refused;
}
