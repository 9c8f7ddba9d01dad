#include "ObjLoader.h"

#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Tokens are copied into a small terminated buffer before they are converted,
// so that a number parser never runs past its token into the next line.
const int MAX_TOKEN_LENGTH = 127;
// A face uses its first four tokens after the keyword.
const int KEPT_TOKENS = 5;

struct Tokens {
  const char* start[KEPT_TOKENS];
  int length[KEPT_TOKENS];
  int count = 0;  // all tokens of the line, also those not kept
};

// Splits the line [begin, end) at spaces only; runs of spaces are one
// separator and the newline stays part of the last token.
Tokens split(const char* begin, const char* end) {
  Tokens t;
  const char* p = begin;
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    if (p >= end) break;
    const char* s = p;
    while (p < end && *p != ' ') ++p;
    if (t.count < KEPT_TOKENS) {
      t.start[t.count] = s;
      t.length[t.count] = int(p - s);
    }
    ++t.count;
  }
  return t;
}

struct TokenText {
  char text[MAX_TOKEN_LENGTH + 1];
};

// Token i as terminated text; empty when the line has no such token.
TokenText token(const Tokens& t, int i) {
  TokenText out;
  int length = i < t.count && i < KEPT_TOKENS ? t.length[i] : 0;
  if (length > MAX_TOKEN_LENGTH) length = MAX_TOKEN_LENGTH;
  if (length > 0) std::memcpy(out.text, t.start[i], size_t(length));
  out.text[length] = 0;
  return out;
}

float number(const Tokens& t, int i) { return float(std::strtod(token(t, i).text, nullptr)); }

bool startsWith(const char* begin, const char* end, const char* prefix) {
  size_t n = std::strlen(prefix);
  return size_t(end - begin) >= n && std::memcmp(begin, prefix, n) == 0;
}

// One corner of a face: "v", "v/t" or "v/t/n", each an integer in the usual
// prefix notation, one-based in the file.
struct Corner {
  long vertex = 0, uv = 0, normal = 0;
  bool hasUV = false, hasNormal = false;
};

// A one-based number from the file made zero-based; a number below the range
// of long stays at its lowest value, which no array index accepts.
long zeroBased(const char* text, char** end) {
  long value = std::strtol(text, end, 0);
  return value == LONG_MIN ? LONG_MIN : value - 1;
}

Corner corner(const Tokens& t, int i) {
  TokenText text = token(t, i);
  Corner c;
  char* end = nullptr;
  c.vertex = zeroBased(text.text, &end);
  if (*end == '/') {
    c.hasUV = true;
    c.uv = zeroBased(end + 1, &end);
    if (*end == '/') {
      c.hasNormal = true;
      c.normal = zeroBased(end + 1, &end);
    }
  }
  return c;
}

struct Parser {
  const char* name;
  char* problem;
  int problemSize;
  int line = 0;

  bool fail(const char* format, long value, int count) {
    char reason[160];
    std::snprintf(reason, sizeof reason, format, value, count);
    std::snprintf(problem, size_t(problemSize), "%s:%d: %s", name, line, reason);
    return false;
  }
  bool checkVertex(long index, int count) {
    return index >= 0 && index < count ? true
                                       : fail("a face names vertex %ld, but the file has %d vertices.", index + 1, count);
  }
  bool checkUV(long index, int count) {
    return index >= 0 && index < count
               ? true
               : fail("a face names texture coordinate %ld, but the file has %d texture coordinates.", index + 1, count);
  }
  bool checkNormal(long index, int count) {
    return index >= 0 && index < count ? true
                                       : fail("a face names normal %ld, but the file has %d normals.", index + 1, count);
  }
};

}  // namespace

