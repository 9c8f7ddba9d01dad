// stb_image_write, compiled once for every test program that writes image
// fixtures or screenshots. The build keeps this unit out of
// UndefinedBehaviorSanitizer (brastel_third_party_sources).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
