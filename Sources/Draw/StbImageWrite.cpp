// stb_image_write, compiled once for the game's drawing (its screenshots are
// encoded here). The build keeps this unit out of UndefinedBehaviorSanitizer
// (brastel_third_party_sources).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
