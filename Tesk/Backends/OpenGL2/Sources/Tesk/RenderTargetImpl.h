#pragma once

#include <cstdint>

namespace Tesk {

class RenderTargetImpl {
 public:
  RenderTargetImpl();
  virtual ~RenderTargetImpl();

  unsigned framebuffer;
  // The colour texture, or the depth texture of a Target16BitDepth target.
  unsigned texture;
  // The depth or depth-stencil attachment, 0 when none was requested.
  unsigned depthTexture;
  int32_t width, height;
  int32_t texWidth, texHeight;
  // The window whose GL context the target was created in.
  int32_t contextId;
  // The samples a pixel of a multisampled target (0: not multisampled), and
  // its colour and depth-stencil buffers.
  int32_t samples;
  unsigned colorBuffer, depthBuffer;
};

}  // namespace Tesk
