// GL 2D textures made from images: from files, or empty at a size and
// updated through lock and unlock.
#include <Tesk/Graphics.h>
#include <Tesk/Log.h>
#include <Tesk/Texture.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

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

namespace {
// The sums of every channel over the image's pixels above and left of each
// corner: (width + 1) × (height + 1) corners, four channels each, so that the
// sum over any block of pixels is four look-ups.
std::vector<double> summedArea(const Image& image) {
  const int w = image.width, h = image.height;
  std::vector<double> sums((size_t)(w + 1) * (h + 1) * 4, 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const size_t at = ((size_t)(y + 1) * (w + 1) + (x + 1)) * 4 + c;
        sums[at] = image.data[((size_t)y * w + x) * 4 + c] + sums[at - 4] + sums[at - (size_t)(w + 1) * 4] -
                   sums[at - (size_t)(w + 1) * 4 - 4];
      }
  return sums;
}

bool hasBytePixels(const Image& image) {
  return image.data != nullptr && !image.compressed && image.format == Image::RGBA32 && image.width > 0 &&
         image.height > 0;
}
}  // namespace

bool Texture::buildMipmaps() {
  // A padded texture's levels would not halve its GL size: none is built.
  if (!hasBytePixels(*this) || texWidth != width || texHeight != height) return false;
  const std::vector<double> sums = summedArea(*this);
  const int w = width, stride1 = (w + 1) * 4;
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int levelWidth = width, levelHeight = height, level = 0;
  std::vector<uint8_t> pixels;
  while (levelWidth > 1 || levelHeight > 1) {
    levelWidth = levelWidth > 1 ? levelWidth / 2 : 1;
    levelHeight = levelHeight > 1 ? levelHeight / 2 : 1;
    ++level;
    pixels.resize((size_t)levelWidth * levelHeight * 4);
    for (int y = 0; y < levelHeight; ++y) {
      // The base pixels a texel of this level covers: every one of them once,
      // the odd last row or column of a level going to its last texel.
      const int y0 = (int)((long long)y * height / levelHeight), y1 = (int)((long long)(y + 1) * height / levelHeight);
      for (int x = 0; x < levelWidth; ++x) {
        const int x0 = (int)((long long)x * width / levelWidth), x1 = (int)((long long)(x + 1) * width / levelWidth);
        const double count = (double)(x1 - x0) * (y1 - y0);
        for (int c = 0; c < 4; ++c) {
          const double sum = sums[(size_t)y1 * stride1 + x1 * 4 + c] - sums[(size_t)y0 * stride1 + x1 * 4 + c] -
                             sums[(size_t)y1 * stride1 + x0 * 4 + c] + sums[(size_t)y0 * stride1 + x0 * 4 + c];
          pixels[((size_t)y * levelWidth + x) * 4 + c] = (uint8_t)(sum / count + 0.5);
        }
      }
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, levelWidth, levelHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, level > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  return true;
}

vec4 Texture::meanColour() const {
  if (!hasBytePixels(*this)) return vec4(0, 0, 0, 0);
  double sum[4] = {0, 0, 0, 0};
  const size_t count = (size_t)width * height;
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) sum[c] += data[i * 4 + c];
  const double scale = 1.0 / (255.0 * (double)count);
  return vec4((float)(sum[0] * scale), (float)(sum[1] * scale), (float)(sum[2] * scale), (float)(sum[3] * scale));
}

void Texture::dropPixels() {
  free(data);
  free(floatData);
  data = nullptr;
  floatData = nullptr;
}

void Graphics::setTexture(int unit, Texture* texture) { texture->set(unit); }

}  // namespace Tesk
