/*
 * Drives the render-state functions of Graphics and checks the result in GL itself, through glGet
 * queries or pixels read back, and in places through the public fields of Graphics. Most tests
 * walk a table of cases within one test body, so GL state carries over from row to row; several
 * tables depend on this, and reordering their rows changes the expected values. Raw GL calls are
 * used to seed a known or deliberately different state before the call under test. The helpers at
 * the top query the current context, and the texture helpers work on whichever unit is active.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/GraphicsState.h>
#include <Tesk/System.h>

using namespace Tesk;

namespace {
// Only for names that yield a single value: GL_VIEWPORT, for instance, would write four ints over
// this one variable. The result stays 0 if GL rejects the name.
GLint getInt(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

struct Rect {
  int x, y, width, height;
};

// GL reports x, y, width and height in that order, with y measured from the bottom edge, so the
// values are not in the top-down coordinates that Graphics takes.
Rect getRect(GLenum name) {
  GLint v[4] = {};
  glGetIntegerv(name, v);
  return {v[0], v[1], v[2], v[3]};
}

// A 2D texture bound at `unit`, for the sampling parameters.
GLuint boundTexture(int unit) {
  // The unit stays active and the texture stays bound on return. Callers rely on that, because
  // textureParameter has no unit argument.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  return texture;
}

// Reads from the texture bound to the 2D target of the active unit. After a filter or addressing
// call for some unit, that unit must still be the active one or the wrong texture is examined.
GLint textureParameter(GLenum name) {
  GLint value = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
  return value;
}
}  // namespace

using RenderStateTest = GraphicsTest;

TEST_F(RenderStateTest, InitSetsBlendingViewportAndWindowState) {
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(GL_SRC_ALPHA, getInt(GL_BLEND_SRC_RGB));
  EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, getInt(GL_BLEND_DST_RGB));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  Rect v = getRect(GL_VIEWPORT);
  EXPECT_EQ(0, v.x);
  EXPECT_EQ(0, v.y);
  EXPECT_EQ(WIDTH, v.width);
  EXPECT_EQ(HEIGHT, v.height);
  // GL does not recognise a generated vertex array name until it has been bound for the first
  // time, so a nonzero name is accepted as well.
  EXPECT_TRUE(glIsVertexArray(Graphics::vertexArray[0]) || Graphics::vertexArray[0] != 0);
  EXPECT_EQ(WIDTH, Graphics::renderWidth);
  EXPECT_EQ(HEIGHT, Graphics::renderHeight);
  // While drawing to the window the target height equals the window height. Viewport and scissor
  // use this value to turn y around.
  EXPECT_EQ(HEIGHT, Graphics::renderTargetHeight);
  EXPECT_TRUE(Graphics::renderToBackbuffer);
  // The first index is the window and the second the texture unit. FiltersAreKeptPerUnit builds on
  // these defaults for the values it does not set.
  for (int unit = 0; unit < Graphics::MAX_TEXTURE_UNITS; ++unit) {
    EXPECT_EQ(LinearFilter, Graphics::minFilter[0][unit]);
    EXPECT_EQ(NoMipFilter, Graphics::mipFilter[0][unit]);
  }
}

TEST_F(RenderStateTest, DepthFunctionForEveryCompareMode) {
  // The last three rows, 8, -1 and 1000, are no known modes and must fall back to GL_ALWAYS rather
  // than keep the previous function.
  struct Case {
    int mode;
    GLenum function;
  } cases[] = {
      {ZCompareNever, GL_NEVER},       {ZCompareEqual, GL_EQUAL},     {ZCompareNotEqual, GL_NOTEQUAL},
      {ZCompareLess, GL_LESS},         {ZCompareLessEqual, GL_LEQUAL}, {ZCompareGreater, GL_GREATER},
      {ZCompareGreaterEqual, GL_GEQUAL}, {ZCompareAlways, GL_ALWAYS},  {8, GL_ALWAYS},
      {-1, GL_ALWAYS},                 {1000, GL_ALWAYS},
  };
  for (const Case& c : cases) {
    // Seeding a function that differs from the expected one makes a call without effect fail. The
    // GL_LESS row starts from GL_GREATER, the others from GL_LESS.
    glDepthFunc(GL_LESS == c.function ? GL_GREATER : GL_LESS);  // something else first
    Graphics::setRenderState(DepthTestCompare, c.mode);
    EXPECT_EQ((GLint)c.function, getInt(GL_DEPTH_FUNC)) << "mode " << c.mode;
  }
}

TEST_F(RenderStateTest, OnOffStates) {
  struct Case {
    RenderState state;
    GLenum capability;  // 0: the depth mask
  } cases[] = {{BlendingState, GL_BLEND}, {DepthTest, GL_DEPTH_TEST}, {DepthWrite, 0}};
  for (const Case& c : cases) {
    // Going on, off and on again covers both transitions whatever the state was at the start.
    for (bool on : {true, false, true}) {
      // The variable is a bool, which selects the bool overload of setRenderState; an int here
      // would select the other one.
      Graphics::setRenderState(c.state, on);
      // The depth mask is no glEnable capability, so glIsEnabled cannot report it and it has to be
      // read as a value.
      bool actual = c.capability ? glIsEnabled(c.capability) : getInt(GL_DEPTH_WRITEMASK) == GL_TRUE;
      EXPECT_EQ(on, actual) << "state " << c.state;
    }
  }
}

TEST_F(RenderStateTest, StatesWithoutMeaningChangeNothing) {
  // The start values are the opposite of what the mismatched calls below ask for: blending is on
  // before a 0, the depth test off before a 1, and depth writes on before a 0. A call that took
  // effect would therefore show.
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  for (int state : {4, 6, 100, -1}) {
    // The literal's type picks the overload: false and true go to the bool form, 0 and 1 to the
    // int form. Both have to ignore these state numbers.
    Graphics::setRenderState((RenderState)state, false);
    Graphics::setRenderState((RenderState)state, true);
    Graphics::setRenderState((RenderState)state, 0);
    Graphics::setRenderState((RenderState)state, 1);
  }
  // The bool form of the int states and the int form of the bool states.
  Graphics::setRenderState(DepthTestCompare, false);
  Graphics::setRenderState(BackfaceCulling, true);
  Graphics::setRenderState(BlendingState, 0);
  Graphics::setRenderState(DepthTest, 1);
  Graphics::setRenderState(DepthWrite, 0);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(GL_TRUE, getInt(GL_DEPTH_WRITEMASK));
  EXPECT_EQ(GL_LEQUAL, getInt(GL_DEPTH_FUNC));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(RenderStateTest, Culling) {
  // Rows build on each other. CullNone expects GL_BACK because switching culling off leaves the
  // face mode of the row before, and 7 expects culling on with GL_FRONT because CullFrontFaces
  // came just before it.
  struct Case {
    int value;
    bool enabled;
    GLenum face;
  } cases[] = {
      {CullFrontFaces, true, GL_FRONT}, {CullBackFaces, true, GL_BACK}, {CullNone, false, GL_BACK},
      // Unknown values leave the previous setting (disabled, back).
      {3, false, GL_BACK}, {-1, false, GL_BACK},
      {CullFrontFaces, true, GL_FRONT}, {7, true, GL_FRONT},
  };
  for (const Case& c : cases) {
    Graphics::setRenderState(BackfaceCulling, c.value);
    EXPECT_EQ(c.enabled, (bool)glIsEnabled(GL_CULL_FACE)) << "value " << c.value;
    EXPECT_EQ((GLint)c.face, getInt(GL_CULL_FACE_MODE)) << "value " << c.value;
  }
}

TEST_F(RenderStateTest, BlendFactors) {
  struct Case {
    int operation;
    GLenum factor;
  } cases[] = {
      {BlendOne, GL_ONE},
      {BlendZero, GL_ZERO},
      {SourceAlpha, GL_SRC_ALPHA},
      {DestinationAlpha, GL_DST_ALPHA},
      {InverseSourceAlpha, GL_ONE_MINUS_SRC_ALPHA},
      {InverseDestinationAlpha, GL_ONE_MINUS_DST_ALPHA},
      {SourceColor, GL_SRC_COLOR},
      {DestinationColor, GL_DST_COLOR},
      {InverseSourceColor, GL_ONE_MINUS_SRC_COLOR},
      {InverseDestinationColor, GL_ONE_MINUS_DST_COLOR},
      {10, GL_ONE},
      {-3, GL_ONE},
  };
  for (const Case& c : cases) {
    // The other factor is held at BlendZero, so swapped source and destination arguments are
    // noticed. Unknown operations such as 10 and -3 must give GL_ONE on either side.
    Graphics::setBlendingMode((BlendingOperation)c.operation, BlendZero);
    EXPECT_EQ((GLint)c.factor, getInt(GL_BLEND_SRC_RGB)) << "source " << c.operation;
    EXPECT_EQ(GL_ZERO, getInt(GL_BLEND_DST_RGB));
    Graphics::setBlendingMode(BlendZero, (BlendingOperation)c.operation);
    EXPECT_EQ((GLint)c.factor, getInt(GL_BLEND_DST_RGB)) << "destination " << c.operation;
    EXPECT_EQ(GL_ZERO, getInt(GL_BLEND_SRC_RGB));
    // The alpha factor has to follow the colour factor, as setBlendingMode takes just one factor
    // per side.
    EXPECT_EQ(getInt(GL_BLEND_DST_RGB), getInt(GL_BLEND_DST_ALPHA));
  }
}

TEST_F(RenderStateTest, StencilParameters) {
  // The first seven members are the arguments and the last four the GL values expected from them.
  // Several rows use differing masks, such as 0x0f for reading and 0xf0 for writing, so that
  // mixing them up fails.
  struct Case {
    ZCompareMode compare;
    StencilAction bothPass, depthFail, stencilFail;
    int reference, readMask, writeMask;
    GLenum function, passOp, depthFailOp, failOp;
  } cases[] = {
      {ZCompareEqual, Replace, Keep, Zero, 1, 0xff, 0xff, GL_EQUAL, GL_REPLACE, GL_KEEP, GL_ZERO},
      {ZCompareLess, Increment, IncrementWrap, Decrement, 5, 0x0f, 0xf0, GL_LESS, GL_INCR, GL_INCR_WRAP,
       GL_DECR},
      {ZCompareNotEqual, DecrementWrap, Invert, Keep, 200, 0x7f, 0x01, GL_NOTEQUAL, GL_DECR_WRAP, GL_INVERT,
       GL_KEEP},
      // ALWAYS with an action other than Keep still enables the test.
      {ZCompareAlways, Keep, Keep, Replace, 3, 0xff, 0x3f, GL_ALWAYS, GL_KEEP, GL_KEEP, GL_REPLACE},
      {ZCompareNever, Keep, Keep, Keep, 0, 0x01, 0x02, GL_NEVER, GL_KEEP, GL_KEEP, GL_KEEP},
      {ZCompareGreaterEqual, Zero, Zero, Zero, 9, 0xff, 0xff, GL_GEQUAL, GL_ZERO, GL_ZERO, GL_ZERO},
  };
  for (const Case& c : cases) {
    // Switched off first, so that finding the test enabled proves this row's call did it. The
    // ZCompareNever row shows that Keep for all three actions is not enough to leave it off.
    glDisable(GL_STENCIL_TEST);
    Graphics::setStencilParameters(c.compare, c.bothPass, c.depthFail, c.stencilFail, c.reference, c.readMask,
                                   c.writeMask);
    SCOPED_TRACE(c.compare);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(c.writeMask, getInt(GL_STENCIL_WRITEMASK));
    EXPECT_EQ((GLint)c.function, getInt(GL_STENCIL_FUNC));
    EXPECT_EQ(c.reference, getInt(GL_STENCIL_REF));
    EXPECT_EQ(c.readMask, getInt(GL_STENCIL_VALUE_MASK));
    EXPECT_EQ((GLint)c.passOp, getInt(GL_STENCIL_PASS_DEPTH_PASS));
    EXPECT_EQ((GLint)c.depthFailOp, getInt(GL_STENCIL_PASS_DEPTH_FAIL));
    EXPECT_EQ((GLint)c.failOp, getInt(GL_STENCIL_FAIL));
  }
}

TEST_F(RenderStateTest, StencilAlwaysKeepDisablesAndChangesNothingElse) {
  // Sets recognisable values first. The second call passes 1 and 0xff, so a reference still at 7
  // and a write mask still at 0x33 show that it only switched the test off.
  Graphics::setStencilParameters(ZCompareLess, Replace, Replace, Replace, 7, 0x0f, 0x33);
  ASSERT_TRUE(glIsEnabled(GL_STENCIL_TEST));
  Graphics::setStencilParameters(ZCompareAlways, Keep, Keep, Keep, 1, 0xff, 0xff);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  EXPECT_EQ(0x33, getInt(GL_STENCIL_WRITEMASK));
  EXPECT_EQ(GL_LESS, getInt(GL_STENCIL_FUNC));
  EXPECT_EQ(7, getInt(GL_STENCIL_REF));
  EXPECT_EQ(GL_REPLACE, getInt(GL_STENCIL_FAIL));
}

TEST_F(RenderStateTest, ClearWritesTheWholeStencilWhateverTheWriteMask) {
  // glClear obeys the stencil write mask, so with a mask of 0 the 5 could not reach the buffer
  // unless clear opens the mask first.
  Graphics::setStencilParameters(ZCompareEqual, Keep, Keep, Keep, 0, 0xff, 0x00);
  Graphics::clear(ClearStencilFlag, 0, 1.0f, 5);
  // The opened mask stays in place after the clear. Code that wants a narrower mask has to set the
  // stencil parameters again.
  EXPECT_EQ(255, getInt(GL_STENCIL_WRITEMASK));
  GLint stencil = -1;
  glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
  EXPECT_EQ(5, stencil);
}

TEST_F(RenderStateTest, ClearFromArgb) {
  // Flags 7 clear all three buffers. The colour 0xff0a141e splits into red 0x0a, green 0x14 and
  // blue 0x1e, that is 10, 20 and 30, and is expected back as 0x1e140a because the pixel has red
  // lowest.
  struct Case {
    unsigned flags;
    unsigned color;
    float depth;
    int stencil;
    uint32_t pixel;    // expected pixel, red in the lowest byte (alpha not compared)
    float depthRead;   // expected depth buffer value
    int stencilRead;   // expected stencil buffer value
  } cases[] = {
      // Prepare known contents: colour (10, 20, 30), depth 0.25, stencil 9.
      {7, 0xff0a141e, 0.25f, 9, rgb(10, 20, 30), 0.25f, 9},
      {7, 0xff000000, 1.0f, 0, rgb(0, 0, 0), 1.0f, 0},
      {7, 0x00ff8040, 0.5f, 3, rgb(255, 128, 64), 0.5f, 3},
      // Colour only: depth and stencil keep 0.5 and 3.
      {ClearColorFlag, 0x80ff0000, 1.0f, 0, rgb(255, 0, 0), 0.5f, 3},
      {ClearDepthFlag, 0xff00ff00, 0.75f, 0, rgb(255, 0, 0), 0.75f, 3},
      {ClearStencilFlag, 0xff0000ff, 0.0f, 200, rgb(255, 0, 0), 0.75f, 200},
      {0, 0xffffffff, 0.0f, 0, rgb(255, 0, 0), 0.75f, 200},
      {ClearColorFlag | ClearStencilFlag, 0xff0000ff, 0.0f, 1, rgb(0, 0, 255), 0.75f, 1},
  };
  // Buffers that a row does not clear must still hold what earlier rows left. The depth-only row
  // expects the red pixel from the colour-only row and stencil 3 from the row before that, while
  // depth moves from 0.5 to 0.75.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " color " << std::hex << c.color);
    Graphics::clear(c.flags, c.color, c.depth, c.stencil);
    EXPECT_EQ(c.pixel, readPixel(5, 5) & 0xffffff);
    // No depth buffer holds -1, so a read that delivers nothing cannot pass for a real value.
    float depth = -1;
    glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The tolerance is one step of a 16-bit depth buffer, since values such as 0.75 need not be
    // stored exactly.
    EXPECT_NEAR(c.depthRead, depth, 1.0 / 65535);
    GLint stencil = -1;
    glReadPixels(5, 5, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    EXPECT_EQ(c.stencilRead, stencil);
    // The three clear values are set whichever flags are given.
    GLfloat color[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    // Takes the ARGB bytes apart into GL's order of red, green, blue, alpha. For 0x80ff0000 red is
    // 255 / 255 = 1 and alpha 128 / 255, about 0.502. With flags 0 the clear colour still becomes
    // white although the pixel stays red.
    EXPECT_FLOAT_EQ(((c.color >> 16) & 255) / 255.0f, color[0]);
    EXPECT_FLOAT_EQ(((c.color >> 8) & 255) / 255.0f, color[1]);
    EXPECT_FLOAT_EQ((c.color & 255) / 255.0f, color[2]);
    EXPECT_FLOAT_EQ((c.color >> 24) / 255.0f, color[3]);
    GLfloat clearDepth = -1;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_FLOAT_EQ(c.depth, clearDepth);
    EXPECT_EQ(c.stencil, getInt(GL_STENCIL_CLEAR_VALUE));
  }
}

TEST_F(RenderStateTest, ViewportAndScissorCountYFromTheTop) {
  // The expected y is targetHeight - y - height, with x and the size unchanged. A box at y 0 with
  // height 50 in a target of 768 lands at 718, and one at y 700 with height 68 ends at the bottom,
  // 768 - 700 - 68 = 0.
  struct Case {
    int targetHeight;  // set through changeResolution while drawing to the window
    Rect requested;
    Rect gl;
  } cases[] = {
      {HEIGHT, {0, 0, 100, 50}, {0, HEIGHT - 50, 100, 50}},
      {HEIGHT, {10, 20, 30, 40}, {10, HEIGHT - 60, 30, 40}},
      {HEIGHT, {0, 0, WIDTH, HEIGHT}, {0, 0, WIDTH, HEIGHT}},
      {768, {0, 0, 100, 50}, {0, 718, 100, 50}},
      {768, {5, 700, 10, 68}, {5, 0, 10, 68}},
  };
  for (const Case& c : cases) {
    // While drawing to the window this also moves renderTargetHeight, which the turned y depends
    // on. Just GL state is queried afterwards, no pixels.
    Graphics::changeResolution(WIDTH, c.targetHeight);
    EXPECT_EQ(c.targetHeight, Graphics::renderTargetHeight);
    Graphics::viewport(c.requested.x, c.requested.y, c.requested.width, c.requested.height);
    Rect v = getRect(GL_VIEWPORT);
    EXPECT_EQ(c.gl.x, v.x);
    EXPECT_EQ(c.gl.y, v.y);
    EXPECT_EQ(c.gl.width, v.width);
    EXPECT_EQ(c.gl.height, v.height);

    // The previous row left the scissor test on; switching it off shows that scissor enables it by
    // itself.
    Graphics::disableScissor();
    Graphics::scissor(c.requested.x, c.requested.y, c.requested.width, c.requested.height);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    Rect s = getRect(GL_SCISSOR_BOX);
    EXPECT_EQ(c.gl.x, s.x);
    EXPECT_EQ(c.gl.y, s.y);
    EXPECT_EQ(c.gl.width, s.width);
    EXPECT_EQ(c.gl.height, s.height);
  }
  Graphics::disableScissor();
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(RenderStateTest, ScissorLimitsClearToTheBoxFromTheTop) {
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  // The box covers x 10 to 39 and y 20 to 59. The checks below take two opposite corners inside it
  // and then points one pixel beyond the left, top, right and bottom edges, which catches a turned
  // y that is off by one.
  Graphics::scissor(10, 20, 30, 40);
  Graphics::clear(ClearColorFlag, 0xffffffff, 1.0f, 0);
  Graphics::disableScissor();
  EXPECT_EQ(rgb(255, 255, 255), readPixel(10, 20) & 0xffffff);
  EXPECT_EQ(rgb(255, 255, 255), readPixel(39, 59) & 0xffffff);
  EXPECT_EQ(0u, readPixel(9, 20) & 0xffffff);
  EXPECT_EQ(0u, readPixel(10, 19) & 0xffffff);
  EXPECT_EQ(0u, readPixel(40, 59) & 0xffffff);
  EXPECT_EQ(0u, readPixel(39, 60) & 0xffffff);
}

TEST_F(RenderStateTest, ChangeResolutionWhileDrawingToATargetKeepsItsHeight) {
  // Imitates drawing to a 64 pixel high target by setting the fields directly. The new window size
  // must be recorded, but replacing the target height by 600 would put viewports and scissor boxes
  // of the target in the wrong place.
  Graphics::renderToBackbuffer = false;
  Graphics::renderTargetHeight = 64;
  Graphics::changeResolution(800, 600);
  EXPECT_EQ(800, Graphics::renderWidth);
  EXPECT_EQ(600, Graphics::renderHeight);
  EXPECT_EQ(64, Graphics::renderTargetHeight);
}

TEST_F(RenderStateTest, ColorMask) {
  Graphics::setColorMask(true, false, true, false);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0]);
  EXPECT_FALSE(mask[1]);
  EXPECT_TRUE(mask[2]);
  EXPECT_FALSE(mask[3]);
  // The mask also limits glClear, so it is opened again before anything else draws in this
  // context.
  Graphics::setColorMask(true, true, true, true);
  EXPECT_TRUE(Graphics::nonPow2TexturesSupported());
}

TEST_F(RenderStateTest, CombinedMinificationFilter) {
  // GL has one parameter, GL_TEXTURE_MIN_FILTER, for both settings, so each setter has to combine
  // its value with the stored other one. Anisotropic filtering gives the same GL values as linear
  // here.
  struct Case {
    int minFilter, mipFilter;
    GLenum expected;
  } cases[] = {
      {PointFilter, NoMipFilter, GL_NEAREST},
      {PointFilter, PointMipFilter, GL_NEAREST_MIPMAP_NEAREST},
      {PointFilter, LinearMipFilter, GL_NEAREST_MIPMAP_LINEAR},
      {LinearFilter, NoMipFilter, GL_LINEAR},
      {LinearFilter, PointMipFilter, GL_LINEAR_MIPMAP_NEAREST},
      {LinearFilter, LinearMipFilter, GL_LINEAR_MIPMAP_LINEAR},
      {AnisotropicFilter, NoMipFilter, GL_LINEAR},
      {AnisotropicFilter, PointMipFilter, GL_LINEAR_MIPMAP_NEAREST},
      {AnisotropicFilter, LinearMipFilter, GL_LINEAR_MIPMAP_LINEAR},
  };
  const int unit = 3;
  boundTexture(unit);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "min " << c.minFilter << " mip " << c.mipFilter);
    // Either order of the two calls ends in the same combination.
    Graphics::setTextureMinificationFilter(unit, (TextureFilter)c.minFilter);
    Graphics::setTextureMipmapFilter(unit, (MipmapFilter)c.mipFilter);
    EXPECT_EQ((GLint)c.expected, textureParameter(GL_TEXTURE_MIN_FILTER));
    // Resets both settings so that the second order does not start from the result of the first.
    // For linear with point mipmaps the parameter then passes GL_NEAREST and
    // GL_NEAREST_MIPMAP_NEAREST before it reaches GL_LINEAR_MIPMAP_NEAREST.
    Graphics::setTextureMipmapFilter(unit, NoMipFilter);
    Graphics::setTextureMinificationFilter(unit, PointFilter);
    Graphics::setTextureMipmapFilter(unit, (MipmapFilter)c.mipFilter);
    Graphics::setTextureMinificationFilter(unit, (TextureFilter)c.minFilter);
    EXPECT_EQ((GLint)c.expected, textureParameter(GL_TEXTURE_MIN_FILTER));
  }
}

TEST_F(RenderStateTest, UnknownFilterValuesLeaveTheTextureUnchanged) {
  const int unit = 1;
  boundTexture(unit);
  Graphics::setTextureMinificationFilter(unit, PointFilter);
  Graphics::setTextureMipmapFilter(unit, LinearMipFilter);
  // The start has to differ from GL's own default, or the unchanged value checked below would
  // prove nothing.
  ASSERT_EQ(GL_NEAREST_MIPMAP_LINEAR, textureParameter(GL_TEXTURE_MIN_FILTER));
  Graphics::setTextureMinificationFilter(unit, (TextureFilter)7);
  EXPECT_EQ(GL_NEAREST_MIPMAP_LINEAR, textureParameter(GL_TEXTURE_MIN_FILTER));
  Graphics::setTextureMipmapFilter(unit, (MipmapFilter)5);
  EXPECT_EQ(GL_NEAREST_MIPMAP_LINEAR, textureParameter(GL_TEXTURE_MIN_FILTER));
  // The stored values still combine once both are known again.
  Graphics::setTextureMinificationFilter(unit, LinearFilter);
  Graphics::setTextureMipmapFilter(unit, PointMipFilter);
  EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, textureParameter(GL_TEXTURE_MIN_FILTER));
}

TEST_F(RenderStateTest, FiltersAreKeptPerUnit) {
  GLuint first = boundTexture(0);
  GLuint second = boundTexture(1);
  // Unit 1 is still active from the second boundTexture call, so the setter has to activate unit 0
  // itself to reach the first texture.
  Graphics::setTextureMinificationFilter(0, PointFilter);
  Graphics::setTextureMipmapFilter(1, LinearMipFilter);
  EXPECT_EQ(PointFilter, Graphics::minFilter[0][0]);
  EXPECT_EQ(NoMipFilter, Graphics::mipFilter[0][0]);
  EXPECT_EQ(LinearFilter, Graphics::minFilter[0][1]);
  EXPECT_EQ(LinearMipFilter, Graphics::mipFilter[0][1]);
  // Filters belong to the texture object, not to the unit, so both textures can be examined by
  // binding them in turn to unit 0.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, first);
  EXPECT_EQ(GL_NEAREST, textureParameter(GL_TEXTURE_MIN_FILTER));
  glBindTexture(GL_TEXTURE_2D, second);
  EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, textureParameter(GL_TEXTURE_MIN_FILTER));
}

TEST_F(RenderStateTest, FiltersBetweenFramesGoToWindowZero) {
  // After end() no context is marked current, though the GL context still is.
  Graphics::begin(0);
  Graphics::end(0);
  // This is the precondition of the test: with -1 as the window index the filter arrays would be
  // accessed out of bounds, so the setter must fall back to window 0.
  ASSERT_EQ(-1, System::currentContext());
  boundTexture(2);
  Graphics::setTextureMinificationFilter(2, PointFilter);
  EXPECT_EQ(PointFilter, Graphics::minFilter[0][2]);
  EXPECT_EQ(GL_NEAREST, textureParameter(GL_TEXTURE_MIN_FILTER));
}

TEST_F(RenderStateTest, MagnificationFilterAndAddressing) {
  boundTexture(4);
  // PointFilter comes again before AnisotropicFilter so that the GL_LINEAR expected there is a
  // real change and not a leftover.
  struct FilterCase {
    int filter;
    GLenum expected;
  } filters[] = {{PointFilter, GL_NEAREST}, {LinearFilter, GL_LINEAR}, {PointFilter, GL_NEAREST},
                 {AnisotropicFilter, GL_LINEAR}, {9, GL_LINEAR}};
  for (const FilterCase& c : filters) {
    Graphics::setTextureMagnificationFilter(4, (TextureFilter)c.filter);
    EXPECT_EQ((GLint)c.expected, textureParameter(GL_TEXTURE_MAG_FILTER)) << "filter " << c.filter;
  }
  // Both wrap modes are checked although a row sets one, so the other carries over. The first row
  // clamps S while T keeps GL_REPEAT, the initial value of a new texture; the second clamps T and
  // S stays clamped. In the last row S changes from clamp to repeat, which shows that direction 7
  // acted on U.
  struct AddressCase {
    int direction, addressing;
    GLint wrapS, wrapT;
  } addresses[] = {
      {U, Clamp, GL_CLAMP_TO_EDGE, GL_REPEAT},  {V, Clamp, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {U, Repeat, GL_REPEAT, GL_CLAMP_TO_EDGE}, {U, 3, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {V, 1, GL_CLAMP_TO_EDGE, GL_REPEAT},      {V, 4, GL_CLAMP_TO_EDGE, GL_REPEAT},
      {7, Repeat, GL_REPEAT, GL_REPEAT},  // unknown directions mean U
  };
  for (const AddressCase& c : addresses) {
    Graphics::setTextureAddressing(4, (TextureDirection)c.direction, (TextureAddressing)c.addressing);
    EXPECT_EQ(c.wrapS, textureParameter(GL_TEXTURE_WRAP_S)) << c.direction << " " << c.addressing;
    EXPECT_EQ(c.wrapT, textureParameter(GL_TEXTURE_WRAP_T)) << c.direction << " " << c.addressing;
  }
  // The unit given to the setters must remain active, which the queries above rely on.
  EXPECT_EQ(GL_TEXTURE0 + 4, getInt(GL_ACTIVE_TEXTURE));
}
