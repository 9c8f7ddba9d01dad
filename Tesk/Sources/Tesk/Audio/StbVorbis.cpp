// The stb_vorbis decoder, compiled once for the engine. Everything else
// includes it with STB_VORBIS_HEADER_ONLY.
#include <stb_vorbis.h>
