// Vertex buffers: a CPU copy of the vertices mirrored into a GL array buffer,
// and the attribute set-up that binds them for drawing.
#include <Tesk/GraphicsState.h>
#include <Tesk/IndexBuffer.h>
#include <Tesk/VertexBuffer.h>
#include <epoxy/gl.h>

#include <cassert>
#include <cstdint>

namespace Tesk {

namespace {
int strideOf(const VertexStructure& structure) {
  int stride = 0;
  for (int i = 0; i < structure.size; ++i) stride += vertexDataSize(structure.elements[i].data);
  return stride;
}

// Enables attribute `location` with `components` floats at byte `offset`.
void floatAttribute(int location, int components, int offset, int stride, int divisor) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, stride, (const void*)(intptr_t)offset);
  glVertexAttribDivisor(location, divisor);
}
}  // namespace

VertexBufferImpl::VertexBufferImpl(int count, const VertexStructure& structure, int instanceDataStepRate, CpuCopy copy)
    : count(count),
      stride(strideOf(structure)),
      buffer(0),
      structure(structure),
      instanceDataStepRate(instanceDataStepRate),
      initialized(false),
      copy(copy),
      uploaded(0) {
  glGenBuffers(1, &buffer);
  data = new float[count * stride / 4];
}

VertexBufferImpl::~VertexBufferImpl() {
  delete[] data;
  glDeleteBuffers(1, &buffer);
}

VertexBuffer::VertexBuffer(int count, const VertexStructure& structure, int instanceDataStepRate, CpuCopy copy)
    : VertexBufferImpl(count, structure, instanceDataStepRate, copy) {}

// lock and unlock follow _set, at the end of the file. A buffer made with
// DropCpuCopy frees its CPU copy after every upload (unlock) and, locked
// again, reads its data back from GL into a new one: a buffer written once
// then holds its vertices only where they are drawn from, since the draws
// never read the CPU copy. Buffers rewritten every frame keep theirs to
// write into.

int VertexBuffer::count() { return VertexBufferImpl::count; }

int VertexBuffer::stride() { return VertexBufferImpl::stride; }

// Attribute locations run on from `offset`, in the order of the structure's
// elements, and the byte offset within a vertex runs on with them:
//   Float1 .. Float4   one location, 1 to 4 floats
//   Float4x4           four locations, one column of 4 floats each, at byte
//                      offsets +0, +16, +32, +48
//   Color              one location, 4 unsigned bytes, not normalised
//   NoData (and above) one location with no data behind it, 0 bytes
//
// Every attribute gets the buffer's divisor, so the attributes of an instance
// buffer advance once per instance. Bound after a mesh buffer of {pos Float3,
// tex Float2, nor Float3} (locations 0 to 2, stride 32), an instance buffer of
// {M Float4x4, N Float4x4, tint Float4} takes 3 to 6 for M, 7 to 10 for N and
// 11 for tint, with a stride of 144.
// The index buffer set last is bound again at the end so that the window's
// vertex array object, which is bound while this runs, records it.
// Binding a buffer that was never unlocked would point GL at a buffer without
// storage: that is a programming error, stopped by the assertion.
int VertexBuffer::_set(int offset) {
  assert(initialized);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  int location = offset;
  int byteOffset = 0;
  for (int i = 0; i < structure.size; ++i) {
    VertexData type = structure.elements[i].data;
    switch (type) {
      case Float1:
      case Float2:
      case Float3:
      case Float4:
        floatAttribute(location, (int)type, byteOffset, stride(), instanceDataStepRate);
        location += 1;
        break;
      case Float4x4:
        for (int k = 0; k < 4; ++k) {
          floatAttribute(location + k, 4, byteOffset + 16 * k, stride(), instanceDataStepRate);
        }
        location += 4;
        break;
      case Color:
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride(), (const void*)(intptr_t)byteOffset);
        glVertexAttribDivisor(location, instanceDataStepRate);
        location += 1;
        break;
      default:
        floatAttribute(location, 0, byteOffset, stride(), instanceDataStepRate);
        location += 1;
        break;
    }
    byteOffset += vertexDataSize(type);
  }
  if (currentIndexBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, currentIndexBuffer->buffer);
  return location - offset;
}

float* VertexBuffer::lock() {
  if (data == nullptr) {
    // The copy was dropped after the last upload: read it back, through the
    // copy-read target so that no binding the draws rely on changes.
    data = new float[count() * stride() / 4]();
    if (uploaded > 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, buffer);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, (GLsizeiptr)uploaded * stride(), data);
      glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }
  }
  return data;
}

void VertexBuffer::unlock() { unlock(count()); }

void VertexBuffer::unlock(int used) {
  if (used > count()) used = count();
  // At least one vertex, so that the buffer always has storage to bind.
  if (used < 1) used = count() > 0 ? 1 : 0;
  // New storage of the size in use: the driver need not wait for draws still
  // reading the old one, and holds no more than the vertices drawn.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)used * stride(), data, GL_STATIC_DRAW);
  uploaded = used;
  initialized = true;
  if (copy == DropCpuCopy) {
    delete[] data;
    data = nullptr;
  }
}

}  // namespace Tesk
