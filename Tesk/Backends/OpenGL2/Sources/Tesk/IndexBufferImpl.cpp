#include <Tesk/IndexBuffer.h>
#include <epoxy/gl.h>

namespace Tesk {

IndexBuffer* currentIndexBuffer = nullptr;

IndexBufferImpl::IndexBufferImpl(int count, CpuCopy copy) : count(count), buffer(0), copy(copy), uploaded(0) {
  glGenBuffers(1, &buffer);
  data = new int[count];
}

IndexBufferImpl::~IndexBufferImpl() {
  if (currentIndexBuffer == this) currentIndexBuffer = nullptr;
  delete[] data;
  glDeleteBuffers(1, &buffer);
}

IndexBuffer::IndexBuffer(int count, CpuCopy copy) : IndexBufferImpl(count, copy) {}

int* IndexBuffer::lock() {
  if (data == nullptr) {
    // The copy was dropped after the last upload: read it back, through the
    // copy-read target so that the element buffer bound for the draws stays.
    data = new int[IndexBufferImpl::count]();
    if (uploaded > 0) {
      glBindBuffer(GL_COPY_READ_BUFFER, buffer);
      glGetBufferSubData(GL_COPY_READ_BUFFER, 0, (GLsizeiptr)uploaded * 4, data);
      glBindBuffer(GL_COPY_READ_BUFFER, 0);
    }
  }
  return data;
}

void IndexBuffer::unlock() { unlock(IndexBufferImpl::count); }

void IndexBuffer::unlock(int used) {
  if (used < 0) used = 0;
  if (used > IndexBufferImpl::count) used = IndexBufferImpl::count;
  // New storage of the size in use: the renderer need not wait for draws
  // still reading the old one.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)used * 4, data, GL_STATIC_DRAW);
  uploaded = used;
  if (copy == DropCpuCopy) {
    delete[] data;
    data = nullptr;
  }
}

void IndexBuffer::set() {
  currentIndexBuffer = this;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

int IndexBuffer::count() { return IndexBufferImpl::count; }

}  // namespace Tesk
