// stb_image_write, compiled once for the game (its screenshots) and for the
// tests and tools that link the game's library. The build keeps this unit
// out of UndefinedBehaviorSanitizer (brastel_third_party_sources).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