bool parseObj(const char* name, const char* text, int size, Mesh* mesh, char* problem, int problemSize) {
  if (problemSize > 0) problem[0] = 0;
  // The text ends at the end of the data or at a zero byte, whichever comes first.
  const char* const end = text + (size > 0 ? strnlen(text, size_t(size)) : 0);

  // Counting pass: sizes the arrays.
  int vertexLines = 0, uvLines = 0, normalLines = 0, triangles = 0;
  for (const char* p = text; p < end;) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!newline) break;  // characters after the last newline are not a line
    const char* next = newline + 1;
    if (startsWith(p, next, "v ")) ++vertexLines;
    if (startsWith(p, next, "vt ")) ++uvLines;
    if (startsWith(p, next, "vn ")) ++normalLines;
    if (*p == 'f') triangles += split(p, next).count - 1 == 3 ? 1 : 2;
    p = next;
  }
  const int indexCapacity = triangles * 3;
  mesh->numFaces = 0;
  mesh->numVertices = 0;
  mesh->numUVs = uvLines;
  mesh->numNormals = normalLines;
  mesh->vertices = new float[size_t(vertexLines) * 8]();
  mesh->indices = new int[size_t(indexCapacity)]();
  mesh->uvs = new float[size_t(uvLines) * 2]();
  mesh->normals = new float[size_t(normalLines) * 3]();

  // Parsing pass.
  Parser parser{name, problem, problemSize};
  int uvCount = 0, normalCount = 0, indexCount = 0;
  for (const char* p = text; p < end;) {
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!newline) break;
    const char* next = newline + 1;
    ++parser.line;
    if (startsWith(p, next, "v ")) {
      Tokens t = split(p, next);
      float* v = &mesh->vertices[size_t(mesh->numVertices) * 8];
      v[0] = number(t, 1);
      v[1] = number(t, 2);
      v[2] = number(t, 3);
      v[3] = 0;
      v[4] = 0;
      ++mesh->numVertices;
    } else if (startsWith(p, next, "vt ")) {
      Tokens t = split(p, next);
      mesh->uvs[uvCount * 2] = number(t, 1);
      mesh->uvs[uvCount * 2 + 1] = number(t, 2);
      ++uvCount;
    } else if (startsWith(p, next, "vn ")) {
      Tokens t = split(p, next);
      mesh->normals[normalCount * 3] = number(t, 1);
      mesh->normals[normalCount * 3 + 1] = number(t, 2);
      mesh->normals[normalCount * 3 + 2] = number(t, 3);
      ++normalCount;
    } else if (startsWith(p, next, "f ")) {
      Tokens t = split(p, next);
      const int corners = t.count - 1;
      if (corners < 3) return parser.fail("a face has %ld corners, but it needs at least %d.", corners, 3);
      Corner c[3] = {corner(t, 1), corner(t, 2), corner(t, 3)};
      for (const Corner& k : c) {
        if (!parser.checkVertex(k.vertex, vertexLines)) return false;
        if (k.hasUV && !parser.checkUV(k.uv, uvLines)) return false;
        if (k.hasUV && k.hasNormal && !parser.checkNormal(k.normal, normalLines)) return false;
      }
      const bool quad = corners > 3;
      // The counting pass reserved exactly this much; kept as a guard.
      if (indexCount + (quad ? 6 : 3) > indexCapacity) return parser.fail("face %ld does not fit the %d indices counted.", mesh->numFaces, indexCapacity);
      int* out = &mesh->indices[indexCount];
      if (quad) {
        char* end = nullptr;
        long d = zeroBased(token(t, 4).text, &end);
        if (!parser.checkVertex(d, vertexLines)) return false;
        int a = int(c[0].vertex), b = int(c[1].vertex), cc = int(c[2].vertex);
        int quadIndices[6] = {a, b, cc, cc, int(d), a};
        std::memcpy(out, quadIndices, sizeof quadIndices);
        indexCount += 6;
        mesh->numFaces += 2;
      } else {
        for (int i = 0; i < 3; ++i) {
          out[i] = int(c[i].vertex);
          if (!c[i].hasUV) continue;
          float* v = &mesh->vertices[c[i].vertex * 8];
          v[3] = mesh->uvs[c[i].uv * 2];
          v[4] = mesh->uvs[c[i].uv * 2 + 1];
          if (!c[i].hasNormal) continue;
          v[5] = mesh->normals[c[i].normal * 3];
          v[6] = mesh->normals[c[i].normal * 3 + 1];
          v[7] = mesh->normals[c[i].normal * 3 + 2];
        }
        indexCount += 3;
        mesh->numFaces += 1;
      }
    }
    p = next;
  }
  return true;
}

Mesh* loadObj(const char* filename) {
  Tesk::FileReader reader(filename);
  const uint8_t* data = reader.readAll();
  Mesh* mesh = new Mesh();
  char problem[512];
  if (!parseObj(filename, reinterpret_cast<const char*>(data), reader.size(), mesh, problem, sizeof problem))
    Tesk::error("%s", problem);
  return mesh;
}
