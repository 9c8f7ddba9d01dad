// Frames, clearing, fixed-function state and shader constants on OpenGL.
#include <Tesk/Graphics.h>
#include <Tesk/GraphicsState.h>
#include <Tesk/Log.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

namespace Tesk {

namespace Graphics {
// init fills this window's entry in each of these four arrays. The code that uses them picks the
// entry through _currentWindow, so a window must have passed init before its entry means anything.
unsigned defaultFramebuffer[System::MAX_WINDOWS];
unsigned vertexArray[System::MAX_WINDOWS];
int minFilter[System::MAX_WINDOWS][MAX_TEXTURE_UNITS];
int mipFilter[System::MAX_WINDOWS][MAX_TEXTURE_UNITS];
int renderWidth = 0;
int renderHeight = 0;
// Follows the surface that is bound: init, restoreRenderTarget and changeResolution set it to a
// window height, setRenderTarget to the target's. If it lags behind a switch, viewport and scissor
// land at the wrong height.
int renderTargetHeight = 0;
bool renderToBackbuffer = true;
bool programUsesTessellation = false;
}  // namespace Graphics

namespace {
// Serves both the depth test and the stencil test. ZCompareAlways has no case of its own and, like
// an unlisted value, becomes GL_ALWAYS.
GLenum compareFunction(int mode) {
  switch (mode) {
    case ZCompareNever: return GL_NEVER;
    case ZCompareEqual: return GL_EQUAL;
    case ZCompareNotEqual: return GL_NOTEQUAL;
    case ZCompareLess: return GL_LESS;
    case ZCompareLessEqual: return GL_LEQUAL;
    case ZCompareGreater: return GL_GREATER;
    case ZCompareGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum blendFactor(int operation) {
  switch (operation) {
    case BlendZero: return GL_ZERO;
    case SourceAlpha: return GL_SRC_ALPHA;
    case DestinationAlpha: return GL_DST_ALPHA;
    case InverseSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case InverseDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case SourceColor: return GL_SRC_COLOR;
    case DestinationColor: return GL_DST_COLOR;
    case InverseSourceColor: return GL_ONE_MINUS_SRC_COLOR;
    case InverseDestinationColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// The plain forms stop at the end of the range and the wrapping ones run over it: with 8 stencil
// bits, 255 stays 255 under Increment and becomes 0 under IncrementWrap. Keep falls to the
// default.
GLenum stencilOperation(int action) {
  switch (action) {
    case Zero: return GL_ZERO;
    case Replace: return GL_REPLACE;
    case Increment: return GL_INCR;
    case IncrementWrap: return GL_INCR_WRAP;
    case Decrement: return GL_DECR;
    case DecrementWrap: return GL_DECR_WRAP;
    case Invert: return GL_INVERT;
    default: return GL_KEEP;
  }
}
}  // namespace

// The result is a valid index into the per-window arrays whatever the context id: -1, meaning none
// is current, gives 0, and so does an id of MAX_WINDOWS or above.
int Graphics::_currentWindow() {
  int window = System::currentContext();
  return window >= 0 && window < System::MAX_WINDOWS ? window : 0;
}

// The window's GL context must be current already: the calls below change and query whichever
// context is.
void Graphics::init(int window, int depthBufferBits, int stencilBufferBits) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, System::windowWidth(window), System::windowHeight(window));

  // Asked of GL rather than taken to be 0, and before a render target is bound:
  // restoreRenderTarget later binds this name to get back to the window.
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  defaultFramebuffer[window] = (unsigned)framebuffer;
  for (int unit = 0; unit < MAX_TEXTURE_UNITS; ++unit) {
    minFilter[window][unit] = LinearFilter;
    mipFilter[window][unit] = NoMipFilter;
  }
  // Vertex array objects are not shared between contexts, so each window needs a name of its own.
  glGenVertexArrays(1, &vertexArray[window]);

  renderWidth = System::windowWidth(0);
  renderHeight = System::windowHeight(0);
  renderTargetHeight = System::windowHeight(0);
  renderToBackbuffer = true;
}

// A context of another window still being current is only logged; the switch happens all the same.
// The viewport gets the render size, but the framebuffer binding is left as it is.
void Graphics::begin(int window) {
  int current = System::currentContext();
  if (current != -1 && current != window) log(Warning, "begin: wrong glContext is active");
  System::makeCurrent(window);
  glViewport(0, 0, renderWidth, renderHeight);
}

void Graphics::end(int window) {
  int current = System::currentContext();
  if (current == -1) log(Warning, "end: a glContext wasn't active");
  if (current != window) log(Warning, "end: wrong glContext is active");
  System::clearCurrent();
}

void Graphics::swapBuffers(int window) { System::swapBuffers(window); }

void Graphics::flush() { glFlush(); }

// Moves filled polygons by a constant depth, without a slope term. The sign is turned, so positive
// units lower the depth: 2 becomes an offset of -2 of the smallest depth steps, nearer to the
// viewer under the usual depth range.
void Graphics::setDepthBias(float units) {
  if (units == 0) {
    glDisable(GL_POLYGON_OFFSET_FILL);
    return;
  }
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(0, -units);
}

// GL owns the string, so the caller must not free it. A null from GL, as when no context is
// current, becomes an empty string.
const char* Graphics::rendererName() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

// rgba must hold width * height * 4 bytes, 16384 for 64 by 64, since the alignment of 1 leaves no
// padding between rows. Unlike viewport, y is not flipped: it counts from the bottom, and the
// bottom row comes first.
void Graphics::readPixels(int x, int y, int width, int height, unsigned char* rgba) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

// Only stores the size; the next begin applies it to the viewport. While an off-screen target is
// bound, renderTargetHeight must stay that target's height.
void Graphics::changeResolution(int width, int height) {
  renderWidth = width;
  renderHeight = height;
  if (renderToBackbuffer) renderTargetHeight = height;
}

// color is packed as alpha, red, green, blue from the high byte down: 0x80FF0000 clears to full
// red with an alpha of 128/255, about 0.5.
void Graphics::clear(unsigned flags, unsigned color, float depth, int stencil) {
  glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f,
               ((color >> 24) & 255) / 255.0f);
  glClearDepth(depth);
  // glClear obeys the stencil write mask, so a narrower one left by setStencilParameters would
  // keep some bits from being cleared.
  glStencilMask(255);
  glClearStencil(stencil);
  GLbitfield mask = 0;
  if (flags & ClearColorFlag) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & ClearDepthFlag) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & ClearStencilFlag) mask |= GL_STENCIL_BUFFER_BIT;
  glClear(mask);
}

