#include "PlayerFiles/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "PlayerFiles/Paths.h"

namespace {

// Enough tries that two games choosing at once never run out of names.
const int TEMPORARY_TRIES = 100;

// Six letters that differ between tries, processes and moments.
std::string randomSuffix(uint64_t& state) {
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    // xorshift64*: the letters need only differ, not be unpredictable.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    suffix += LETTERS[(state * 2685821657736338717ULL >> 58) % (sizeof LETTERS - 1)];
  }
  return suffix;
}

// A start for the letters that differs between processes and moments.
uint64_t freshState() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t state = (uint64_t)now.tv_nsec * 0x9E3779B97F4A7C15ULL ^ (uint64_t)getpid() << 32 ^ (uint64_t)now.tv_sec;
  return state == 0 ? 1 : state;
}

}  // namespace

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this == &other) return *this;
  abandon();
  path = std::move(other.path);
  temporary = std::move(other.temporary);
  error = std::move(other.error);
  fd = other.fd;
  other.fd = -1;
  other.temporary.clear();
  return *this;
}

void AtomicFile::fail(const char* reason) {
  if (error.empty()) error = path + ": " + reason;
}

bool AtomicFile::begin(const std::string& filePath) {
  abandon();
  path = filePath;
  error.clear();
  // A folder in the file's place would only show at the rename, after the
  // whole file was written; say so before anything is.
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    fail(std::strerror(EISDIR));
    return false;
  }
  // A file without a name in the folder, where the file system offers one:
  // whatever ends the process before the commit (a crash, a kill, an exit
  // that runs no destructors) leaves nothing behind. Created with the usual
  // permissions (0666 less the umask), as the file itself would be.
  fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    fail(std::strerror(errno));
    return false;
  }
  // Elsewhere a named temporary, which abandon removes.
  fd = openNamedTemporary(&temporary);
  if (fd >= 0) return true;
  fail(errno == EEXIST ? "no free name for a temporary file beside it" : std::strerror(errno));
  return false;
}

int AtomicFile::openNamedTemporary(std::string* name) {
  uint64_t state = freshState();
  const std::string prefix = folderOf(path) + "/." + nameOf(path) + ".";
  for (int i = 0; i < TEMPORARY_TRIES; ++i) {
    *name = prefix + randomSuffix(state);
    const int opened = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (opened >= 0 || errno != EEXIST) {
      if (opened < 0) name->clear();
      return opened;
    }
  }
  name->clear();
  return -1;
}

bool AtomicFile::linkTemporary() {
  uint64_t state = freshState();
  const std::string prefix = folderOf(path) + "/." + nameOf(path) + ".";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int i = 0; i < TEMPORARY_TRIES; ++i) {
    const std::string name = prefix + randomSuffix(state);
    // An unnamed file gets a name through its descriptor; without /proc,
    // through AT_EMPTY_PATH, which needs a privilege.
    int linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT && access("/proc/self/fd", F_OK) != 0)
      linked = linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      temporary = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  fail(errno == EEXIST ? "no free name for a temporary file beside it" : std::strerror(errno));
  return false;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (fd < 0) {
    fail("it is not open for writing");
    return false;
  }
  if (!error.empty()) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
      return false;
    }
    // A short write is followed by another, which reports why it fell short.
    bytes += written;
    size -= (size_t)written;
  }
  return true;
}

bool AtomicFile::commit() {
  if (fd < 0) {
    fail("it is not open for writing");
    return false;
  }
  if (error.empty() && fsync(fd) != 0) fail(std::strerror(errno));
  // The unnamed file takes a name beside the file's, to be renamed over it.
  if (error.empty() && temporary.empty()) linkTemporary();
  // The close can report what the disk could not take (on network folders).
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 && error.empty()) fail(std::strerror(errno));
  if (error.empty() && rename(temporary.c_str(), path.c_str()) != 0) fail(std::strerror(errno));
  if (!error.empty()) {
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
    return false;
  }
  temporary.clear();
  // The rename itself is on the disk once the folder is flushed; if that
  // fails, the file is whole all the same.
  const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    ::close(folder);
  }
  return true;
}

void AtomicFile::abandon() {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    temporary.clear();
  }
}

bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string* error) {
  AtomicFile file;
  const bool written = file.begin(path) && file.write(data, size) && file.commit();
  if (!written && error != nullptr) *error = file.error;
  return written;
}
