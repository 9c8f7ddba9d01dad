/*
 * Checks vertex and index buffers against a live OpenGL context at three levels: the attribute
 * state a bind leaves behind, the bytes an upload puts into the buffer object, and the pixels a
 * draw produces. Data takes one path throughout: lock a buffer, fill the array it returns, unlock
 * to upload, then bind and draw. The draws set the program and the index buffer first and the
 * vertex buffers after them, because the vertex array object records the element binding. The
 * current index buffer is global state, which the tests of destruction, of reading back and of
 * draws without indices depend on. The death tests cover misuse that must stop at an assertion.
 */
#include "GraphicsTestSupport.h"

#include <Tesk/GraphicsState.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/Math.h>
#include <Tesk/Program.h>
#include <Tesk/VertexBuffer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace Tesk;

namespace {
// Reads from whichever vertex array object is bound, so the buffers under test must be set first.
// The value starts at -1 so that a query GL rejects cannot pass for GL_FALSE or a zero divisor.
GLint attribute(int location, GLenum name) {
  GLint value = -1;
  glGetVertexAttribiv(location, name, &value);
  return value;
}

// With a buffer object bound, GL keeps the attribute's byte offset in its pointer parameter, so
// the pointer is turned back into an integer and never dereferenced.
intptr_t attributeOffset(int location) {
  void* pointer = nullptr;
  glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
  return (intptr_t)pointer;
}

// The instance-record helpers the game uses, here for the test's own records.
void setMat4(float* data, int instance, int offset, int stride, const mat4& m) {
  // Offset and stride count floats, not bytes: with a stride of 36, the matrix at offset 16 of
  // instance 1 starts at float 16 + 36 = 52. Nothing checks the range, so the caller's array must
  // hold the whole record.
  memcpy(&data[offset + instance * stride], m.data, 16 * sizeof(float));
}

// Uses the same float units as setMat4: offset 32 and stride 36 put the vector of instance 2 at
// floats 104 to 107.
void setVec4(float* data, int instance, int offset, int stride, float a, float b, float c, float d) {
  float* p = &data[offset + instance * stride];
  p[0] = a;
  p[1] = b;
  p[2] = c;
  p[3] = d;
}

// Each vertex is eight floats, 32 bytes: position, texture coordinates and a constant normal
// towards -z. A mesh layout with another stride would make these writes land in the wrong
// vertices.
void setVertex(float* data, int vertex, float x, float y, float z, float u, float v) {
  float values[8] = {x, y, z, u, v, 0, 0, -1};
  memcpy(&data[vertex * 8], values, sizeof(values));
}

// A unit quad from (0, 0) to (1, 1), two triangles.
void fillUnitQuad(VertexBuffer& mesh, IndexBuffer& indices) {
  float* v = mesh.lock();
  // The corners go round the square, so that corners 0 and 2 are the ends of a diagonal.
  setVertex(v, 0, 0, 0, 0, 0, 0);
  setVertex(v, 1, 1, 0, 0, 1, 0);
  setVertex(v, 2, 1, 1, 0, 1, 1);
  setVertex(v, 3, 0, 1, 0, 0, 1);
  mesh.unlock();
  // Both triangles share the diagonal from corner 0 to corner 2. The order matters to the tests
  // that draw a range: indices 0 to 2 are the half with corner (1, 0), indices 3 to 5 the half
  // with corner (0, 1).
  int quad[6] = {0, 1, 2, 0, 2, 3};
  memcpy(indices.lock(), quad, sizeof(quad));
  indices.unlock();
}

// A mat4 input takes four consecutive locations, so M, N and tint need 4 + 4 + 1 = 9. Only pos, M
// and tint affect the result; the other inputs stand for the rest of the records.
const char* INSTANCED_VS = R"(#version 330
in vec3 pos; in vec2 tex; in vec3 nor; in mat4 M; in mat4 N; in vec4 tint;
out vec4 color;
void main() {
  color = tint;
  gl_Position = M * vec4(pos, 1.0);
}
)";

// The tint goes out unchanged, without lighting or texture, so the tests can compare pixels for
// exact equality.
const char* COLOR_FS = R"(#version 330
in vec4 color; out vec4 fragColor;
void main() { fragColor = color; }
)";
}  // namespace

using BufferTest = GraphicsTest;

