#include <Tesk/IndexBuffer.h>
#include <epoxy/gl.h>

namespace Tesk {

IndexBuffer* currentIndexBuffer = nullptr;

IndexBufferImpl::IndexBufferImpl(int count) : count(count), buffer(0) {
  glGenBuffers(1, &buffer);
  data = new int[count];
}

IndexBufferImpl::~IndexBufferImpl() {
  if (currentIndexBuffer == this) currentIndexBuffer = nullptr;
  delete[] data;
  glDeleteBuffers(1, &buffer);
}

IndexBuffer::IndexBuffer(int count) : IndexBufferImpl(count) {}

int* IndexBuffer::lock() { return data; }

void IndexBuffer::unlock() {
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)IndexBufferImpl::count * 4, data, GL_STATIC_DRAW);
}

void IndexBuffer::set() {
  currentIndexBuffer = this;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

int IndexBuffer::count() { return IndexBufferImpl::count; }

}  // namespace Tesk
