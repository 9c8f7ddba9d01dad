// stb_image_write, compiled once for the terrain tests' fixtures and screenshots.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