// The byte sizes follow from the cases: Float1, Color and NoData give 4 + 4 + 0 = 8, and an enum
// value outside the known ones adds nothing, so Float4 with it stays at 16.
TEST_F(BufferTest, StrideIsTheSumOfTheElementSizes) {
  struct Case {
    std::vector<VertexData> elements;
    int stride;
  } cases[] = {
      {{Float3, Float2, Float3}, 32},
      {{Float4x4, Float4x4, Float4}, 144},
      {{Float1, Color, NoData}, 8},
      {{Float4, (VertexData)7}, 16},
      {{}, 0},
  };
  for (const Case& c : cases) {
    VertexStructure structure;
    // All elements get the same name on purpose: repeated names are not merged, and the
    // structure's size still equals the number of add calls.
    for (VertexData d : c.elements) structure.add("a", d);
    VertexBuffer buffer(3, structure, 0);
    EXPECT_EQ(c.stride, buffer.stride());
    EXPECT_EQ(3, buffer.count());
    EXPECT_EQ((int)c.elements.size(), buffer.structure.size);
    // The GL buffer name exists from construction on, but the buffer counts as initialized only
    // after its first unlock.
    EXPECT_FALSE(buffer.initialized);
    EXPECT_NE(0u, buffer.buffer);
  }
}

