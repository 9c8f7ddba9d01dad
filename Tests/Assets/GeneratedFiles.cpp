/*
 * Gives the asset tests the path of the generator, the list of files it writes and the means to
 * read them back: whole files as bytes, integers out of those bytes in either byte order, and PNG
 * files as pixels. A file that cannot be opened or decoded comes back as an empty buffer with no
 * error raised, so it is for the caller to look.
 */
#include "GeneratedFiles.h"

#include "Support/TestSupport.h"

#include <cstdio>

// The engine's own stb_image (Tesk/Sources/Tesk/Graphics/StbImage.cpp).
#include <stb/stb_image.h>

namespace GeneratedFiles {

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference.
const std::vector<std::string>& names() {
  static const std::vector<std::string> list = {
      "Data/Meshes/stone.obj",        "Data/Meshes/stone_far.obj",    "Data/Meshes/projectile.obj",   "Data/Meshes/tank_bottom.obj",
      "Data/Meshes/tank_bottom_far.obj", "Data/Meshes/tank_top.obj",  "Data/Meshes/tank_top_far.obj",
      "Data/Meshes/flag.obj",         "Data/Meshes/flag_far.obj",         "Data/Textures/stone.png",
      "Data/Textures/projectile.png", "Data/Textures/particle.png",   "Data/Textures/tank_top.png",
      "Data/Textures/tank_bottom.png", "Data/Textures/flag.png",      "Data/Textures/sand.png",
      "Data/Textures/white.png",      "Data/Textures/map.png",        "Data/Textures/mapnormals.png",
      "Data/Fonts/arial14.vexlin",    "Data/Fonts/arial24.vexlin",    "Data/Fonts/arial34.vexlin",
      "Data/Fonts/arial44.vexlin",    "Data/Sounds/WarTheme.wav",     "Data/Sounds/Shot.wav",
      "Data/Sounds/Explosion.wav",    "Data/Sounds/Desertion.wav",    "Data/Icons/brastel-16.png",
      "Data/Icons/brastel-24.png",
      "Data/Icons/brastel-32.png",    "Data/Icons/brastel-48.png",    "Data/Icons/brastel-64.png",
      "Data/Icons/brastel-128.png",   "Data/Icons/brastel-256.png"};
  return list;
}

// A missing file and an empty one give the same empty vector.
std::vector<uint8_t> read(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

std::string generatorPath() { return TestSupport::runDir() + "/../Tools/AssetGenerator/AssetGenerator"; }

// The top byte is widened before its shift, because 0x80 << 24 does not fit an int. The bytes 44
// AC 00 00 give 0x44 + 0xAC00 = 68 + 44032 = 44100.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

Picture decodePng(const std::string& path) {
  Picture picture;
  std::vector<uint8_t> bytes = read(path);
  int channels = 0;
  // The final 4 asks for RGBA whatever channels the file stores, so pixel (x, y) starts at byte (y
  // * width + x) * 4.
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &picture.width, &picture.height, &channels, 4);
  if (pixels) {
    picture.rgba.assign(pixels, pixels + size_t(picture.width) * picture.height * 4);
    stbi_image_free(pixels);
  }
  return picture;
}

}  // namespace GeneratedFiles
