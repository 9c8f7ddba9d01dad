// Sampling parameters of the 2D texture bound at a texture unit.
#include <Tesk/Graphics.h>
#include <Tesk/GraphicsState.h>
#include <epoxy/gl.h>

#include <cassert>

namespace Tesk {

namespace {
// GL has one minification filter for both choices: the filter within a level
// and the one between mipmap levels.
void applyMinificationFilter(int unit) {
  // Works on whatever texture is bound at the active unit, so callers select the unit first. GL
  // keeps the filter in the texture object, not in the unit.
  int window = Graphics::_currentWindow();
  int filter = Graphics::minFilter[window][unit];
  int mip = Graphics::mipFilter[window][unit];
  bool point = filter == PointFilter;
  // An unknown filter leaves the texture's present setting alone, as an unknown mipmap filter does
  // below.
  if (!point && filter != LinearFilter && filter != AnisotropicFilter) return;
  GLenum value;
  // The first half of each GL name is the filter within a level, the second the one between
  // levels: LinearFilter with PointMipFilter gives GL_LINEAR_MIPMAP_NEAREST.
  switch (mip) {
    case NoMipFilter: value = point ? GL_NEAREST : GL_LINEAR; break;
    case PointMipFilter: value = point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST; break;
    case LinearMipFilter: value = point ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR; break;
    default: return;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, value);
}
}  // namespace

void Graphics::setTextureAddressing(int unit, TextureDirection direction, TextureAddressing addressing) {
  glActiveTexture(GL_TEXTURE0 + unit);
  GLenum wrap;
  // Switched as an int because plain numbers stand beside an enumerator; two values share each of
  // the first two wrap modes.
  switch ((int)addressing) {
    case 0:
    case 1: wrap = GL_REPEAT; break;
    case 2:
    case 3: wrap = GL_CLAMP_TO_EDGE; break;
    case MirroredRepeat: wrap = GL_MIRRORED_REPEAT; break;
    default: return;
  }
  // Every direction other than V sets the horizontal wrap.
  GLenum which = direction == V ? GL_TEXTURE_WRAP_T : GL_TEXTURE_WRAP_S;
  glTexParameteri(GL_TEXTURE_2D, which, wrap);
}

void Graphics::setTextureMagnificationFilter(int unit, TextureFilter filter) {
  glActiveTexture(GL_TEXTURE0 + unit);
  switch (filter) {
    case PointFilter: glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST); break;
    case LinearFilter:
    // Magnification has no anisotropic mode of its own, so it falls back to linear.
    case AnisotropicFilter: glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR); break;
    default: break;
  }
}

void Graphics::setTextureMinificationFilter(int unit, TextureFilter filter) {
  assert(unit >= 0 && unit < MAX_TEXTURE_UNITS);
  glActiveTexture(GL_TEXTURE0 + unit);
  // Stored before applying, because the helper reads both choices back from the arrays; the mipmap
  // choice made earlier is thus kept.
  minFilter[_currentWindow()][unit] = filter;
  applyMinificationFilter(unit);
}

void Graphics::setTextureMipmapFilter(int unit, MipmapFilter filter) {
  assert(unit >= 0 && unit < MAX_TEXTURE_UNITS);
  glActiveTexture(GL_TEXTURE0 + unit);
  mipFilter[_currentWindow()][unit] = filter;
  applyMinificationFilter(unit);
}

}  // namespace Tesk
