// The OBJ files of Tests/Corpus/Obj loaded by the engine's loader and by
// tinyobjloader (Debian's libtinyobjloader-dev), the reference: each file is
// equal to it, refused by the engine with a message that names the line and
// what is wrong, or different for a reason the table gives and the test
// checks. Tests/Corpus/README.md says what each file holds.
#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Draw/ObjLoader.h"
#include "Support/Corpus.h"
#include "Support/Processes.h"

namespace {

enum class Outcome {
  Equal,    // the same positions, faces (as the engine's fan of triangles) and corner data
  Refused,  // the engine refuses the file with the message
  Differs,  // loaded by both, different as `why` says
};

// What tinyobjloader does with the file.
enum class Reference { Loads, Warns, Refuses };

struct Case {
  const char* file;
  Outcome outcome;
  Reference reference;
  const char* detail;  // the engine's message after "<file>:" (Refused), or why it differs (Differs)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

std::string corpusPath(const std::string& file) { return TestSupport::corpusFolder("Obj") + "/" + file; }

struct ReferenceMesh {
  bool loaded = false;
  std::string warning, error;
  tinyobj::attrib_t attrib;
  // Every face's corners in file order, over all shapes.
  std::vector<std::vector<tinyobj::index_t>> faces;
};

ReferenceMesh loadReference(const std::string& path) {
  ReferenceMesh r;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  // Not triangulated: the engine's fan is made below from the reference's
  // polygons (tinyobjloader cuts a quad along its shorter diagonal).
  r.loaded = tinyobj::LoadObj(&r.attrib, &shapes, &materials, &r.warning, &r.error, path.c_str(), nullptr, false);
  // Shapes come in file order, each with its faces in order.
  for (const tinyobj::shape_t& shape : shapes) {
    size_t next = 0;
    for (unsigned char corners : shape.mesh.num_face_vertices) {
      r.faces.emplace_back(shape.mesh.indices.begin() + long(next), shape.mesh.indices.begin() + long(next + corners));
      next += corners;
    }
  }
  return r;
}

// A reference warning that is about the file's faces, not its material
// library (which the corpus does not ship).
bool warnsAboutFaces(const ReferenceMesh& r) {
  return r.warning.find("face") != std::string::npos || r.warning.find("indices") != std::string::npos;
}

// The engine's mesh against the reference's. Returns the differences found
// ("" for none) and counts the positions that the faces give more than one
// texture coordinate or normal.
std::string compare(const Mesh& mesh, const ReferenceMesh& r, int& conflictingPositions) {
  std::ostringstream out;
  const std::vector<float>& v = r.attrib.vertices;
  if (size_t(mesh.numVertices) * 3 != v.size()) out << mesh.numVertices << " positions, reference " << v.size() / 3;
  for (size_t i = 0; i < v.size() && i / 3 < size_t(mesh.numVertices); ++i)
    if (mesh.vertices[i / 3 * 8 + i % 3] != v[i])
      out << "position " << i / 3 << "[" << i % 3 << "] " << mesh.vertices[i / 3 * 8 + i % 3] << ", reference " << v[i]
          << "; ";
  // The reference's polygons as the engine's fan: (c0, c1, c2), then
  // (c[k-1], c[k], c0). The corners' data, the last one written winning, in
  // that order.
  std::vector<int> indices;
  std::map<int, std::pair<int, int>> last;  // position: its last texture coordinate and normal
  std::map<int, std::vector<std::pair<int, int>>> named;
  auto write = [&](const tinyobj::index_t& c) {
    indices.push_back(c.vertex_index);
    std::pair<int, int>& l = last[c.vertex_index];
    if (c.texcoord_index >= 0) l.first = c.texcoord_index + 1;
    if (c.normal_index >= 0) l.second = c.normal_index + 1;
    named[c.vertex_index].push_back({c.texcoord_index, c.normal_index});
  };
  for (const std::vector<tinyobj::index_t>& face : r.faces)
    for (size_t k = 2; k < face.size(); ++k) {
      const tinyobj::index_t triangle[3] = {k == 2 ? face[0] : face[k - 1], k == 2 ? face[1] : face[k],
                                            k == 2 ? face[2] : face[0]};
      for (const tinyobj::index_t& c : triangle) write(c);
    }
  if (std::vector<int>(mesh.indices, mesh.indices + mesh.numFaces * 3) != indices) out << "the triangles differ; ";
  for (const auto& p : last) {
    const float* vertex = &mesh.vertices[p.first * 8];
    if (p.second.first > 0) {
      const float* t = &r.attrib.texcoords[size_t(p.second.first - 1) * 2];
      if (vertex[3] != t[0] || vertex[4] != t[1]) out << "texture coordinate of " << p.first << "; ";
    }
    if (p.second.second > 0) {
      const float* n = &r.attrib.normals[size_t(p.second.second - 1) * 3];
      if (vertex[5] != n[0] || vertex[6] != n[1] || vertex[7] != n[2]) out << "normal of " << p.first << "; ";
    }
  }
  // The corner data by value: two corners may name equal entries.
  auto uv = [&](int t) {
    return std::vector<float>{r.attrib.texcoords[size_t(t) * 2], r.attrib.texcoords[size_t(t) * 2 + 1]};
  };
  auto normal = [&](int n) {
    return std::vector<float>(&r.attrib.normals[size_t(n) * 3], &r.attrib.normals[size_t(n) * 3 + 3]);
  };
  conflictingPositions = 0;
  for (const auto& p : named) {
    bool conflict = false;
    for (const auto& a : p.second)
      for (const auto& b : p.second) {
        conflict = conflict || (a.first >= 0 && b.first >= 0 && uv(a.first) != uv(b.first));
        conflict = conflict || (a.second >= 0 && b.second >= 0 && normal(a.second) != normal(b.second));
      }
    conflictingPositions += conflict;
  }
  return out.str();
}

// The corpus, file by file.
const Case CASES[] = {
    Case{"triangles.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"trailing-blank.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"tabs-crlf.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"normals-without-uvs.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"quads.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"polygons.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"relative.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"no-final-newline.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"corner-forms.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"statements.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"no-faces.obj", Outcome::Equal, Reference::Loads, ""},
    Case{"shared-positions.obj", Outcome::Differs, Reference::Loads,
         "vertices are not split: each position keeps the texture coordinate and normal of the last face that "
         "names it, where the reference keeps one for each corner"},
    Case{"zero-index.obj", Outcome::Refused, Reference::Refuses,
         "5: a face names vertex 0, but the file's indices count from 1."},
    Case{"index-out-of-range.obj", Outcome::Refused, Reference::Warns,
         "5: a face names vertex 4, but the file has 3 vertices."},
    Case{"relative-out-of-range.obj", Outcome::Refused, Reference::Loads,
         "4: a face names vertex -3, counting back, but only 2 vertices come before it."},
    Case{"not-a-number.obj", Outcome::Refused, Reference::Loads,
         "3: the vertex coordinate \"nan\" is not a finite number."},
    Case{"beyond-float.obj", Outcome::Refused, Reference::Loads,
         "3: the vertex coordinate \"1e39\" is not a finite number."},
    Case{"continued-line.obj", Outcome::Refused, Reference::Refuses,
         "6: a line continued with a backslash is not supported; join it with the next."},
    Case{"two-corners.obj", Outcome::Refused, Reference::Warns, "4: a face has 2 corners, but it needs at least 3."},
    Case{"bad-corner.obj", Outcome::Refused, Reference::Refuses,
         "6: the face corner \"2/a\" is not one of the forms v, v/t, v//n and v/t/n (whole numbers)."}};

class ObjCorpus : public ::testing::TestWithParam<Case> {};

TEST_P(ObjCorpus, AgainstTinyObjLoader) {
  const Case& c = GetParam();
  const std::string path = corpusPath(c.file);
  const std::string text = TestSupport::corpusBytes(path);
  ASSERT_FALSE(text.empty()) << path;
  ReferenceMesh reference = loadReference(path);
  switch (c.reference) {
    case Reference::Loads:
      EXPECT_TRUE(reference.loaded && !warnsAboutFaces(reference)) << reference.error << reference.warning;
      break;
    case Reference::Warns:
      EXPECT_TRUE(reference.loaded && warnsAboutFaces(reference)) << reference.error << reference.warning;
      break;
    case Reference::Refuses:
      EXPECT_FALSE(reference.loaded) << "tinyobjloader took it";
      break;
  }

  Mesh mesh;
  char problem[512];
  const bool parsed = parseObj(c.file, text.data(), int(text.size()), &mesh, problem, sizeof problem);
  if (c.outcome == Outcome::Refused) {
    ASSERT_FALSE(parsed);
    EXPECT_EQ(std::string(problem), std::string(c.file) + ":" + c.detail);
    return;
  }
  ASSERT_TRUE(parsed) << problem;
  int conflicts = 0;
  const std::string differences = compare(mesh, reference, conflicts);
  // Both outcomes follow the engine's rule, a vertex a position, its data
  // the last corner's that names it; they differ from the reference only
  // where the faces give one position more than one set of corner data.
  EXPECT_EQ(differences, "");
  if (c.outcome == Outcome::Equal)
    EXPECT_EQ(conflicts, 0) << "positions with more than one texture coordinate or normal";
  else
    EXPECT_GT(conflicts, 0) << c.detail;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ObjCorpus, ::testing::ValuesIn(CASES), TestSupport::CorpusCaseName());

// Every file of the corpus is in the table above.
TEST(ObjCorpus, EveryFileIsCompared) { TestSupport::expectEveryFileListed("Obj", CASES); }

}  // namespace