TEST_F(BufferTest, AttributesOfTwoBuffersBoundTogether) {
  VertexStructure meshLayout = meshStructure();
  VertexStructure instanceLayout = instanceStructure();
  VertexBuffer mesh(4, meshLayout, 0);
  VertexBuffer instances(2, instanceLayout, 1);
  // Unlocking without filling is enough here: it marks the buffers as initialized, which _set
  // asserts, and only the attribute state is examined, not the contents.
  mesh.unlock();
  instances.unlock();
  // _set returns how many locations the buffer takes, which is where the next buffer has to start:
  // the mesh uses 0 to 2, so the instances are set from 3.
  EXPECT_EQ(3, mesh._set(0));
  EXPECT_EQ(9, instances._set(3));
  EXPECT_EQ(9, instances._set(0));  // the count does not depend on the offset

  IndexBuffer indices(6);
  indices.unlock();
  Graphics::setIndexBuffer(indices);
  VertexBuffer* buffers[] = {&mesh, &instances};
  // Clears both bindings, so that what is found afterwards was put there by setVertexBuffers. The
  // vertex array goes first because the element binding belongs to the bound vertex array; the
  // other way round would erase it from the object still bound.
  glBindVertexArray(0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  Graphics::setVertexBuffers(buffers, 2);

  GLint vertexArray = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  EXPECT_EQ((GLint)Graphics::vertexArray[0], vertexArray);
  // The vertex array object records the index buffer set before.
  GLint elements = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
  EXPECT_EQ((GLint)indices.buffer, elements);

  // Each matrix column is an attribute of its own, 16 bytes after the one before: M is at
  // locations 3 to 6, N at 7 to 10, and the tint follows both at byte 2 * 64 = 128. Divisor 1
  // advances the record once per instance, 0 once per vertex.
  struct Case {
    int location;
    GLuint buffer;
    int components, stride, divisor;
    intptr_t offset;
  } cases[] = {
      {0, mesh.buffer, 3, 32, 0, 0},          {1, mesh.buffer, 2, 32, 0, 12},
      {2, mesh.buffer, 3, 32, 0, 20},         {3, instances.buffer, 4, 144, 1, 0},
      {4, instances.buffer, 4, 144, 1, 16},   {5, instances.buffer, 4, 144, 1, 32},
      {6, instances.buffer, 4, 144, 1, 48},   {7, instances.buffer, 4, 144, 1, 64},
      {8, instances.buffer, 4, 144, 1, 80},   {9, instances.buffer, 4, 144, 1, 96},
      {10, instances.buffer, 4, 144, 1, 112}, {11, instances.buffer, 4, 144, 1, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(GL_TRUE, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
    EXPECT_EQ((GLint)c.buffer, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(c.components, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_SIZE));
    EXPECT_EQ(GL_FLOAT, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_TYPE));
    EXPECT_EQ(GL_FALSE, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
    EXPECT_EQ(c.stride, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE));
    EXPECT_EQ(c.divisor, attribute(c.location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR));
    EXPECT_EQ(c.offset, attributeOffset(c.location));
  }
  // The two buffers take 3 + 9 locations, so 12 is the first one that must stay off.
  EXPECT_EQ(GL_FALSE, attribute(12, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
}

TEST_F(BufferTest, ColorAndNoDataAttributes) {
  VertexStructure layout;
  layout.add("c", Color);
  layout.add("gap", NoData);
  layout.add("f", Float1);
  VertexBuffer buffer(2, layout, 0);
  buffer.unlock();
  Graphics::setVertexBuffer(buffer);
  EXPECT_EQ(4, attribute(0, GL_VERTEX_ATTRIB_ARRAY_SIZE));
  // Color is four unsigned bytes and is not normalized, so a shader would receive components from
  // 0 to 255, not from 0 to 1.
  EXPECT_EQ(GL_UNSIGNED_BYTE, attribute(0, GL_VERTEX_ATTRIB_ARRAY_TYPE));
  EXPECT_EQ(GL_FALSE, attribute(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
  EXPECT_EQ(8, attribute(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE));
  EXPECT_EQ(GL_TRUE, attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED));
  // The NoData element takes location 1 and no bytes: f follows c directly.
  EXPECT_EQ(1, attribute(2, GL_VERTEX_ATTRIB_ARRAY_SIZE));
  EXPECT_EQ(4, attributeOffset(2));
  // Each glGetError call hands back one recorded error, so the loop runs until none is left. An
  // error raised by this unusual layout would otherwise surface in a later check.
  while (glGetError() != GL_NO_ERROR) {
  }
}

TEST_F(BufferTest, UnlockUploadsTheWholeArrayEveryTime) {
  VertexStructure layout;
  layout.add("v", Float2);
  VertexBuffer buffer(3, layout, 0);
  float* data = buffer.lock();
  // lock returns the buffer's own array and not a copy, which is why writes through the pointer
  // reach the next unlock.
  EXPECT_EQ(buffer.data, data);
  for (int k = 0; k < 6; ++k) data[k] = (float)k;
  buffer.unlock();
  EXPECT_TRUE(buffer.initialized);
  std::vector<float> uploaded(6);
  // The size and content queries act on the buffer bound to the target, so each check binds the
  // one it wants first.
  glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  // Three vertices of two floats: 3 * 2 * 4 = 24 bytes.
  EXPECT_EQ(24, size);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 24, uploaded.data());
  EXPECT_EQ(std::vector<float>({0, 1, 2, 3, 4, 5}), uploaded);
  // Only one float changes between the uploads. The other five must still be in the array after
  // the second lock, or the upload would overwrite them with something else.
  buffer.lock()[5] = 50;
  buffer.unlock();
  glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 24, uploaded.data());
  EXPECT_EQ(std::vector<float>({0, 1, 2, 3, 4, 50}), uploaded);

  IndexBuffer indices(4);
  int* i = indices.lock();
  EXPECT_EQ(indices.data, i);
  for (int k = 0; k < 4; ++k) i[k] = 10 + k;
  indices.unlock();
  EXPECT_EQ(4, indices.count());
  std::vector<int> uploadedIndices(4);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
  glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 16, uploadedIndices.data());
  EXPECT_EQ(std::vector<int>({10, 11, 12, 13}), uploadedIndices);
}

TEST_F(BufferTest, BuffersThatDropTheirCopyReadItBackWhenLockedAgain) {
  VertexStructure layout;
  layout.add("v", Float2);
  struct Case {
    CpuCopy copy;
    bool keptAfterUnlock;
  };
  const Case cases[] = {{KeepCpuCopy, true}, {DropCpuCopy, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy == KeepCpuCopy ? "kept" : "dropped");
    VertexBuffer buffer(3, layout, 0, c.copy);
    float* data = buffer.lock();
    for (int k = 0; k < 6; ++k) data[k] = (float)k;
    buffer.unlock();
    // The pointer itself tells the two modes apart: it is null after unlock when the copy is
    // dropped, so a pointer kept from an earlier lock must not be used after that.
    EXPECT_EQ(buffer.data != nullptr, c.keptAfterUnlock);
    // Locked again: the vertices as uploaded, to read or change.
    float* again = buffer.lock();
    EXPECT_EQ(std::vector<float>(again, again + 6), std::vector<float>({0, 1, 2, 3, 4, 5}));
    again[5] = 50;
    buffer.unlock();
    // Both calls must return the same array for the pair to form a range, so locking a buffer that
    // is already locked may not allocate a new one.
    EXPECT_EQ(std::vector<float>(buffer.lock(), buffer.lock() + 6), std::vector<float>({0, 1, 2, 3, 4, 50}));

    IndexBuffer indices(4, c.copy);
    int* i = indices.lock();
    for (int k = 0; k < 4; ++k) i[k] = 10 + k;
    indices.unlock();
    EXPECT_EQ(indices.data != nullptr, c.keptAfterUnlock);
    const int* back = indices.lock();
    EXPECT_EQ(std::vector<int>(back, back + 4), std::vector<int>({10, 11, 12, 13}));
  }
  // Reading back leaves the element buffer the draws use bound.
  IndexBuffer current(3);
  current.unlock();
  IndexBuffer dropped(3, DropCpuCopy);
  dropped.unlock();
  current.set();
  // With its copy dropped, this lock has to fetch the indices from GL. If it left its own buffer
  // bound as the element buffer, the next draw would take its indices from there instead of from
  // the current one.
  dropped.lock();
  GLint bound = 0;
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ((GLuint)bound, current.buffer);
}

TEST_F(BufferTest, IndexBufferUploadsOnlyTheIndicesInUse) {
  IndexBuffer indices(6);
  // Filled once only: each unlock below uploads a prefix of the same array, so the 24 bytes
  // expected after the empty upload also show that shrinking lost nothing.
  int* i = indices.lock();
  for (int k = 0; k < 6; ++k) i[k] = k;
  struct Case {
    int used, bytes;
  };
  // The count in use is clamped to the range from 0 to the capacity: 9 uploads all six indices, 6
  // * 4 = 24 bytes, and -1 uploads none.
  const Case cases[] = {{6, 24}, {4, 16}, {0, 0}, {9, 24}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    indices.unlock(c.used);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
    // Starts at -1 because 0 is a valid answer here; a failed query then differs from an empty
    // buffer.
    GLint size = -1;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(size, c.bytes);
    std::vector<int> uploaded(c.bytes / 4);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, c.bytes, uploaded.data());
    for (int k = 0; k < c.bytes / 4; ++k) EXPECT_EQ(uploaded[k], k);
  }
}

TEST_F(BufferTest, VertexBufferUploadsOnlyTheVerticesInUse) {
  VertexStructure layout;
  layout.add("v", Float2);
  // At least one vertex, so that the buffer always has storage to bind.
  struct Case {
    int used, bytes;
  };
  // The count is clamped to the range from 1 to the capacity at 8 bytes a vertex: 0 and -1 still
  // upload one vertex, and 9 uploads the three there are.
  const Case cases[] = {{3, 24}, {2, 16}, {0, 8}, {-1, 8}, {9, 24}};
  for (const CpuCopy copy : {KeepCpuCopy, DropCpuCopy}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (copy == KeepCpuCopy ? "kept " : "dropped ") << c.used);
      VertexBuffer buffer(3, layout, 1, copy);
      float* data = buffer.lock();
      // Values start at 1, so that no written float can be mistaken for the zeros expected beyond
      // the uploaded part.
      for (int k = 0; k < 6; ++k) data[k] = (float)k + 1;
      buffer.unlock(c.used);
      EXPECT_TRUE(buffer.initialized);
      glBindBuffer(GL_ARRAY_BUFFER, buffer.buffer);
      GLint size = -1;
      glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
      EXPECT_EQ(size, c.bytes);
      std::vector<float> uploaded(c.bytes / 4);
      glGetBufferSubData(GL_ARRAY_BUFFER, 0, c.bytes, uploaded.data());
      for (int k = 0; k < c.bytes / 4; ++k) EXPECT_EQ(uploaded[k], (float)k + 1);
      // Locked again, a dropped copy holds what was uploaded and zeros after.
      const float* again = buffer.lock();
      for (int k = 0; k < 6; ++k) {
        // The conditional covers the whole || expression. With a dropped copy and 2 vertices used,
        // 16 / 4 = 4 floats come back and floats 4 and 5 are zero; a kept copy still has all six.
        const float expected = copy == KeepCpuCopy || k < c.bytes / 4 ? (float)k + 1 : 0.0f;
        EXPECT_EQ(again[k], expected) << k;
      }
    }
  }
}

