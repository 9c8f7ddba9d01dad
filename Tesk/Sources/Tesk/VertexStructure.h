#pragma once

#include <cassert>
#include <cstdint>

namespace Tesk {

// Data types of vertex attributes. Bytes in a vertex: NoData 0, Float1 4,
// Float2 8, Float3 12, Float4 16, Float4x4 64 (four attribute locations, one
// per column), Color 4 (four unsigned bytes). Values above Color act as NoData.
enum VertexData { NoData = 0, Float1 = 1, Float2 = 2, Float3 = 3, Float4 = 4, Float4x4 = 5, Color = 6 };

// Bytes one attribute of the type occupies in a vertex.
inline int vertexDataSize(VertexData data) {
  switch (data) {
    case Float1: return 4;
    case Float2: return 8;
    case Float3: return 12;
    case Float4: return 16;
    case Float4x4: return 64;
    case Color: return 4;
    default: return 0;
  }
}

struct VertexElement {
  const char* name;  // not copied: must outlive the structure and the programs linked with it
  VertexData data;
};

// The layout of one vertex buffer: named attributes in order.
struct VertexStructure {
  static const int MAX_ELEMENTS = 16;

  VertexElement elements[MAX_ELEMENTS] = {};
  int32_t size = 0;

  void add(const char* name, VertexData data) {
    assert(size < MAX_ELEMENTS);
    elements[size].name = name;
    elements[size].data = data;
    ++size;
  }
};

}  // namespace Tesk
