#include "Draw/ObjLoader.h"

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

// The line that starts at p ends at its newline; returns the start of the
// next line, or null when no newline follows (the rest is not a line).
const char* lineEnd(const char* p, const char* end) {
  const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
  return newline ? newline + 1 : nullptr;
}

// How many entries of each kind the file declares: the sizes of the arrays.
struct Counts {
  int vertices = 0, uvs = 0, normals = 0, triangles = 0;
};

// The counting pass. A face line counts one triangle with exactly three
// corners and two otherwise, as a quad does.
Counts countLines(const char* text, const char* end) {
  Counts n;
  for (const char* p = text, *next; p < end && (next = lineEnd(p, end)); p = next) {
    if (startsWith(p, next, "v ")) ++n.vertices;
    if (startsWith(p, next, "vt ")) ++n.uvs;
    if (startsWith(p, next, "vn ")) ++n.normals;
    if (*p == 'f') n.triangles += split(p, next).count - 1 == 3 ? 1 : 2;
  }
  return n;
}

void allocate(Mesh* mesh, const Counts& n) {
  mesh->numFaces = 0;
  mesh->numVertices = 0;
  mesh->numUVs = n.uvs;
  mesh->numNormals = n.normals;
  mesh->vertices = new float[size_t(n.vertices) * 8]();
  mesh->indices = new int[size_t(n.triangles) * 3]();
  mesh->uvs = new float[size_t(n.uvs) * 2]();
  mesh->normals = new float[size_t(n.normals) * 3]();
}

// The parsing pass: the arrays' write positions and the checks of each face.
struct Filler {
  Mesh* mesh;
  Counts counts;
  Parser parser;
  int uvCount = 0, normalCount = 0, indexCount = 0;

  void vertex(const Tokens& t) {
    float* v = &mesh->vertices[size_t(mesh->numVertices) * 8];
    v[0] = number(t, 1);
    v[1] = number(t, 2);
    v[2] = number(t, 3);
    v[3] = 0;
    v[4] = 0;
    ++mesh->numVertices;
  }

  void uv(const Tokens& t) {
    mesh->uvs[uvCount * 2] = number(t, 1);
    mesh->uvs[uvCount * 2 + 1] = number(t, 2);
    ++uvCount;
  }

  void normal(const Tokens& t) {
    mesh->normals[normalCount * 3] = number(t, 1);
    mesh->normals[normalCount * 3 + 1] = number(t, 2);
    mesh->normals[normalCount * 3 + 2] = number(t, 3);
    ++normalCount;
  }

  // A triangle copies the texture coordinates and normals its corners name
  // onto their vertices; a quad becomes two triangles and copies nothing.
  bool face(const Tokens& t) {
    const int corners = t.count - 1;
    if (corners < 3) return parser.fail("a face has %ld corners, but it needs at least %d.", corners, 3);
    Corner c[3] = {corner(t, 1), corner(t, 2), corner(t, 3)};
    for (const Corner& k : c) {
      if (!parser.checkVertex(k.vertex, counts.vertices)) return false;
      if (k.hasUV && !parser.checkUV(k.uv, counts.uvs)) return false;
      if (k.hasUV && k.hasNormal && !parser.checkNormal(k.normal, counts.normals)) return false;
    }
    const bool quad = corners > 3;
    // The counting pass reserved exactly this much; kept as a guard.
    const int indexCapacity = counts.triangles * 3;
    if (indexCount + (quad ? 6 : 3) > indexCapacity)
      return parser.fail("face %ld does not fit the %d indices counted.", mesh->numFaces, indexCapacity);
    int* out = &mesh->indices[indexCount];
    if (quad) {
      char* end = nullptr;
      long d = zeroBased(token(t, 4).text, &end);
      if (!parser.checkVertex(d, counts.vertices)) return false;
      int a = int(c[0].vertex), b = int(c[1].vertex), cc = int(c[2].vertex);
      int quadIndices[6] = {a, b, cc, cc, int(d), a};
      std::memcpy(out, quadIndices, sizeof quadIndices);
      indexCount += 6;
      mesh->numFaces += 2;
      return true;
    }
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
    return true;
  }
};

}  // namespace

bool parseObj(const char* name, const char* text, int size, Mesh* mesh, char* problem, int problemSize) {
  if (problemSize > 0) problem[0] = 0;
  // The text ends at the end of the data or at a zero byte, whichever comes first.
  const char* const end = text + (size > 0 ? strnlen(text, size_t(size)) : 0);
  const Counts counts = countLines(text, end);
  allocate(mesh, counts);
  Filler fill{mesh, counts, Parser{name, problem, problemSize}};
  for (const char* p = text, *next; p < end && (next = lineEnd(p, end)); p = next) {
    ++fill.parser.line;
    // The keyword is the first token, compared as a whole word.
    if (startsWith(p, next, "v "))
      fill.vertex(split(p, next));
    else if (startsWith(p, next, "vt "))
      fill.uv(split(p, next));
    else if (startsWith(p, next, "vn "))
      fill.normal(split(p, next));
    else if (startsWith(p, next, "f ") && !fill.face(split(p, next)))
      return false;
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
  // A damaged or cut-off file can parse without a single face; the mesh
  // would then be drawn as nothing without a word.
  if (mesh->numFaces == 0) Tesk::log(Tesk::Warning, "%s: no faces found, so this mesh draws nothing.", filename);
  return mesh;
}
