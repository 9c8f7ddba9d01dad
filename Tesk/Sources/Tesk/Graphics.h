#pragma once

#include <Tesk/Math.h>

namespace Tesk {

class VertexBuffer;
class IndexBuffer;
class Texture;
class RenderTarget;

enum RenderState {
  BlendingState = 0,
  DepthTest = 1,
  DepthTestCompare = 2,
  DepthWrite = 3,
  BackfaceCulling = 5
};

// Compare functions of the depth and the stencil test.
enum ZCompareMode {
  ZCompareAlways = 0,
  ZCompareNever = 1,
  ZCompareEqual = 2,
  ZCompareNotEqual = 3,
  ZCompareLess = 4,
  ZCompareLessEqual = 5,
  ZCompareGreater = 6,
  ZCompareGreaterEqual = 7
};

// Values of the BackfaceCulling render state.
enum CullMode { CullBackFaces = 0, CullFrontFaces = 1, CullNone = 2 };

enum BlendingOperation {
  BlendOne = 0,
  BlendZero = 1,
  SourceAlpha = 2,
  DestinationAlpha = 3,
  InverseSourceAlpha = 4,
  InverseDestinationAlpha = 5,
  SourceColor = 6,
  DestinationColor = 7,
  InverseSourceColor = 8,
  InverseDestinationColor = 9
};

enum StencilAction {
  Keep = 0,
  Zero = 1,
  Replace = 2,
  Increment = 3,
  IncrementWrap = 4,
  Decrement = 5,
  DecrementWrap = 6,
  Invert = 7
};

// 1 means Repeat as well, 3 means Clamp as well. MirroredRepeat repeats the
// texture mirrored in every other repetition (values 4 to 7 do nothing).
enum TextureAddressing { Repeat = 0, Clamp = 2, MirroredRepeat = 8 };
enum TextureDirection { U = 0, V = 1 };
enum TextureFilter { PointFilter = 0, LinearFilter = 1, AnisotropicFilter = 2 };
enum MipmapFilter { NoMipFilter = 0, PointMipFilter = 1, LinearMipFilter = 2 };

enum ClearFlags { ClearColorFlag = 1, ClearDepthFlag = 2, ClearStencilFlag = 4 };

// The immediate-mode layer over OpenGL. Every call expects the GL context of
// the window being drawn to to be current on the calling (main) thread.
namespace Graphics {

// Texture units whose filters are remembered per window.
const int MAX_TEXTURE_UNITS = 32;

// Sets up the graphics state of a freshly created window (its context is current).
void init(int window, int depthBufferBits, int stencilBufferBits);

// A frame on window w: begin(w), state, constants and draws, end(w), swapBuffers(w).
void begin(int window);
void end(int window);
void swapBuffers(int window);
void flush();
// Copies a rectangle of the frame being drawn (the back buffer) into rgba, 4
// bytes per pixel; x and y count from the bottom left, rows run upwards.
void readPixels(int x, int y, int width, int height, unsigned char* rgba);
void changeResolution(int width, int height);

// color is 0xAARRGGBB; flags combine ClearColorFlag, ClearDepthFlag, ClearStencilFlag.
void clear(unsigned flags, unsigned color = 0, float depth = 1.0f, int stencil = 0);
// Rectangles count y from the top of the surface being drawn to.
void viewport(int x, int y, int width, int height);
void scissor(int x, int y, int width, int height);
void disableScissor();
void setColorMask(bool red, bool green, bool blue, bool alpha);
bool nonPow2TexturesSupported();

void setRenderState(RenderState state, bool on);
void setRenderState(RenderState state, int value);
// Whether BlendingState, DepthTest or DepthWrite is on now; false for the others.
bool renderStateOn(RenderState state);
void setBlendingMode(BlendingOperation source, BlendingOperation destination);
// Moves the depth of what is drawn next towards the viewer by `units` of the
// depth buffer's resolution (0: no bias), so that it wins against a surface
// it stands on.
void setDepthBias(float units);
void setStencilParameters(ZCompareMode compareMode, StencilAction bothPass, StencilAction depthFail,
                          StencilAction stencilFail, int referenceValue, int readMask, int writeMask);

// Constants of the program in use, at locations from getConstantLocation.
void setBool(int location, bool value);
void setInt(int location, int value);
void setFloat(int location, float value);
void setFloat2(int location, float value1, float value2);
void setFloat2(int location, vec2 value);
void setFloat3(int location, float value1, float value2, float value3);
void setFloat3(int location, vec3 value);
void setFloat4(int location, float value1, float value2, float value3, float value4);
void setFloat4(int location, vec4 value);
void setFloats(int location, const float* values, int count);
void setMatrix(int location, const mat4& value);
void setMatrix(int location, const mat3& value);

// Indexed triangle draws (patches while the program in use has a tessellation
// control shader) from the index buffer set last.
void drawIndexedVertices();
void drawIndexedVertices(int start, int count);
void drawIndexedVerticesInstanced(int instanceCount);
void drawIndexedVerticesInstanced(int instanceCount, int start, int count);

// Binds the buffers with consecutive attribute locations, in the order the
// program was linked with their structures.
void setVertexBuffers(VertexBuffer** buffers, int count);
void setVertexBuffer(VertexBuffer& buffer);
void setIndexBuffer(IndexBuffer& buffer);
void setTexture(int unit, Texture* texture);

// Draws into the target until restoreRenderTarget. Several colour targets are
// bound with index 0 to lastIndex; a single one with (target, 0, 0).
void setRenderTarget(RenderTarget* target, int index = 0, int lastIndex = 0);
void restoreRenderTarget();
// Shows what was drawn into the target (multisampled or not) in the current
// window, each pixel the mean of its samples, and draws into the window from
// then on (restoreRenderTarget).
void resolveRenderTarget(RenderTarget* target);
// Copies what was drawn so far into the current window (its colour and its
// depth) into `to`, pixel for pixel: a target of the window's size, not
// multisampled, whose depth is of the window's format. Returns false where
// it is not, or where the driver refuses the copy; what `to` holds then is
// not to be used. Draws into the window from then on (restoreRenderTarget).
bool copyWindowToRenderTarget(RenderTarget* to);
// The GL renderer's name (GL_RENDERER), for instance "llvmpipe (LLVM 15.0.6,
// 256 bits)"; empty without a current context.
const char* rendererName();

// Sampling parameters of the 2D texture bound at a unit from getTextureUnit.
void setTextureAddressing(int unit, TextureDirection direction, TextureAddressing addressing);
void setTextureMagnificationFilter(int unit, TextureFilter filter);
void setTextureMinificationFilter(int unit, TextureFilter filter);
void setTextureMipmapFilter(int unit, MipmapFilter filter);

}  // namespace Graphics
}  // namespace Tesk
