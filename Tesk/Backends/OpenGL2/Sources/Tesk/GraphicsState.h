#pragma once

#include <Tesk/Graphics.h>
#include <Tesk/System.h>

// The state the OpenGL backend keeps between calls: per window and global.
namespace Tesk {
namespace Graphics {

// Per window id: the framebuffer binding found right after context creation,
// the one vertex array object all draws share, and the filters of each
// texture unit (the GL minification filter combines both).
extern unsigned defaultFramebuffer[System::MAX_WINDOWS];
extern unsigned vertexArray[System::MAX_WINDOWS];
extern int minFilter[System::MAX_WINDOWS][MAX_TEXTURE_UNITS];
extern int mipFilter[System::MAX_WINDOWS][MAX_TEXTURE_UNITS];

// The size begin() sets the viewport to.
extern int renderWidth;
extern int renderHeight;
// The height of the surface being drawn to; viewport and scissor flip y against it.
extern int renderTargetHeight;
extern bool renderToBackbuffer;
// Set by Program::set when the program has a tessellation control shader.
extern bool programUsesTessellation;

// The window whose per-window state applies: the current context, or window 0
// between end() and the next begin(), when no context is marked current
// although the GL context itself still is.
int _currentWindow();

}  // namespace Graphics
}  // namespace Tesk
