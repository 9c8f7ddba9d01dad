// Off-screen framebuffers with texture attachments, and switching the
// drawing between them and the window.
#include <Tesk/Graphics.h>
#include <Tesk/GraphicsState.h>
#include <Tesk/RenderTarget.h>
#include <Tesk/System.h>
#include <epoxy/gl.h>

#include <cassert>

namespace Tesk {

namespace {
const int MAX_COLOR_ATTACHMENTS = 8;

// Leaves the new texture bound, so that the caller's next glTexImage2D gives it storage. The
// filter must be one without mipmaps: only level 0 is ever filled here, and a mipmap filter would
// make the texture incomplete.
void createTexture(unsigned* texture, GLint filter) {
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

// A name of 0 means not made, and samples 0 means not multisampled; the destructor and
// copyWindowToRenderTarget rely on both.
RenderTargetImpl::RenderTargetImpl()
    : framebuffer(0),
      texture(0),
      depthTexture(0),
      width(0),
      height(0),
      texWidth(0),
      texHeight(0),
      contextId(0),
      samples(0),
      colorBuffer(0),
      depthBuffer(0) {}

RenderTargetImpl::~RenderTargetImpl() {
  // Deleted in the context the target was made in, which the caller has
  // current (the names are that context's).
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (texture != 0) glDeleteTextures(1, &texture);
  if (depthTexture != 0) glDeleteTextures(1, &depthTexture);
  if (colorBuffer != 0) glDeleteRenderbuffers(1, &colorBuffer);
  if (depthBuffer != 0) glDeleteRenderbuffers(1, &depthBuffer);
}

// Builds one of two kinds of target: multisampled renderbuffers, which cannot be sampled as
// textures, or plain textures. Both ways end with framebuffer 0 bound and the context of contextId
// current, so the caller chooses its drawing surface again before it draws.
RenderTarget::RenderTarget(int width, int height, int depthBufferBits, bool antialiasing, RenderTargetFormat format,
                           int stencilBufferBits, int contextId) {
  this->width = width;
  this->height = height;
  texWidth = width;
  texHeight = height;
  this->contextId = contextId;
  // Comes before any name is made, because framebuffer objects belong to the context that is
  // current at their creation.
  System::makeCurrent(contextId);

  // A depth-only target ignores antialiasing and always gets a texture.
  if (antialiasing && format != Target16BitDepth) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // Asking for more samples than the driver's limit would be a GL error. Colour and depth below
    // use the same count, without which the framebuffer would be incomplete.
    samples = most < MULTISAMPLES ? most : MULTISAMPLES;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    const GLenum colorFormat = format == Target64BitFloat    ? GL_RGBA16F
                               : format == Target128BitFloat ? GL_RGBA32F
                                                             : GL_RGBA8;
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
    if (depthBufferBits > 0) {
      glGenRenderbuffers(1, &depthBuffer);
      glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
      // Stencil comes only along with depth: stencil bits without depth bits give neither. Depth
      // has 24 bits here whatever number was asked for.
      const bool stencil = stencilBufferBits > 0;
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24,
                                       width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                GL_RENDERBUFFER, depthBuffer);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }

  // The null pointers below reserve storage without filling it: the contents are undefined until
  // the first clear or draw.
  createTexture(&texture, GL_LINEAR);
  switch (format) {
    case Target64BitFloat:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, texWidth, texHeight, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
      break;
    case Target128BitFloat:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, texWidth, texHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
      break;
    case Target16BitDepth:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, texWidth, texHeight, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
      break;
    default:
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth, texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      break;
  }

  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

  if (depthBufferBits > 0 && stencilBufferBits > 0) {
    createTexture(&depthTexture, GL_NEAREST);
    // Only 24 picks the 24-bit format; another depth, 16 or 32 alike, gets 32-bit float.
    GLint internalFormat = depthBufferBits == 24 ? GL_DEPTH24_STENCIL8 : GL_DEPTH32F_STENCIL8;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, texWidth, texHeight, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
  } else if (depthBufferBits > 0) {
    createTexture(&depthTexture, GL_NEAREST);
    // The format is unsized, so the driver chooses the precision and depthBufferBits only decides
    // whether there is depth at all.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, texWidth, texHeight, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
  }

  if (format == Target16BitDepth) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // With no colour attachment, older GL versions count the framebuffer incomplete unless both
    // buffers are none. The setting is kept in the framebuffer object, so once is enough.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  }

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// For a Target16BitDepth target this binds the depth map, which is held in texture. An antialiased
// target has no texture, so the unit is left with none.
void RenderTarget::useColorAsTexture(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
}

void RenderTarget::useDepthAsTexture(int unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, depthTexture);
}

// Draws into this target then test against the source's depth. The source still owns the texture:
// this target's depthTexture does not change, so useDepthAsTexture here does not show the shared
// one. The framebuffer stays bound, with the viewport untouched.
void RenderTarget::setDepthStencilFrom(RenderTarget* source) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, source->depthTexture, 0);
}

