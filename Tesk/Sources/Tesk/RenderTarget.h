#pragma once

#include <Tesk/RenderTargetImpl.h>

namespace Tesk {

enum RenderTargetFormat {
  Target32Bit = 0,        // RGBA, unsigned bytes
  Target64BitFloat = 1,   // RGBA16F
  Target128BitFloat = 3,  // RGBA32F
  Target16BitDepth = 4    // a 16-bit depth texture and no colour
};

// An off-screen framebuffer with a colour (or depth) texture and an optional
// depth or depth-stencil texture. Drawn into through Graphics::setRenderTarget.
// An antialiased target is multisampled instead: its colour and its depth
// and stencil are multisampled buffers (MULTISAMPLES samples a pixel, or as
// many as the driver offers), not textures; what is drawn into it is shown
// through Graphics::resolveRenderTarget.
class RenderTarget : public RenderTargetImpl {
 public:
  static const int MULTISAMPLES = 4;
  // Leaves contextId's context current.
  RenderTarget(int width, int height, int depthBufferBits, bool antialiasing = false,
               RenderTargetFormat format = Target32Bit, int stencilBufferBits = -1, int contextId = 0);

  void useColorAsTexture(int unit);
  void useDepthAsTexture(int unit);
  // Shares the source target's depth texture as this one's depth attachment.
  void setDepthStencilFrom(RenderTarget* source);
};

}  // namespace Tesk
