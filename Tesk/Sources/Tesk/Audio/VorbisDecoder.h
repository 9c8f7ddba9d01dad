#pragma once

#include <cstdint>
#include <vector>

struct stb_vorbis;

namespace Tesk {

// Opens an stb_vorbis decoder over an Ogg Vorbis file in memory (the bytes
// must outlive the decoder). The decoder works in one block of memory that
// it never leaves: memory receives it, to be released with delete[] after
// stb_vorbis_close. Null when the file is not Ogg Vorbis, or when it asks
// for more than MAX_DECODER_MEMORY.
stb_vorbis* openVorbis(const uint8_t* bytes, int size, uint8_t*& memory);

// Ample for any encoder's set-up tables (a few hundred KiB at most); a file
// whose headers declare more is turned down instead of taking gigabytes.
const int MAX_DECODER_MEMORY = 16 * 1024 * 1024;

// Whether the comment header (the second packet) declares only lengths that
// fit inside that packet. The decoder trusts those lengths for allocations
// and, on a file that lies about them, writes and frees memory that is not
// its own; such a file is not handed to it. Files that are not Ogg Vorbis at
// all pass: the decoder turns them down before it reads any comment.
bool vorbisCommentsFit(const uint8_t* bytes, int size);

// One logical stream of a chained Ogg file: the bytes from its first page
// (which begins the stream) to the page before the next link begins.
struct VorbisLink {
  int start;
  int size;
};

// The links of an Ogg file, in order. A chained stream (logical streams one
// after the other, as a recorder that starts a new stream for each piece
// writes them) has one per logical stream; any other file, or one whose
// pages cannot be followed from its first byte, is a single link of the
// whole file. The pages are followed as far as they are whole: a damaged
// page ends the last link there, and the decoder reads that link as far as
// it can.
std::vector<VorbisLink> vorbisLinks(const uint8_t* bytes, int size);

}  // namespace Tesk
