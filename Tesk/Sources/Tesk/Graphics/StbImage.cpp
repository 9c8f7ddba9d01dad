// The one place where the stb_image decoder is compiled into the engine.
//
// On damaged files stb_image does what the undefined-behaviour sanitizer
// stops on (it copies zero bytes from a null pointer for an empty IDAT chunk
// before any data, for one) although it is harmless there: the build keeps
// this unit out of that sanitizer with either compiler
// (brastel_third_party_sources in Tesk/CMakeLists.txt), so that a damaged
// file stops at the engine's own faults only. AddressSanitizer still checks
// its memory accesses.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