// Instances drawn from the part of a larger buffer that was uploaded: the
// records above it are never read.
TEST_F(BufferTest, InstancesDrawnFromThePartUploaded) {
  VertexStructure meshLayout = meshStructure();
  VertexStructure instanceLayout = instanceStructure();
  VertexStructure* structures[] = {&meshLayout, &instanceLayout};
  Program* program = buildProgram(INSTANCED_VS, COLOR_FS, structures, 2);
  VertexBuffer mesh(4, meshLayout, 0);
  IndexBuffer indices(6);
  fillUnitQuad(mesh, indices);
  // Maps pixel (x, y), counted from the top left, to (2x / WIDTH - 1, 1 - 2y / HEIGHT); the
  // negative scale turns y downwards.
  const mat4 toClip = mat4::translation(-1, 1, 0) * mat4::scale(2.0f / WIDTH, -2.0f / HEIGHT, 1);
  VertexBuffer instances(100, instanceLayout, 1);
  float* data = instances.lock();
  // In floats, as the setters count: 16 + 16 + 4 = 36, the 144 bytes of an instance record.
  const int stride = 36;
  for (int k = 0; k < 2; ++k) {
    // Gives 30 pixel squares with their left edges at 20 and 120, both 20 pixels from the top.
    setMat4(data, k, 0, stride, toClip * mat4::translation(20.0f + 100 * k, 20, 0) * mat4::scale(30, 30, 1));
    setMat4(data, k, 16, stride, mat4::identity());
    // Green is 0 for the first instance and 1 for the second, so they come out red and yellow and
    // cannot be confused.
    setVec4(data, k, 32, stride, 1, (float)k, 0, 1);
  }
  // Uploads 2 of the 100 records, 288 bytes. The draw must ask for no more than these two
  // instances.
  instances.unlock(2);

  Graphics::begin(0);
  Graphics::clear(ClearColorFlag | ClearDepthFlag, 0xff000000, 1.0f, 0);
  program->set();
  Graphics::setIndexBuffer(indices);
  VertexBuffer* buffers[] = {&mesh, &instances};
  Graphics::setVertexBuffers(buffers, 2);
  Graphics::drawIndexedVerticesInstanced(2);
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
  EXPECT_EQ(rgb(255, 0, 0), readPixel(35, 35) & 0xffffff);
  EXPECT_EQ(rgb(255, 255, 0), readPixel(135, 35) & 0xffffff);
  // x = 85 lies in the gap between the squares, which end at 50 and begin at 120. The mask drops
  // the alpha byte, so only the colour is compared.
  EXPECT_EQ(0u, readPixel(85, 35) & 0xffffff);
  Graphics::end(0);
}

