#pragma once

namespace Tesk {

// The immediate-mode layer over OpenGL.
namespace Graphics {

// Sets up the graphics state of a freshly created window (its context is current).
void init(int window, int depthBufferBits, int stencilBufferBits);

}  // namespace Graphics
}  // namespace Tesk
