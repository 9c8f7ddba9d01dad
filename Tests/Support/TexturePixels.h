#pragma once

#include <Tesk/Texture.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

// What a texture's GL copy holds at level 0: texWidth x texHeight pixels, row
// by row from the top, one byte each (the red channel) for Grey8 and four
// (RGBA) for every other format. The game keeps no CPU pixels of its textures
// once they are uploaded; tests read the pixels back from GL here.
inline std::vector<uint8_t> uploadedPixels(Tesk::Texture& texture) {
  const bool grey = texture.format == Tesk::Image::Grey8;
  std::vector<uint8_t> pixels(size_t(texture.texWidth) * texture.texHeight * (grey ? 1 : 4));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture.texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, grey ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
  return pixels;
}
