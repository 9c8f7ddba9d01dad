// GL 2D textures made from images: from files, or empty at a size and
// updated through lock and unlock.
#include <Tesk/Graphics.h>
#include <Tesk/Log.h>
#include <Tesk/Texture.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace Tesk {

namespace {
bool isFloat(Image::Format format) { return format == Image::RGBA128 || format == Image::FloatRGBA; }

int powerOfTwoNotBelow(int size) {
  int power = 1;
  while (power < size && power < (1 << 30)) power <<= 1;
  return power;
}

// The GL pixel format and type of an image's CPU pixels.
struct PixelLayout {
  GLenum format;
  GLenum type;
  const void* pixels;
};

PixelLayout pixelLayout(const Image& image) {
  if (isFloat(image.format)) {
    // Images made by size keep their floats in `data`; HDR files in `floatData`.
    const void* pixels = image.floatData ? (const void*)image.floatData : (const void*)image.data;
    return {GL_RGBA, GL_FLOAT, pixels};
  }
  GLenum format = image.format == Image::Grey8 ? GL_RED : image.format == Image::RGB24 ? GL_RGB : GL_RGBA;
  return {format, GL_UNSIGNED_BYTE, image.data};
}

// Writes the image's width x height pixels into the top-left corner of the
// texture bound at the active unit, at mipmap level `level`.
void uploadTopLeft(const Image& image, int level) {
  PixelLayout layout = pixelLayout(image);
  if (image.compressed || layout.pixels == nullptr) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, image.width, image.height, layout.format, layout.type,
                  layout.pixels);
}

// Allocates mipmap level `level` of the bound texture at width x height for
// the pixels of the format, without contents.
void allocate(Image::Format format, int level, int width, int height) {
  switch (format) {
    case Image::RGBA128:
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
      break;
    case Image::FloatRGBA:
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
      break;
    case Image::Grey8:
      glTexImage2D(GL_TEXTURE_2D, level, GL_RED, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
      break;
    case Image::RGB24:
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
      break;
    default:
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      break;
  }
}

void createLinearTexture(unsigned* texture) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}
}  // namespace

TextureImpl::TextureImpl() : texture(0), texWidth(0), texHeight(0) {}

TextureImpl::~TextureImpl() {}

Texture::Texture(const char* filename, bool readable) : Image(filename, readable) {
  texWidth = width;
  texHeight = height;
  createLinearTexture(&texture);
  if (compressed) {
    // GPU-compressed payloads cannot be uploaded here: the texture shows one
    // opaque white texel, so that the object still appears in its tint.
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  } else if (isFloat(format)) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_FLOAT, floatData);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  }

  if (readable) {
    if (compressed) log(Warning, "Compressed images can not be readable.");
  } else if (isFloat(format)) {
    free(floatData);
    floatData = nullptr;
  } else {
    free(data);
    data = nullptr;
  }
}

Texture::Texture(int width, int height, Image::Format format, bool readable)
    : Image(width, height, format, readable) {
  texWidth = powerOfTwoNotBelow(width);
  texHeight = powerOfTwoNotBelow(height);
  createLinearTexture(&texture);
  allocate(format, 0, texWidth, texHeight);
  uploadTopLeft(*this, 0);
}

Texture::~Texture() {
  glDeleteTextures(1, &texture);
  glFlush();
  // An image that is not readable leaves its pixels to the texture.
  if (!readable) {
    free(data);
    free(floatData);
    data = nullptr;
    floatData = nullptr;
  }
}

void Texture::set(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

uint8_t* Texture::lock() { return data; }

void Texture::unlock() {
  glBindTexture(GL_TEXTURE_2D, texture);
  uploadTopLeft(*this, 0);
}

int Texture::stride() { return width * 4; }

void Texture::generateMipmaps(int levels) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glGenerateMipmap(GL_TEXTURE_2D);
}

void Texture::setMipmap(Texture* mipmap, int level) {
  glBindTexture(GL_TEXTURE_2D, texture);
  // The level takes the other texture's GL size; its image fills the top-left
  // corner, as in the other texture itself.
  Image::Format levelFormat = mipmap->format == Image::RGBA128 ? Image::FloatRGBA : mipmap->format;
  allocate(levelFormat, level, mipmap->texWidth, mipmap->texHeight);
  uploadTopLeft(*mipmap, level);
}

void Graphics::setTexture(int unit, Texture* texture) { texture->set(unit); }

}  // namespace Tesk
