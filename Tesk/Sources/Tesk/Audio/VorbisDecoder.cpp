#include <Tesk/Audio/VorbisDecoder.h>
#include <Tesk/IO/Reader.h>

#include <cstdint>
#include <cstring>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Tesk {

namespace {

const int PAGE_HEADER_SIZE = 27;

// The Ogg page at offset: its segment count and where its data starts.
bool readPageHeader(const uint8_t* bytes, int size, int64_t offset, int& segments, int64_t& dataStart) {
  if (offset + PAGE_HEADER_SIZE > size || memcmp(bytes + offset, "OggS", 4) != 0) return false;
  segments = bytes[offset + 26];
  if (offset + PAGE_HEADER_SIZE + segments > size) return false;
  dataStart = offset + PAGE_HEADER_SIZE + segments;
  return true;
}

// The bytes of the second packet that the file holds, collected over its
// pages (fewer than the packet has when the file ends inside it). False when
// there is no second page: the decoder stops there.
bool secondPacket(const uint8_t* bytes, int size, std::vector<uint8_t>& packet) {
  int segments;
  int64_t data;
  // The first page holds the identification header alone.
  if (!readPageHeader(bytes, size, 0, segments, data)) return false;
  int64_t next = data;
  for (int s = 0; s < segments; ++s) next += bytes[PAGE_HEADER_SIZE + s];
  bool pageFound = false;
  while (readPageHeader(bytes, size, next, segments, data)) {
    pageFound = true;
    int64_t position = data;
    for (int s = 0; s < segments; ++s) {
      int lace = bytes[next + PAGE_HEADER_SIZE + s];
      int64_t available = size - position;
      if (available > lace) available = lace;
      if (available > 0) packet.insert(packet.end(), bytes + position, bytes + position + available);
      position += lace;
      if (lace < 255) return true;
    }
    next = position;
  }
  return pageFound;
}

}  // namespace

bool vorbisCommentsFit(const uint8_t* bytes, int size) {
  std::vector<uint8_t> packet;
  if (!secondPacket(bytes, size, packet)) return true;
  uint64_t n = packet.size();
  if (n < 7 || packet[0] != 3 || memcmp(packet.data() + 1, "vorbis", 6) != 0) return true;
  uint64_t position = 7;
  // Every length must fit in what is left of the packet.
  if (position + 4 > n) return false;
  uint64_t vendorLength = Reader::readU32LE(packet.data() + position);
  position += 4;
  if (vendorLength > n - position) return false;
  position += vendorLength;
  if (position + 4 > n) return false;
  uint64_t commentCount = Reader::readU32LE(packet.data() + position);
  position += 4;
  // Each comment takes at least its 4-byte length; and the decoder sizes
  // its list of them as an int.
  if (commentCount > (n - position) / 4 || commentCount > INT32_MAX / 8 - 1) return false;
  for (uint64_t i = 0; i < commentCount; ++i) {
    uint64_t length = Reader::readU32LE(packet.data() + position);
    position += 4;
    if (length > n - position) return false;
    position += length;
    if (i + 1 < commentCount && position + 4 > n) return false;
  }
  return true;
}

std::vector<VorbisLink> vorbisLinks(const uint8_t* bytes, int size) {
  std::vector<VorbisLink> links;
  links.push_back({0, size > 0 ? size : 0});
  // A page that begins a stream ("beginning of stream", bit 1 of the header
  // type) after pages that do not is the start of the next link. Streams
  // multiplexed side by side all begin on the first pages, before any other.
  const uint8_t BEGINS_STREAM = 0x02;
  bool inData = false;
  int64_t offset = 0;
  int segments;
  int64_t data;
  while (readPageHeader(bytes, size, offset, segments, data)) {
    int64_t end = data;
    for (int s = 0; s < segments; ++s) end += bytes[offset + PAGE_HEADER_SIZE + s];
    if (end > size) break;
    const bool begins = (bytes[offset + 5] & BEGINS_STREAM) != 0;
    if (begins && inData) {
      links.back().size = (int)offset - links.back().start;
      links.push_back({(int)offset, size - (int)offset});
    }
    inData = !begins;
    offset = end;
  }
  return links;
}

stb_vorbis* openVorbis(const uint8_t* bytes, int size, uint8_t*& memory) {
  memory = nullptr;
  if (!vorbisCommentsFit(bytes, size)) return nullptr;
  // The smallest block that holds the decoder's tables, growing by four.
  for (int capacity = 256 * 1024; capacity <= MAX_DECODER_MEMORY; capacity *= 4) {
    uint8_t* block = new uint8_t[capacity];
    stb_vorbis_alloc alloc;
    alloc.alloc_buffer = (char*)block;
    alloc.alloc_buffer_length_in_bytes = capacity;
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(bytes, size, &error, &alloc);
    if (decoder) {
      memory = block;
      return decoder;
    }
    delete[] block;
    if (error != VORBIS_outofmem) return nullptr;
  }
  return nullptr;
}

}  // namespace Tesk
