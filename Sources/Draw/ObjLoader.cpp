#include "Draw/ObjLoader.h"

#include <Tesk/IO/FileReader.h>
#include <Tesk/Log.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers are copied into a small terminated buffer before they are
// converted, so that the parser never runs past its token into the next line.
const int MAX_TOKEN_LENGTH = 127;

// Blanks separate tokens: spaces and tabs, and the carriage return of a line
// that ends in CRLF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A run of characters of a line, not terminated.
struct Token {
  const char* start = nullptr;
  int length = 0;
  bool is(const char* word) const {
    return size_t(length) == std::strlen(word) && std::memcmp(start, word, size_t(length)) == 0;
  }
};

// The tokens of one line, read one after the other.
struct TokenReader {
  const char* p;
  const char* end;
  bool next(Token& t) {
    while (p < end && isBlank(*p)) ++p;
    if (p >= end) return false;
    t.start = p;
    while (p < end && !isBlank(*p)) ++p;
    t.length = int(p - t.start);
    return true;
  }
  int countRest() {
    int n = 0;
    for (Token t; next(t);) ++n;
    return n;
  }
};

struct TokenText {
  char text[MAX_TOKEN_LENGTH + 1];
};

// The token as terminated text, cut to MAX_TOKEN_LENGTH characters.
TokenText textOf(const Token& t) {
  TokenText out;
  int length = t.length > MAX_TOKEN_LENGTH ? MAX_TOKEN_LENGTH : t.length;
  if (length > 0) std::memcpy(out.text, t.start, size_t(length));
  out.text[length] = 0;
  return out;
}

// A token as a message shows it: at most 40 of its characters, those that
// cannot be printed (a damaged file's bytes) as \xNN.
struct Shown {
  char text[40 * 4 + 4];
};

Shown shown(const Token& t) {
  Shown out;
  size_t n = 0;
  for (int i = 0; i < t.length && i < 40; ++i) {
    const unsigned char c = (unsigned char)t.start[i];
    if (c >= 32 && c < 127)
      out.text[n++] = char(c);
    else
      n += size_t(std::snprintf(out.text + n, sizeof out.text - n, "\\x%02X", c));
  }
  if (t.length > 40) n += size_t(std::snprintf(out.text + n, sizeof out.text - n, "..."));
  out.text[n] = 0;
  return out;
}

// One line of the text: [begin, end) without its newline.
struct Line {
  const char* begin;
  const char* end;
};

// The lines of the text, each up to its newline; the text after the last
// newline is a line too, when there is any.
struct LineReader {
  const char* p;
  const char* end;
  bool next(Line& line) {
    if (p >= end) return false;
    const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    line.begin = p;
    line.end = newline ? newline : end;
    p = newline ? newline + 1 : end;
    return true;
  }
};

// The statements the loader reads; everything else (comments, objects,
// groups, smoothing, materials, lines, points) is passed over.
enum Keyword { Other, Vertex, TexCoord, Normal, Face };

Keyword keywordOf(const Token& t) {
  if (t.is("v")) return Vertex;
  if (t.is("vt")) return TexCoord;
  if (t.is("vn")) return Normal;
  if (t.is("f")) return Face;
  return Other;
}

// How many entries of each kind the file declares: the sizes of the arrays.
struct Counts {
  int vertices = 0, uvs = 0, normals = 0, triangles = 0;
};