// Callers count y from the top, GL from the bottom: on a target 600 high, y 10 with height 100
// becomes 600 - 10 - 100 = 490.
void Graphics::viewport(int x, int y, int width, int height) {
  glViewport(x, renderTargetHeight - y - height, width, height);
}

// The test stays on for later draws and clears until disableScissor.
void Graphics::scissor(int x, int y, int width, int height) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, renderTargetHeight - y - height, width, height);
}

void Graphics::disableScissor() { glDisable(GL_SCISSOR_TEST); }

void Graphics::setColorMask(bool red, bool green, bool blue, bool alpha) { glColorMask(red, green, blue, alpha); }

bool Graphics::nonPow2TexturesSupported() { return true; }

// Takes the on/off states; others are ignored. An int argument picks the int overload instead,
// where these states do nothing, so pass a real bool.
void Graphics::setRenderState(RenderState state, bool on) {
  switch (state) {
    case BlendingState:
      if (on) glEnable(GL_BLEND); else glDisable(GL_BLEND);
      break;
    case DepthTest:
      if (on) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
      break;
    case DepthWrite:
      glDepthMask(on ? GL_TRUE : GL_FALSE);
      break;
    default:
      break;
  }
}

bool Graphics::renderStateOn(RenderState state) {
  switch (state) {
    case BlendingState: return glIsEnabled(GL_BLEND) == GL_TRUE;
    case DepthTest: return glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    case DepthWrite: {
      GLboolean mask = GL_FALSE;
      glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
      return mask == GL_TRUE;
    }
    default: return false;
  }
}

void Graphics::setRenderState(RenderState state, int value) {
  switch (state) {
    case DepthTestCompare:
      glDepthFunc(compareFunction(value));
      break;
    case BackfaceCulling:
      if (value == CullBackFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      } else if (value == CullFrontFaces) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
      } else if (value == CullNone) {
        // A value that is none of the three modes leaves culling as it was.
        glDisable(GL_CULL_FACE);
      }
      break;
    default:
      break;
  }
}

void Graphics::setBlendingMode(BlendingOperation source, BlendingOperation destination) {
  glBlendFunc(blendFactor(source), blendFactor(destination));
}

void Graphics::setStencilParameters(ZCompareMode compareMode, StencilAction bothPass, StencilAction depthFail,
                                    StencilAction stencilFail, int referenceValue, int readMask,
                                    int writeMask) {
  // A test that passes everywhere and keeps the stored value has no effect, so it is switched off
  // and the masks and reference are not sent.
  if (compareMode == ZCompareAlways && bothPass == Keep && depthFail == Keep && stencilFail == Keep) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  glStencilMask(writeMask);
  // GL takes the actions in the order stencil fail, depth fail, pass, the reverse of this method's
  // parameters.
  glStencilOp(stencilOperation(stencilFail), stencilOperation(depthFail), stencilOperation(bothPass));
  // The reference stands on the left of the comparison, both sides masked by readMask:
  // ZCompareLess with reference 1 passes where 2 is stored.
  glStencilFunc(compareFunction(compareMode), referenceValue, readMask);
}

// The setters from here on write to the program in use, so Program::set comes first. GL silently
// ignores location -1, which getConstantLocation returns for a name it did not find.
void Graphics::setBool(int location, bool value) { glUniform1i(location, value ? 1 : 0); }
void Graphics::setInt(int location, int value) { glUniform1i(location, value); }
void Graphics::setFloat(int location, float value) { glUniform1f(location, value); }
void Graphics::setFloat2(int location, float value1, float value2) { glUniform2f(location, value1, value2); }
void Graphics::setFloat2(int location, vec2 value) { glUniform2f(location, value.x, value.y); }
void Graphics::setFloat3(int location, float value1, float value2, float value3) {
  glUniform3f(location, value1, value2, value3);
}
void Graphics::setFloat3(int location, vec3 value) { glUniform3f(location, value.x, value.y, value.z); }
void Graphics::setFloat4(int location, float value1, float value2, float value3, float value4) {
  glUniform4f(location, value1, value2, value3, value4);
}
void Graphics::setFloat4(int location, vec4 value) { glUniform4f(location, value.x, value.y, value.z, value.w); }
void Graphics::setFloats(int location, const float* values, int count) { glUniform1fv(location, count, values); }
// GL_FALSE means no transposing: data must already lie column by column.
void Graphics::setMatrix(int location, const mat4& value) { glUniformMatrix4fv(location, 1, GL_FALSE, value.data); }
void Graphics::setMatrix(int location, const mat3& value) { glUniformMatrix3fv(location, 1, GL_FALSE, value.data); }

}  // namespace Tesk
