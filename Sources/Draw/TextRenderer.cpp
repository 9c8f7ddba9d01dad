/*
 * Turns strings and filled rectangles into textured quads and draws them in batches. Each quad is
 * written straight into a vertex buffer that stays locked between draws. A batch goes out when the
 * font's texture changes, when it is full, or at the end. Set a projection and a font first, then
 * call begin, any number of draws, and end; quads still waiting at that point would otherwise not
 * appear.
 */
#include "Draw/TextRenderer.h"

#include <Tesk/Graphics.h>
#include <Tesk/IO/FileReader.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Shader.h>
#include <Tesk/Texture.h>
#include <Tesk/VertexBuffer.h>

#include <cassert>

#include "Draw/Font.h"
#include "Draw/SceneProgram.h"

using namespace Tesk;

namespace {

const int INDICES_PER_QUAD = 6;
const int VERTICES_PER_QUAD = 4;

// A shader from the whole content of a file in the working directory; a
// missing file ends the program.
Shader* loadShader(const char* file, ShaderType type) {
  FileReader reader(file);
  Shader* shader = new Shader(reader.readAll(), reader.size(), type, file);
  reader.close();
  return shader;
}

// Writes one vertex: position (x, y, z), atlas coordinate (s, t), colour.
float* putVertex(float* out, vec3 position, float s, float t, const float* color) {
  // The third component of position is dropped: callers pass 1 there so that a mat3 can translate,
  // and the depth is TEXT_Z for all text.
  out[0] = position.x;
  out[1] = position.y;
  out[2] = TextRenderer::TEXT_Z;
  out[3] = s;
  out[4] = t;
  for (int i = 0; i < 4; ++i) out[5 + i] = color[i];
  return out + TextRenderer::VERTEX_FLOATS;
}

}  // namespace

// Needs a current GL context, since it builds shaders and buffers. It leaves the vertex buffer
// locked, which drawString and fillRectangle rely on.
TextRenderer::TextRenderer()
    : projection(mat4::zero()),
      projectionLocation(-1),
      textureUnit(0),
      count(0),
      vertexBuffer(nullptr),
      batchVertices(nullptr),
      indexBuffer(nullptr),
      lastTexture(nullptr),
      font(nullptr),
      vertexShader(nullptr),
      fragmentShader(nullptr) {
  vertexShader = loadShader("text.vert", VertexShader);
  fragmentShader = loadShader("text.frag", FragmentShader);

  // The order and sizes here must match what putVertex writes: 3 + 2 + 4 floats.
  structure.add("vertexPosition", Float3);
  structure.add("texPosition", Float2);
  structure.add("vertexColor", Float4);
  VertexStructure* structures[1] = {&structure};
  program.setVertexShader(vertexShader);
  program.setFragmentShader(fragmentShader);
  linkOrEnd(program, structures, 1);
  // Locations can be asked for only once the program is linked.
  projectionLocation = program.getConstantLocation("projectionMatrix");
  textureUnit = program.getTextureUnit("tex");

  vertexBuffer = new VertexBuffer(MAX_QUADS * VERTICES_PER_QUAD, structure, 0);
  batchVertices = vertexBuffer->lock();

  // Two triangles per quad: corners 0, 1, 2 and 0, 2, 3.
  indexBuffer = new IndexBuffer(MAX_QUADS * INDICES_PER_QUAD);
  int* indices = indexBuffer->lock();
  for (int q = 0; q < MAX_QUADS; ++q) {
    int* quad = indices + q * INDICES_PER_QUAD;
    // The pattern never changes, so it is filled once. Quad 2 has first = 8 and gets 8, 9, 10 and
    // 8, 10, 11.
    int first = q * VERTICES_PER_QUAD;
    quad[0] = first;
    quad[1] = first + 1;
    quad[2] = first + 2;
    quad[3] = first;
    quad[4] = first + 2;
    quad[5] = first + 3;
  }
  indexBuffer->unlock();
}

// The font is not freed here; it stays the caller's.
TextRenderer::~TextRenderer() {
  delete vertexBuffer;
  delete indexBuffer;
  delete vertexShader;
  delete fragmentShader;
}

// Only stores the matrix. flush uploads it, so a change in the middle of a batch also moves the
// quads already waiting in it.
void TextRenderer::setProjection(int width, int height) {
  projection = mat4::orthogonalProjection(0, float(width), float(height), 0, 0.1f, 1000.0f);
}

// Needs no flush: the next draw compares textures, and fonts sharing one texture share a batch.
void TextRenderer::setFont(Font* font) { this->font = font; }

// flush does not set the program again, so no other program may be set before end. Blending stays
// on and the depth test off afterwards.
void TextRenderer::begin() {
  program.set();
  Graphics::setBlendingMode(SourceAlpha, InverseSourceAlpha);
  Graphics::setRenderState(BlendingState, true);
  Graphics::setRenderState(DepthTest, false);
}

