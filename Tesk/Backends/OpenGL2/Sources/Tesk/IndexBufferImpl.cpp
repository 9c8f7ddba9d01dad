#include <Tesk/IndexBuffer.h>
#include <epoxy/gl.h>

namespace Tesk {

IndexBuffer* currentIndexBuffer = nullptr;

IndexBufferImpl::IndexBufferImpl(int count, CpuCopy copy, IndexSize size)
    : data(nullptr), count(count), buffer(0), copy(copy), uploaded(0), size(size), shortData(nullptr) {
  glGenBuffers(1, &buffer);
  if (size == Index16) {
    shortData = new uint16_t[count];
  } else {
    data = new int[count];
  }
}

IndexBufferImpl::~IndexBufferImpl() {
  if (currentIndexBuffer == this) currentIndexBuffer = nullptr;
  delete[] data;
  delete[] shortData;
  glDeleteBuffers(1, &buffer);
}

IndexBuffer::IndexBuffer(int count, CpuCopy copy, IndexSize size) : IndexBufferImpl(count, copy, size) {}

namespace {
// A new CPU copy of `count` indices: the `uploaded` ones the GL buffer holds,
// zeros after them. Read through the copy-read target, so that the element
// buffer bound for the draws stays.
template <typename Index>
Index* readBack(unsigned buffer, int count, int uploaded) {
  Index* copy = new Index[count]();
  if (uploaded > 0) {
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, (GLsizeiptr)uploaded * sizeof(Index), copy);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
  }
  return copy;
}
}  // namespace

uint16_t* IndexBuffer::lockShort() {
  if (size != Index16) return nullptr;
  // A copy dropped after the last upload is read back.
  if (shortData == nullptr) shortData = readBack<uint16_t>(buffer, IndexBufferImpl::count, uploaded);
  return shortData;
}

int* IndexBuffer::lock() {
  if (size == Index16) return nullptr;
  // A copy dropped after the last upload is read back.
  if (data == nullptr) data = readBack<int>(buffer, IndexBufferImpl::count, uploaded);
  return data;
}

void IndexBuffer::unlock() { unlock(IndexBufferImpl::count); }

void IndexBuffer::unlock(int used) {
  if (used < 0) used = 0;
  if (used > IndexBufferImpl::count) used = IndexBufferImpl::count;
  // New storage of the size in use: the renderer need not wait for draws
  // still reading the old one.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  if (size == Index16) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)used * 2, shortData, GL_STATIC_DRAW);
  } else {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)used * 4, data, GL_STATIC_DRAW);
  }
  uploaded = used;
  if (copy == DropCpuCopy) {
    delete[] data;
    delete[] shortData;
    data = nullptr;
    shortData = nullptr;
  }
}

void IndexBuffer::set() {
  currentIndexBuffer = this;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

int IndexBuffer::count() { return IndexBufferImpl::count; }

}  // namespace Tesk
