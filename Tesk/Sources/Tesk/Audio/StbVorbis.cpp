// The stb_vorbis decoder, compiled once for the engine. Everything else
// includes it with STB_VORBIS_HEADER_ONLY.
//
// In the sanitizer build the decoder is left out of UndefinedBehaviorSanitizer:
// it shifts negative values and the like on purpose, throughout. Its memory
// accesses stay checked by AddressSanitizer.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("undefined"))), apply_to = function)
#endif
#include <stb_vorbis.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif
