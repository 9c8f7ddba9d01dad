#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "TempDirs.h"

// A small tmpfs of its own for one test, to make the disks a player's files
// meet: one that is full, one mounted read-only. Mounting needs root: a test
// skips with that said when it is not.
struct SmallDisk {
  std::string folder;
  std::string problem;  // why the last step failed
  bool mounted = false;

  SmallDisk() = default;
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    // Detached, so that a file a failed test left open does not keep it.
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
  }

  static bool canMount() { return geteuid() == 0; }

  // Mounts a tmpfs of `bytes` on a fresh folder.
  bool mount(size_t bytes) {
    folder = makeTempDir();
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      problem = "mount: " + std::string(std::strerror(errno));
      return false;
    }
    mounted = true;
    return true;
  }
  // Fills what is left with the file "filler", until the disk says it is full.
  bool fill() {
    FILE* f = std::fopen((folder + "/filler").c_str(), "wb");
    if (f == nullptr) return false;
    static const char block[4096] = {};
    bool full = false;
    for (int i = 0; i < 1 << 20 && !full; ++i) full = std::fwrite(block, 1, sizeof block, f) != sizeof block;
    full = std::fflush(f) != 0 || full;
    std::fclose(f);
    return full;
  }
  // From now on nothing can be written on it.
  bool makeReadOnly() {
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      problem = "remount: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }
};
