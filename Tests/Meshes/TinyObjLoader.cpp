// tinyobjloader (Debian's libtinyobjloader-dev), compiled once for the tests
// that compare the engine's OBJ loader with it. The build keeps this unit out
// of UndefinedBehaviorSanitizer (brastel_third_party_sources).
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
