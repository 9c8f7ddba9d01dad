// The one place where the stb_image decoder is compiled into the engine.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