TEST_F(BufferTest, IndexBufferDestroyedWhileCurrentIsForgotten) {
  IndexBuffer* indices = new IndexBuffer(3);
  IndexBuffer other(3);
  // The test needs to start with no current index buffer; one left set by earlier work would fail
  // it here.
  EXPECT_EQ(nullptr, currentIndexBuffer);
  indices->set();
  EXPECT_EQ(indices, currentIndexBuffer);
  delete indices;
  // The destructor clears the global pointer only if it points to the buffer being destroyed, so
  // no later draw can follow it to freed memory, while deleting the third buffer below leaves the
  // other one current.
  EXPECT_EQ(nullptr, currentIndexBuffer);
  other.set();
  IndexBuffer* third = new IndexBuffer(3);
  delete third;  // not the current one
  EXPECT_EQ(&other, currentIndexBuffer);
}

TEST_F(BufferTest, NegativeIndexCountIsRejectedByTheAllocation) {
  // C++ throws this from an array new expression whose run-time length is negative, so no separate
  // check of the count is needed.
  EXPECT_THROW(IndexBuffer(-1), std::bad_array_new_length);
}

using BufferDeathTest = GraphicsTest;

TEST_F(BufferDeathTest, BindingABufferNeverUnlockedStops) {
  // In this style the child process runs the test afresh from the start of the program instead of
  // continuing from a bare fork, which matters when a graphics driver has threads of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VertexStructure layout = meshStructure();
  VertexBuffer buffer(4, layout, 0);
  // Writing to the array does not initialize the buffer; only unlock does. The bind therefore
  // meets the assertion even though there is data.
  buffer.lock()[0] = 1;
  // The pattern covers the source path, the signature and the asserted expression, so renaming any
  // of them means changing it too. The dots around the expression match the quotation marks,
  // whichever kind the C library prints.
  EXPECT_DEATH(Graphics::setVertexBuffer(buffer),
               "Tesk/Backends/OpenGL2/Sources/Tesk/VertexBufferImpl\\.cpp.*int Tesk::VertexBuffer::_set\\(int\\).*"
               "Assertion .initialized. failed");
}

