#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Helpers for the tests of the generated assets.
namespace GeneratedFiles {

// Every file the generator writes, relative to its output folder.
const std::vector<std::string>& names();

std::vector<uint8_t> read(const std::string& path);
// The generator built beside the game.
std::string generatorPath();

uint32_t le32(const uint8_t* p);
uint16_t le16(const uint8_t* p);
uint32_t be32(const uint8_t* p);

// RGBA pixels of a PNG file as stored (no premultiplication).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
Picture decodePng(const std::string& path);

}  // namespace GeneratedFiles
