#pragma once

#include <Tesk/Math.h>
#include <Tesk/Program.h>
#include <Tesk/VertexStructure.h>

#include <cstdint>

class Font;

namespace Tesk {
class Shader;
class Texture;
class VertexBuffer;
class IndexBuffer;
}  // namespace Tesk

// Draws strings of a Font over the scene as textured, coloured quads in screen
// pixels (x to the right, y downwards). Characters are collected into one
// batch that shares a vertex buffer and a texture; the batch is drawn when it
// is full, when the font's texture changes and at end(). Needs the GL context
// current and "text.vert" and "text.frag" in the working directory.
//
// A frame's text pass: begin(); setFont(...); drawString(...) ...; end().
class TextRenderer {
 public:
  // The vertex buffer holds 100 quads; a batch uses at most 99 of them.
  static const int MAX_QUADS = 100;
  static const int MAX_BATCH_QUADS = 99;
  // Floats per vertex: position (3), atlas coordinate (2), colour (4).
  static const int VERTEX_FLOATS = 9;
  // Where the quads lie between the projection's near and far planes.
  static constexpr float TEXT_Z = -5.0f;

  // Builds the program from "text.vert" and "text.frag" and the buffers; the
  // projection is all zero until setProjection.
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Maps pixels, x from 0 to width and y from 0 (top) to height (bottom), onto
  // the screen.
  void setProjection(int width, int height);
  // The font of the strings that follow (not owned).
  void setFont(Font* font);
  // Makes the text program current with alpha blending on and the depth test off.
  void begin();
  // Appends the characters of the zero-terminated text with the pen starting
  // at (x, y), the top of the text line. color is 0xRRGGBBAA (alpha in the
  // lowest byte). Every corner (px, py) of a character's quad is placed at
  // transformation × (px, py, 1). Characters the font cannot draw (control
  // characters, bytes 128 to 255) are skipped without moving the pen.
  void drawString(const char* text, uint32_t color, const Tesk::mat3& transformation, float x, float y);
  // Appends a rectangle from (x0, y0) to (x1, y1) filled with the colour
  // (0xRRGGBBAA), drawn from a fully covered texel of the current font's
  // atlas: it joins the batch, in order with the strings. Nothing is drawn
  // with a font that has no such texel.
  void fillRectangle(float x0, float y0, float x1, float y1, uint32_t color);
  // Draws what is left of the batch and ends the pass. The depth test stays off.
  void end();

  Tesk::mat4 projection;
  int projectionLocation;     // "projectionMatrix"
  int textureUnit;            // the sampler "tex"
  int count;                  // quads in the current batch
  Tesk::VertexBuffer* vertexBuffer;
  float* batchVertices;       // the locked contents of vertexBuffer
  Tesk::IndexBuffer* indexBuffer;
  Tesk::Texture* lastTexture; // texture of the current batch, or none
  Tesk::Program program;
  Font* font;                 // current font, not owned

  // The text vertex layout: "vertexPosition", "texPosition", "vertexColor".
  Tesk::VertexStructure structure;
  Tesk::Shader* vertexShader;
  Tesk::Shader* fragmentShader;

 private:
  // Uploads and draws the batch, then starts a new one.
  void flush();
};