// Four quads drawn with one instanced draw: per-instance M places and sizes
// each square, per-instance tint colours it.
TEST_F(BufferTest, InstancedQuadsLandWhereTheirMatricesPutThem) {
  VertexStructure meshLayout = meshStructure();
  VertexStructure instanceLayout = instanceStructure();
  VertexStructure* structures[] = {&meshLayout, &instanceLayout};
  Program* program = buildProgram(INSTANCED_VS, COLOR_FS, structures, 2);

  VertexBuffer mesh(4, meshLayout, 0);
  IndexBuffer indices(6);
  fillUnitQuad(mesh, indices);

  // Squares in window pixels (x, y from the top, size) and their colours.
  struct Square {
    int x, y, size;
    float r, g, b;
    uint32_t pixel;
  } squares[] = {
      {20, 20, 40, 1, 0, 0, rgb(255, 0, 0)},
      {200, 30, 60, 0, 1, 0, rgb(0, 255, 0)},
      {40, 150, 50, 0, 0, 1, rgb(0, 0, 255)},
      {180, 140, 80, 1, 1, 0, rgb(255, 255, 0)},
  };
  const int count = 4;
  // Pixels to clip space, y pointing down.
  mat4 toClip = mat4::translation(-1, 1, 0) * mat4::scale(2.0f / WIDTH, -2.0f / HEIGHT, 1);
  VertexBuffer instances(count, instanceLayout, 1);
  float* data = instances.lock();
  const int stride = 36;
  // Each record is written in full, N included, although the shader's output does not depend on
  // it.
  for (int k = 0; k < count; ++k) {
    const Square& s = squares[k];
    mat4 m = toClip * mat4::translation((float)s.x, (float)s.y, 0) * mat4::scale((float)s.size, (float)s.size, 1);
    setMat4(data, k, 0, stride, m);
    setMat4(data, k, 16, stride, mat4::identity());
    setVec4(data, k, 32, stride, s.r, s.g, s.b, 1);
  }
  instances.unlock();

  Graphics::begin(0);
  Graphics::clear(ClearColorFlag | ClearDepthFlag, 0xff000000, 1.0f, 0);
  program->set();
  Graphics::setIndexBuffer(indices);
  VertexBuffer* buffers[] = {&mesh, &instances};
  Graphics::setVertexBuffers(buffers, 2);
  Graphics::drawIndexedVerticesInstanced(count);
  EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());

  // The picture is written only if the variable is set; the checks do not depend on it.
  if (const char* dir = getenv("BRASTEL_SNAPSHOT_DIR")) {
    savePng(std::string(dir) + "/instanced-quads.png", WIDTH, HEIGHT);
  }
  for (const Square& s : squares) {
    SCOPED_TRACE(testing::Message() << "square at " << s.x << ", " << s.y);
    // A square covers the pixels from x to x + size - 1. Corners just inside and neighbours just
    // outside are probed, so a shift or a size wrong by one pixel shows up.
    int last = s.size - 1;
    EXPECT_EQ(s.pixel, readPixel(s.x, s.y) & 0xffffff);
    EXPECT_EQ(s.pixel, readPixel(s.x + last, s.y + last) & 0xffffff);
    EXPECT_EQ(s.pixel, readPixel(s.x + s.size / 2, s.y + s.size / 2) & 0xffffff);
    EXPECT_EQ(0u, readPixel(s.x - 1, s.y) & 0xffffff);
    EXPECT_EQ(0u, readPixel(s.x, s.y - 1) & 0xffffff);
    EXPECT_EQ(0u, readPixel(s.x + s.size, s.y + last) & 0xffffff);
    EXPECT_EQ(0u, readPixel(s.x + last, s.y + s.size) & 0xffffff);
  }
  // Counting the coloured pixels: exactly the four squares.
  std::vector<uint32_t> pixels(WIDTH * HEIGHT);
  // Reads the whole window at once. GL returns the rows from the bottom up, which makes no
  // difference to a count.
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  int lit = 0;
  for (uint32_t p : pixels) lit += (p & 0xffffff) != 0;
  // The squares do not overlap, so their areas add up: 1600 + 3600 + 2500 + 6400 = 14100.
  EXPECT_EQ(40 * 40 + 60 * 60 + 50 * 50 + 80 * 80, lit);

  // A range of the indices: only the first triangle (below the diagonal,
  // towards the top right on screen) of each square.
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  Graphics::drawIndexedVerticesInstanced(count, 0, 3);
  // In the 40 pixel square at (20, 20), the point (35, 5) lies on the first triangle's side of the
  // diagonal and (5, 35) on the other. The next draw, of the second triangle, must swap the two
  // results.
  EXPECT_EQ(rgb(255, 0, 0), readPixel(20 + 35, 20 + 5) & 0xffffff);
  EXPECT_EQ(0u, readPixel(20 + 5, 20 + 35) & 0xffffff);
  // The second triangle alone, drawn for one instance.
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  Graphics::drawIndexedVerticesInstanced(1, 3, 3);
  EXPECT_EQ(0u, readPixel(20 + 35, 20 + 5) & 0xffffff);
  EXPECT_EQ(rgb(255, 0, 0), readPixel(20 + 5, 20 + 35) & 0xffffff);
  // This point is in the second square's half of the same triangle; it stays black because only
  // instance 0 is drawn.
  EXPECT_EQ(0u, readPixel(200 + 5, 30 + 50) & 0xffffff);

  // Rewritten records move the squares at the next draw.
  data = instances.lock();
  // Only M of record 0 is rewritten. Its tint stays red from the first fill, which the pixel check
  // below relies on.
  setMat4(data, 0, 0, stride, toClip * mat4::translation(100, 100, 0) * mat4::scale(10, 10, 1));
  instances.unlock();
  Graphics::setVertexBuffers(buffers, 2);
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  Graphics::drawIndexedVerticesInstanced(1);
  EXPECT_EQ(rgb(255, 0, 0), readPixel(105, 105) & 0xffffff);
  EXPECT_EQ(0u, readPixel(25, 25) & 0xffffff);
  Graphics::end(0);
}

