#pragma once

#include <cstddef>
#include <string>
#include <utility>

// Files the game writes for the player (demos, screenshots, records,
// settings) are written whole or not at all: into a temporary file in the
// file's folder, every write and the close checked, flushed to the disk,
// then renamed over the name. A failure leaves the earlier file as it was
// and no temporary behind. The temporary has no name until the commit where
// the file system allows (O_TMPFILE), so that a process that ends before it
// (killed, crashed) leaves nothing; elsewhere it is ".NAME.XXXXXX".

// A file being written whole. Usable as a plain member: begin, write as
// often as needed, then commit; abandon (or the destructor) throws away what
// was written.
struct AtomicFile {
  std::string path;       // the file's name
  std::string temporary;  // the named temporary beside it, "" while it has none
  int fd = -1;
  // The first failure: the file's name and the reason, as
  // "/home/me/wars.tsv: No space left on device". Empty while all is well.
  std::string error;

  AtomicFile() = default;
  // A temporary has one owner: moving hands it over, copying is not allowed.
  AtomicFile(AtomicFile&& other) noexcept { *this = std::move(other); }
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { abandon(); }

  // Makes the temporary in the file's folder. False, with `error` set, when
  // it cannot be made (a missing or read-only folder, a folder in the
  // file's place).
  bool begin(const std::string& path);
  // Appends bytes to the temporary. False once anything has failed.
  bool write(const void* data, size_t size);
  // Flushes the temporary to the disk, closes it and renames it over the
  // file's name. False, with `error` set and the temporary removed, when
  // any step (or any write before it) failed.
  bool commit();
  // Removes the temporary, if any; the file's name is left as it was.
  void abandon();
  // Whether a temporary is open (begun, neither committed nor abandoned).
  bool open() const { return fd >= 0; }

 private:
  void fail(const char* reason);
  int openNamedTemporary(std::string* name);
  bool linkTemporary();
};

// Writes `size` bytes as the whole content of `path`. False when it could
// not, with *error (when given) naming the file and the reason; the earlier
// file, if any, is then untouched.
bool writeWholeFile(const std::string& path, const void* data, size_t size, std::string* error);
