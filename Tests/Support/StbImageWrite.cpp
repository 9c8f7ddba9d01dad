// stb_image_write, compiled once for the image tests' fixtures.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
