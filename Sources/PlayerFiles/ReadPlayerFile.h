#pragma once

#include <cstddef>
#include <string>

// The files the game reads of the player's (settings.ini, wars.tsv, demos,
// the kept shader programs) are read only when they are what they seem: a
// regular file of a sane size. Anything else in their place (a FIFO, a
// device such as /dev/zero, a folder, a file larger than the kind's limit)
// is refused at once, without a byte read and without waiting on it, so
// that no start hangs or takes all memory on a damaged folder.

enum class PlayerFileRead {
  Read,     // *bytes holds the whole file
  Missing,  // there is no file of that name
  Refused,  // *problem says why: "it is a FIFO, not a file", "it is larger
            // than 64 KiB", or the system's reason ("Permission denied")
};

// Reads the file at `path` whole into *bytes, when it is a regular file of
// at most `maxBytes`.
PlayerFileRead readPlayerFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* problem);

// A size for a message: "64 KiB", "16 MiB", "100 bytes".
std::string sizeText(size_t bytes);