TEST_F(BufferTest, NonInstancedDrawOfARange) {
  VertexStructure layout;
  layout.add("pos", Float3);
  VertexStructure* structures[] = {&layout};
  // The positions are already in clip space, so no matrix or instance data is involved.
  const char* vs = "#version 330\nin vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
  const char* fs = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  Program* program = buildProgram(vs, fs, structures, 1);
  // Left half and right half of the window as two pairs of triangles.
  float corners[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0, 0, -1, 0, 1, -1, 0, 1, 1, 0, 0, 1, 0};
  VertexBuffer vertices(8, layout, 0);
  memcpy(vertices.lock(), corners, sizeof(corners));
  vertices.unlock();
  IndexBuffer indices(12);
  int list[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  memcpy(indices.lock(), list, sizeof(list));
  indices.unlock();
  program->set();
  Graphics::setIndexBuffer(indices);
  Graphics::setVertexBuffer(vertices);
  Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
  // The arguments are the first index and the number of indices: 6 to 11 are the two triangles of
  // the right half, so the left must stay black until everything is drawn.
  Graphics::drawIndexedVertices(6, 6);
  EXPECT_EQ(0u, readPixel(WIDTH / 4, HEIGHT / 2) & 0xffffff);
  EXPECT_EQ(0xffffffu, readPixel(3 * WIDTH / 4, HEIGHT / 2) & 0xffffff);
  Graphics::drawIndexedVertices();
  EXPECT_EQ(0xffffffu, readPixel(WIDTH / 4, HEIGHT / 2) & 0xffffff);
}

// 16-bit indices are uploaded at two bytes each and drawn as such: a range
// from the middle of the list draws the same triangles as with 32-bit ones,
// and a copy dropped after the upload is read back.
TEST_F(BufferTest, SixteenBitIndicesDrawAsThirtyTwoBitOnesDo) {
  VertexStructure layout;
  layout.add("pos", Float3);
  VertexStructure* structures[] = {&layout};
  const char* vs = "#version 330\nin vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
  const char* fs = "#version 330\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  Program* program = buildProgram(vs, fs, structures, 1);
  // Left half and right half of the window as two pairs of triangles.
  float corners[] = {-1, -1, 0, 0, -1, 0, 0, 1, 0, -1, 1, 0, 0, -1, 0, 1, -1, 0, 1, 1, 0, 0, 1, 0};
  VertexBuffer vertices(8, layout, 0);
  memcpy(vertices.lock(), corners, sizeof(corners));
  vertices.unlock();
  const int list[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
  struct Case {
    IndexSize size;
    CpuCopy copy;
    int bytes;  // of the 12 indices uploaded
  };
  const Case cases[] = {{Index32, KeepCpuCopy, 48}, {Index16, KeepCpuCopy, 24}, {Index16, DropCpuCopy, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.size == Index16 ? "16-bit" : "32-bit")
                                    << (c.copy == DropCpuCopy ? ", dropped" : ""));
    IndexBuffer indices(12, c.copy, c.size);
    // Each width has its own lock function, and the one that does not fit returns null, so indices
    // cannot be written at the wrong width.
    EXPECT_EQ(c.size == Index16, indices.lock() == nullptr);
    EXPECT_EQ(c.size == Index32, indices.lockShort() == nullptr);
    if (c.size == Index16) {
      // std::copy converts element by element from int to 16 bits; a memcpy of the list would put
      // two halves of one index into two slots.
      std::copy(list, list + 12, indices.lockShort());
    } else {
      std::copy(list, list + 12, indices.lock());
    }
    indices.unlock();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.buffer);
    GLint bytes = -1;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, c.bytes);
    program->set();
    Graphics::setIndexBuffer(indices);
    Graphics::setVertexBuffer(vertices);
    Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
    // The first index has to be scaled by the index width: index 6 is at byte 12 with 16 bits and
    // at byte 24 with 32. A wrong width would fetch other indices and light the wrong half.
    Graphics::drawIndexedVertices(6, 6);
    EXPECT_EQ(0u, readPixel(WIDTH / 4, HEIGHT / 2) & 0xffffff);
    EXPECT_EQ(0xffffffu, readPixel(3 * WIDTH / 4, HEIGHT / 2) & 0xffffff);
    Graphics::clear(ClearColorFlag, 0xff000000, 1.0f, 0);
    Graphics::drawIndexedVerticesInstanced(1, 0, 6);
    EXPECT_EQ(0xffffffu, readPixel(WIDTH / 4, HEIGHT / 2) & 0xffffff);
    EXPECT_EQ(0u, readPixel(3 * WIDTH / 4, HEIGHT / 2) & 0xffffff);
    if (c.size == Index16) {
      // For the dropped case this reads the indices back from GL; for the kept one it returns the
      // array already there.
      const uint16_t* back = indices.lockShort();
      EXPECT_EQ(std::vector<int>(back, back + 12), std::vector<int>(list, list + 12));
    }
  }
}