// The counting pass. A face of n corners is n - 2 triangles (a fan).
Counts countLines(const char* text, const char* end) {
  Counts n;
  LineReader lines{text, end};
  for (Line line; lines.next(line);) {
    TokenReader tokens{line.begin, line.end};
    Token keyword;
    if (!tokens.next(keyword)) continue;
    switch (keywordOf(keyword)) {
      case Vertex: ++n.vertices; break;
      case TexCoord: ++n.uvs; break;
      case Normal: ++n.normals; break;
      case Face: {
        int corners = tokens.countRest();
        if (corners > 2) n.triangles += corners - 2;
        break;
      }
      case Other: break;
    }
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

// One corner of a face as the file writes it: "v", "v/t", "v//n" or
// "v/t/n", each number one-based, or negative to count back from the
// entries read so far. The fields keep their text for messages.
struct Corner {
  Token field[3];  // vertex, texture coordinate, normal; length 0 when absent
  long index[3] = {0, 0, 0};
};

// Reads a decimal integer that fills the whole field: an optional sign and
// digits. False for anything else, or a number beyond the range of long.
bool readInteger(const Token& field, long& value) {
  const char* p = field.start;
  const char* end = field.start + field.length;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (p == end) return false;
  long v = 0;
  for (; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (v > (LONG_MAX - (*p - '0')) / 10) return false;
    v = v * 10 + (*p - '0');
  }
  value = negative ? -v : v;
  return true;
}

struct Parser {
  const char* name;
  char* problem;
  int problemSize;
  int line = 0;

  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char reason[400];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    std::snprintf(problem, size_t(problemSize), "%s:%d: %s", name, line, reason);
    return false;
  }
};

// The parsing pass: the arrays' write positions and the checks of each face.
struct Filler {
  Mesh* mesh;
  Counts counts;
  Parser parser;
  int uvCount = 0, normalCount = 0, indexCount = 0;

  // Up to `count` numbers after the keyword into out; missing ones read as
  // 0. Each must be a finite number once stored as a float.
  bool numbers(TokenReader& tokens, float* out, int count, const char* what) {
    for (int i = 0; i < count; ++i) {
      Token t;
      if (!tokens.next(t)) {
        out[i] = 0;
        continue;
      }
      out[i] = float(std::strtod(textOf(t).text, nullptr));
      if (!std::isfinite(out[i]))
        return parser.fail("%s \"%s\" is not a finite number.", what, shown(t).text);
    }
    return true;
  }

  bool vertex(TokenReader& tokens) {
    float* v = &mesh->vertices[size_t(mesh->numVertices) * 8];
    if (!numbers(tokens, v, 3, "the vertex coordinate")) return false;
    v[3] = 0;
    v[4] = 0;
    ++mesh->numVertices;
    return true;
  }

  bool uv(TokenReader& tokens) {
    if (!numbers(tokens, &mesh->uvs[uvCount * 2], 2, "the texture coordinate")) return false;
    ++uvCount;
    return true;
  }

  bool normal(TokenReader& tokens) {
    if (!numbers(tokens, &mesh->normals[normalCount * 3], 3, "the normal's coordinate")) return false;
    ++normalCount;
    return true;
  }

  // Splits a corner into its fields at its slashes and reads them; false,
  // with the reason, when it is not one of the four forms.
  bool readCorner(const Token& t, Corner& c) {
    if (t.is("\\")) return parser.fail("a line continued with a backslash is not supported; join it with the next.");
    const char* const end = t.start + t.length;
    int f = 0;
    bool readable = true;
    c.field[0].start = t.start;
    for (const char* p = t.start; p < end && readable; ++p) {
      if (*p != '/') continue;
      c.field[f].length = int(p - c.field[f].start);
      if (++f > 2) readable = false;
      else c.field[f].start = p + 1;
    }
    if (readable) c.field[f].length = int(end - c.field[f].start);
    readable = readable && c.field[0].length > 0;
    for (int i = 0; i < 3 && readable; ++i)
      if (c.field[i].length > 0 && !readInteger(c.field[i], c.index[i])) readable = false;
    if (!readable)
      return parser.fail("the face corner \"%s\" is not one of the forms v, v/t, v//n and v/t/n (whole numbers).",
                         shown(t).text);
    return true;
  }

  // Makes an index of the file zero-based: one-based from the first entry,
  // or negative from the entries read so far (-1 is the last of them). A
  // positive index may name an entry further down the file.
  bool resolve(const Token& field, long index, int before, int total, const char* what, const char* whats,
               long& out) {
    const int digits = field.length > 40 ? 40 : field.length;
    if (index == 0) return parser.fail("a face names %s 0, but the file's indices count from 1.", what);
    if (index > 0) {
      if (index <= total) {
        out = index - 1;
        return true;
      }
      return parser.fail("a face names %s %.*s, but the file has %d %s.", what, digits, field.start, total, whats);
    }
    if (-index <= before) {
      out = before + index;
      return true;
    }
    return parser.fail("a face names %s %.*s, counting back, but only %d %s come before it.", what, digits,
                       field.start, before, whats);
  }

  // A face of n corners becomes n - 2 triangles around its first corner:
  // (c0, c1, c2), then (c[k], c[k + 1], c0) for k from 2, so that a quad
  // gives a, b, c, c, d, a. Each triangle copies the texture coordinates and
  // normals its corners name onto their vertices, the later face winning.
  bool face(TokenReader& tokens) {
    TokenReader counting = tokens;
    const int corners = counting.countRest();
    if (corners < 3) return parser.fail("a face has %d corners, but it needs at least 3.", corners);
    // The counting pass reserved exactly this much; kept as a guard.
    const int indexCapacity = counts.triangles * 3;
    if (indexCount + (corners - 2) * 3 > indexCapacity)
      return parser.fail("face %d does not fit the %d indices counted.", mesh->numFaces, indexCapacity);

    // The first corner, and the last two, are all that a triangle of the
    // fan needs: the corners are read one at a time.
    struct Resolved {
      long vertex = 0, uv = -1, normal = -1;
    };
    Resolved first, previous, current;
    for (int k = 0; k < corners; ++k) {
      Token t;
      tokens.next(t);
      Corner c;
      if (!readCorner(t, c)) return false;
      Resolved r;
      if (!resolve(c.field[0], c.index[0], mesh->numVertices, counts.vertices, "vertex", "vertices", r.vertex))
        return false;
      if (c.field[1].length > 0 &&
          !resolve(c.field[1], c.index[1], uvCount, counts.uvs, "texture coordinate", "texture coordinates", r.uv))
        return false;
      if (c.field[2].length > 0 &&
          !resolve(c.field[2], c.index[2], normalCount, counts.normals, "normal", "normals", r.normal))
        return false;
      previous = current;
      current = r;
      if (k == 0) first = r;
      if (k < 2) continue;
      const Resolved triangle[3] = {k == 2 ? first : previous, k == 2 ? previous : current, k == 2 ? current : first};
      for (const Resolved& corner : triangle) {
        mesh->indices[indexCount++] = int(corner.vertex);
        float* v = &mesh->vertices[corner.vertex * 8];
        if (corner.uv >= 0) {
          v[3] = mesh->uvs[corner.uv * 2];
          v[4] = mesh->uvs[corner.uv * 2 + 1];
        }
        if (corner.normal >= 0) {
          v[5] = mesh->normals[corner.normal * 3];
          v[6] = mesh->normals[corner.normal * 3 + 1];
          v[7] = mesh->normals[corner.normal * 3 + 2];
        }
      }
      ++mesh->numFaces;
    }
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
  LineReader lines{text, end};
  for (Line line; lines.next(line);) {
    ++fill.parser.line;
    TokenReader tokens{line.begin, line.end};
    Token keyword;
    if (!tokens.next(keyword)) continue;
    bool parsed = true;
    switch (keywordOf(keyword)) {
      case Vertex: parsed = fill.vertex(tokens); break;
      case TexCoord: parsed = fill.uv(tokens); break;
      case Normal: parsed = fill.normal(tokens); break;
      case Face: parsed = fill.face(tokens); break;
      case Other: break;
    }
    if (!parsed) return false;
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
