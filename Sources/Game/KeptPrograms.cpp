#include "Game/KeptPrograms.h"

#include <vector>

#include <Tesk/Log.h>

#include "PlayerFiles/AtomicFile.h"
#include "PlayerFiles/Paths.h"
#include "PlayerFiles/ReadPlayerFile.h"

using namespace Tesk;

namespace {

// A linked program is a few hundred KiB; a larger file is none of ours.
const size_t KEPT_PROGRAM_MAX_BYTES = 64u << 20;

std::string keptFile(const KeptPrograms& kept, const char* key) { return kept.folder + "/" + key + ".program"; }

bool loadKeptProgram(const char* key, std::vector<uint8_t>& bytes, void* user) {
  const KeptPrograms& kept = *static_cast<const KeptPrograms*>(user);
  const std::string path = keptFile(kept, key);
  std::string read, problem;
  switch (readPlayerFile(path, KEPT_PROGRAM_MAX_BYTES, &read, &problem)) {
    case PlayerFileRead::Missing: return false;
    case PlayerFileRead::Refused:
      // Compiled again, and kept in its place.
      log(Warning, "Could not load the linked shaders %s: %s; they are compiled again.", path.c_str(),
          problem.c_str());
      return false;
    case PlayerFileRead::Read: break;
  }
  bytes.assign(read.begin(), read.end());
  return !bytes.empty();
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
