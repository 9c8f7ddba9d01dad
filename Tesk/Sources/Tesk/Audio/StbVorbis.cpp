// The stb_vorbis decoder, compiled once for the engine. Everything else
// includes it with STB_VORBIS_HEADER_ONLY.
//
// The decoder shifts negative values and the like on purpose, throughout:
// the build keeps this unit out of UndefinedBehaviorSanitizer with either
// compiler (brastel_third_party_sources in Tesk/CMakeLists.txt). Its memory
// accesses stay checked by AddressSanitizer.
#include <stb_vorbis.h>