// The pen starts at (x, y) and advances in untransformed units; the transformation is applied to
// each corner, so it scales or turns the string as a whole. Colour is packed with red in the
// highest byte and alpha in the lowest: 0xff8000ff gives 1, 0.502, 0, 1.
void TextRenderer::drawString(const char* text, uint32_t color, const mat3& transformation, float x, float y) {
  assert(font != nullptr);
  Texture* texture = font->texture;
  // A batch is drawn with one texture: a new font texture ends it.
  if (texture != lastTexture && lastTexture != nullptr) flush();
  lastTexture = texture;

  const float rgba[4] = {float((color >> 24) & 0xff) / 255.0f, float((color >> 16) & 0xff) / 255.0f,
                         float((color >> 8) & 0xff) / 255.0f, float(color & 0xff) / 255.0f};
  // The atlas fills the top-left corner of a texture that may be padded.
  const float scaleS = float(texture->width) / float(texture->texWidth);
  const float scaleT = float(texture->height) / float(texture->texHeight);

  for (const char* p = text; *p != 0; ++p) {
    // Characters without a glyph are skipped and leave the pen where it is.
    // (A glyph whose quad starts left of x = 0 is drawn like any other.)
    const int index = static_cast<signed char>(*p) - Font::FIRST_CHARACTER;
    // The signed cast makes bytes from 0x80 up negative on every platform (0xE9 reads as -23), so
    // hasGlyph has to be asked before glyphQuad.
    if (!font->hasGlyph(index)) continue;
    const GlyphQuad q = font->glyphQuad(index, x, y);
    // Must come before the write position is computed, because flush resets count and locks the
    // buffer anew.
    if (count > MAX_BATCH_QUADS - 1) flush();

    // With an atlas 200 texels wide in a texture of 256, scaleS is 0.78125 and s = 0.5 becomes
    // 0.390625.
    const float left = q.s0 * scaleS, top = q.t0 * scaleT;
    const float right = q.s1 * scaleS, bottom = q.t1 * scaleT;
    float* out = batchVertices + count * VERTICES_PER_QUAD * VERTEX_FLOATS;
    out = putVertex(out, transformation * vec3(q.x0, q.y1, 1), left, bottom, rgba);
    out = putVertex(out, transformation * vec3(q.x0, q.y0, 1), left, top, rgba);
    out = putVertex(out, transformation * vec3(q.x1, q.y0, 1), right, top, rgba);
    putVertex(out, transformation * vec3(q.x1, q.y1, 1), right, bottom, rgba);

    ++count;
    x += q.xadvance;
  }
}

// Shares the batch with text in the same font, so rectangles and strings keep their call order.
// The corners are taken as they are, without a transformation.
void TextRenderer::fillRectangle(float x0, float y0, float x1, float y1, uint32_t color) {
  assert(font != nullptr);
  // A negative solidX means the font has no solid texel, and nothing is drawn.
  if (font->solidX < 0) return;
  Texture* texture = font->texture;
  if (texture != lastTexture && lastTexture != nullptr) flush();
  lastTexture = texture;
  if (count > MAX_BATCH_QUADS - 1) flush();
  const float rgba[4] = {float((color >> 24) & 0xff) / 255.0f, float((color >> 16) & 0xff) / 255.0f,
                         float((color >> 8) & 0xff) / 255.0f, float(color & 0xff) / 255.0f};
  // Every corner samples the middle of the solid texel.
  const float s = (font->solidX + 0.5f) / float(texture->texWidth);
  const float t = (font->solidY + 0.5f) / float(texture->texHeight);
  float* out = batchVertices + count * VERTICES_PER_QUAD * VERTEX_FLOATS;
  out = putVertex(out, vec3(x0, y1, 1), s, t, rgba);
  out = putVertex(out, vec3(x0, y0, 1), s, t, rgba);
  out = putVertex(out, vec3(x1, y0, 1), s, t, rgba);
  putVertex(out, vec3(x1, y1, 1), s, t, rgba);
  ++count;
}

void TextRenderer::end() {
  if (count > 0) flush();
  // Forgets the texture, so the next draw starts a batch without comparing against an old pointer.
  lastTexture = nullptr;
}

// Draws the count waiting quads with lastTexture, which callers therefore update only after
// flushing.
void TextRenderer::flush() {
  vertexBuffer->unlock();
  Graphics::setVertexBuffer(*vertexBuffer);
  Graphics::setIndexBuffer(*indexBuffer);
  Graphics::setTexture(textureUnit, lastTexture);
  Graphics::setMatrix(projectionLocation, projection);
  Graphics::setTextureMipmapFilter(textureUnit, NoMipFilter);
  Graphics::setTextureAddressing(textureUnit, U, Clamp);
  Graphics::setTextureAddressing(textureUnit, V, Clamp);
  Graphics::drawIndexedVertices(0, count * INDICES_PER_QUAD);
  count = 0;
  // The new lock may return another address, so pointers into the old batch are no longer valid.
  batchVertices = vertexBuffer->lock();
}