// Capacities of the fixed tables and a draw without indices are programming
// errors: they stop at an assertion instead of writing past a table or
// reading through a null buffer.
TEST_F(BufferDeathTest, TableCapacitiesAndMissingIndexBufferStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Static storage lets the lambdas below use the names without capturing them.
  static const char* names[] = {"t0", "t1", "t2",  "t3",  "t4",  "t5",  "t6",  "t7", "t8",
                                "t9", "ta", "tb",  "tc",  "td",  "te",  "tf",  "tg"};
  struct Case {
    const char* what;
    // Held as a function so that the statement runs only inside EXPECT_DEATH, in the child
    // process; run while the table is built, it would end the test program itself.
    std::function<void()> statement;
    const char* message;
  } cases[] = {
      {"17th vertex element",
       [] {
         VertexStructure structure;
         for (int k = 0; k < 17; ++k) structure.add(names[k], Float1);
       },
       "size < MAX_ELEMENTS"},
      {"17th texture unit",
       [] {
         Program program;
         for (int k = 0; k < 17; ++k) program.getTextureUnit(names[k]);
       },
       "textureCount < MAX_TEXTURES"},
      {"draw without an index buffer", [] { Graphics::drawIndexedVertices(); }, "currentIndexBuffer != nullptr"},
      {"instanced draw without an index buffer", [] { Graphics::drawIndexedVerticesInstanced(2, 0, 3); },
       "currentIndexBuffer != nullptr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.statement(), c.message);
  }
  // Exactly at the capacities nothing stops.
  VertexStructure structure;
  // Sixteen is the last count allowed, one less than in the fatal cases, so the pair of checks
  // fixes the limit from both sides.
  for (int k = 0; k < 16; ++k) structure.add(names[k], Float1);
  EXPECT_EQ(16, structure.size);
  Program program;
  // New names receive units in the order they are first asked for, starting at 0, so the sixteenth
  // gets unit 15.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(k, program.getTextureUnit(names[k]));
}
