// Feeds arbitrary bytes to the OBJ parser. Malformed faces must be reported,
// never read or written out of bounds. Among the seeds in Corpus/ObjFuzz are
// the files of Tests/Corpus/Obj ("corpus-*", copied by
// Tests/Corpus/make-corpus.py).
#include "Draw/ObjLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  Mesh mesh;
  char problem[256];
  if (parseObj("fuzz.obj", reinterpret_cast<const char*>(data), int(size), &mesh, problem, sizeof problem)) {
    // A parsed mesh must be usable: every index names a vertex.
    for (int i = 0; i < mesh.numFaces * 3; ++i)
      if (mesh.indices[i] < 0 || mesh.indices[i] >= mesh.numVertices) __builtin_trap();
  }
  return 0;
}