// For several targets, call once for each in order, index 0 first: only that call binds a
// framebuffer, and the others attach their textures to it. For a, b and c the calls are (a, 0, 2),
// (b, 1, 2), (c, 2, 2).
void Graphics::setRenderTarget(RenderTarget* target, int index, int lastIndex) {
  if (index == 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
    glViewport(0, 0, target->texWidth, target->texHeight);
    renderToBackbuffer = false;
    renderTargetHeight = target->texHeight;
  }
  if (lastIndex > 0) {
    assert(index >= 0 && index < MAX_COLOR_ATTACHMENTS && lastIndex < MAX_COLOR_ATTACHMENTS);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + index, GL_TEXTURE_2D, target->texture, 0);
    // The last call turns on all the outputs together; with index 2, attachments 0 to 2 receive
    // what the fragment shader writes.
    if (index == lastIndex) {
      GLenum buffers[MAX_COLOR_ATTACHMENTS];
      for (int i = 0; i <= index; ++i) buffers[i] = GL_COLOR_ATTACHMENT0 + i;
      glDrawBuffers(index + 1, buffers);
    }
  }
}

void Graphics::resolveRenderTarget(RenderTarget* target) {
  int window = _currentWindow();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target->framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebuffer[window]);
  // Copying from a multisampled framebuffer merges the samples of each pixel. GL wants both
  // rectangles the same size for that, so the image goes unscaled to the window's lower left
  // corner.
  glBlitFramebuffer(0, 0, target->width, target->height, 0, 0, target->width, target->height, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  restoreRenderTarget();
}

bool Graphics::copyWindowToRenderTarget(RenderTarget* to) {
  const int window = _currentWindow();
  // Refuses before touching any binding: a multisampled target, one without a texture, or one
  // whose size is not exactly the window's.
  if (to->samples != 0 || to->texture == 0 || to->width != System::windowWidth(window) ||
      to->height != System::windowHeight(window))
    return false;
  // Errors left by earlier calls are emptied out, or the check after the blit would take one of
  // them for a failed copy.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, defaultFramebuffer[window]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->framebuffer);
  // Depth is copied only between buffers of one format: the driver says
  // otherwise by an error, and nothing is copied.
  glBlitFramebuffer(0, 0, to->width, to->height, 0, 0, to->width, to->height,
                    GL_COLOR_BUFFER_BIT | (to->depthTexture != 0 ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
  const bool copied = glGetError() == GL_NO_ERROR;
  // Runs after a failed copy too, so the window is bound again either way.
  restoreRenderTarget();
  return copied;
}

// GL_FRAMEBUFFER sets the read and draw bindings together, which ends the split made by the two
// copying methods above. The viewport becomes the window's full size, not the render size begin
// uses.
void Graphics::restoreRenderTarget() {
  int window = _currentWindow();
  glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer[window]);
  glViewport(0, 0, System::windowWidth(window), System::windowHeight(window));
  renderTargetHeight = System::windowHeight(window);
  // From here changeResolution may move renderTargetHeight again.
  renderToBackbuffer = true;
}

}  // namespace Tesk
