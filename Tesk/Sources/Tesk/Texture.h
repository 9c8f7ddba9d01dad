#pragma once

#include <Tesk/Graphics/Image.h>
#include <Tesk/Math.h>
#include <Tesk/TextureImpl.h>

#include <cstdint>

namespace Tesk {

// An image that also owns a GL 2D texture made from its pixels.
class Texture : public Image, public TextureImpl {
 public:
  // Loads the image file and uploads it. Unless readable, the CPU pixels are
  // freed after the upload.
  Texture(const char* filename, bool readable);
  // An image of the size whose pixels are written later through lock and
  // unlock. The GL texture is padded to powers of two; the image occupies its
  // top-left corner, so texture coordinates scale by width / texWidth and
  // height / texHeight.
  Texture(int width, int height, Image::Format format, bool readable);
  ~Texture() override;

  // Binds the texture at texture unit `unit`.
  void set(int unit);
  // The 8-bit pixels, for writing; the rows are stride() bytes apart.
  uint8_t* lock();
  // Uploads the pixels into the top-left corner of the GL texture again.
  void unlock();
  int stride();
  // Lets GL build the whole mipmap chain; `levels` is not used.
  void generateMipmaps(int levels);
  // Uploads the pixels of `mipmap` as mipmap level `level` of this texture.
  void setMipmap(Texture* mipmap, int level);
  // Builds the whole mipmap chain from the readable 8-bit pixels on the CPU,
  // uploads it and samples the texture trilinearly from then on. Each texel
  // of each level is the mean of the base texels it covers, rounded to the
  // nearest byte once (no error piles up from level to level, and none leans
  // one way as a driver's generated chain may). False, with nothing changed,
  // for an image without readable 8-bit RGBA pixels or a padded texture.
  bool buildMipmaps();
  // The mean of every pixel of the readable 8-bit image, RGBA from 0 to 1:
  // what the smallest mipmap level holds, before rounding.
  vec4 meanColour() const;
  // Frees the CPU pixels once they are uploaded (and whatever was to be
  // computed from them is): the texture draws from its GL copy alone. lock
  // gives null from then on, and unlock, buildMipmaps and meanColour find no
  // pixels; the size and format stay.
  void dropPixels();
};

}  // namespace Tesk
