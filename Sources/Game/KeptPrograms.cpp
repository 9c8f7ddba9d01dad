#include "Game/KeptPrograms.h"

#include <cstdio>
#include <vector>

#include <Tesk/Log.h>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"

using namespace Tesk;

namespace {

std::string keptFile(const KeptPrograms& kept, const char* key) { return kept.folder + "/" + key + ".program"; }

bool loadKeptProgram(const char* key, std::vector<uint8_t>& bytes, void* user) {
  const KeptPrograms& kept = *static_cast<const KeptPrograms*>(user);
  FILE* file = std::fopen(keptFile(kept, key).c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read && !bytes.empty();
}

void keepProgram(const char* key, const std::vector<uint8_t>& bytes, void* user) {
  KeptPrograms& kept = *static_cast<KeptPrograms*>(user);
  std::string problem;
  if (makeFolder(kept.folder, &problem) && writeWholeFile(keptFile(kept, key), bytes.data(), bytes.size(), &problem))
    return;
  if (!kept.failed) log(Warning, "Could not keep the linked shaders for the next start: %s.", problem.c_str());
  kept.failed = true;
}

}  // namespace

void keepProgramsIn(KeptPrograms& kept, const std::string& folder) {
  kept.folder = folder;
  kept.failed = false;
  kept.store = ProgramStore{loadKeptProgram, keepProgram, &kept};
  Program::setStore(&kept.store);
  // What is not kept yet is compiled where the compiler's memory does not
  // stay with the game.
  Program::setCompileApart(true);
}
