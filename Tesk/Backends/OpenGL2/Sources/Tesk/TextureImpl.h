#pragma once

#include <cstdint>

namespace Tesk {

class TextureImpl {
 public:
  TextureImpl();
  virtual ~TextureImpl();

  // The GL 2D texture.
  unsigned texture;
  // The size of the GL texture, which may be larger than the image (padded
  // to powers of two for textures made by size).
  int32_t texWidth;
  int32_t texHeight;
};

}  // namespace Tesk
