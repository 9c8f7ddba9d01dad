// Writes the game's assets: AssetGenerator <run folder> [TrueType font].
// Everything goes below <run folder>/Data/.
#include "Generator.h"

#include <cstdio>

// A wrong number of arguments returns 2 before anything is written. A font that cannot be read
// ends the process with 1 inside generateFonts, when the textures, terrain and meshes have already
// been generated.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <output folder> [font.ttf]\n", argv[0]);
    return 2;
  }
  const std::string dataDir = std::string(argv[1]) + "/Data";
  const std::string fontFile = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // Made first, so that the generators find their folders.
  for (const char* sub : {"Meshes", "Textures", "Fonts", "Sounds", "Icons"}) AssetGen::makeDirectories(dataDir + "/" + sub);
  AssetGen::generateTextures(dataDir);
  AssetGen::generateTerrain(dataDir);
  AssetGen::generateMeshes(dataDir);
  AssetGen::generateFonts(dataDir, fontFile);
  AssetGen::generateSounds(dataDir);
  AssetGen::generateMusic(dataDir);
  AssetGen::generateIcons(dataDir);
  return 0;
}
