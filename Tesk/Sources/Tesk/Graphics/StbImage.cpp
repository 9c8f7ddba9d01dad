// The one place where the stb_image decoder is compiled into the engine.
//
// On some damaged PNG files stb_image copies zero bytes to or from a null
// pointer (an empty IDAT chunk before any data). That is harmless, but the
// undefined-behaviour sanitizer of the fuzzing build stops on it, so that one
// check is switched off for the library's own functions.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute"))), apply_to = function)
#endif

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#ifdef __clang__
#pragma clang attribute pop
#endif
