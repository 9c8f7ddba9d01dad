// The single-file libraries from libstb-dev, compiled once for the generator.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_PERLIN_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_perlin.h>
#include <stb_truetype.h>
