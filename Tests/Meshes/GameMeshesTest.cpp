#include <Tesk/IO/FileReader.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Draw/ObjLoader.h"
#include "Support/Processes.h"

namespace {

// A frozen reference: the OBJ loader as the game had it before it read what
// other exporters write (spaces the only separator, lines up to their
// newline, triangles copying their corners' texture coordinates and normals,
// quads as a, b, c, c, d, a copying nothing, indices read with strtol in
// base 0). It is kept here, unchanged, only to show that the game's own
// meshes load to the same vertices and triangles with the loader of today.
// It checks no more than it needs to stay inside its arrays.
struct FrozenMesh {
  int faces = 0, vertices = 0;
  std::vector<float> vertexData;
  std::vector<int> indices;
};

namespace frozen {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> tokens;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    if (p >= line.size()) break;
    size_t s = p;
    while (p < line.size() && line[p] != ' ') ++p;
    tokens.push_back(line.substr(s, p - s));
  }
  return tokens;
}

struct Corner {
  long vertex = 0, uv = 0, normal = 0;
  bool hasUV = false, hasNormal = false;
};

Corner corner(const std::string& token) {
  Corner c;
  char* end = nullptr;
  c.vertex = std::strtol(token.c_str(), &end, 0) - 1;
  if (*end == '/') {
    c.hasUV = true;
    c.uv = std::strtol(end + 1, &end, 0) - 1;
    if (*end == '/') {
      c.hasNormal = true;
      c.normal = std::strtol(end + 1, &end, 0) - 1;
    }
  }
  return c;
}

bool load(const std::string& text, FrozenMesh& mesh) {
  // Lines keep their newline; text after the last newline is no line.
  std::vector<std::string> lines;
  for (size_t p = 0, n; (n = text.find('\n', p)) != std::string::npos; p = n + 1)
    lines.push_back(text.substr(p, n - p + 1));
  auto startsWith = [](const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
  };
  int vertexLines = 0;
  std::vector<float> uvs, normals;
  for (const std::string& line : lines) {
    std::vector<std::string> t = split(line);
    if (startsWith(line, "v ")) ++vertexLines;
    if (startsWith(line, "vt ")) {
      uvs.push_back(float(std::strtod(t.size() > 1 ? t[1].c_str() : "", nullptr)));
      uvs.push_back(float(std::strtod(t.size() > 2 ? t[2].c_str() : "", nullptr)));
    }
    if (startsWith(line, "vn "))
      for (int i = 1; i <= 3; ++i)
        normals.push_back(float(std::strtod(t.size() > size_t(i) ? t[i].c_str() : "", nullptr)));
  }
  mesh.vertexData.assign(size_t(vertexLines) * 8, 0.0f);
  for (const std::string& line : lines) {
    std::vector<std::string> t = split(line);
    if (startsWith(line, "v ")) {
      float* v = &mesh.vertexData[size_t(mesh.vertices) * 8];
      for (int i = 0; i < 3; ++i) v[i] = float(std::strtod(t.size() > size_t(i + 1) ? t[i + 1].c_str() : "", nullptr));
      v[3] = v[4] = 0;
      ++mesh.vertices;
    } else if (startsWith(line, "f ")) {
      if (t.size() < 4) return false;
      Corner c[3] = {corner(t[1]), corner(t[2]), corner(t[3])};
      for (const Corner& k : c) {
        if (k.vertex < 0 || k.vertex >= vertexLines) return false;
        if (k.hasUV && (k.uv < 0 || size_t(k.uv) * 2 >= uvs.size())) return false;
        if (k.hasUV && k.hasNormal && (k.normal < 0 || size_t(k.normal) * 3 >= normals.size())) return false;
      }
      if (t.size() > 4) {
        long d = std::strtol(t[4].c_str(), nullptr, 0) - 1;
        if (d < 0 || d >= vertexLines) return false;
        int quad[6] = {int(c[0].vertex), int(c[1].vertex), int(c[2].vertex),
                       int(c[2].vertex), int(d),           int(c[0].vertex)};
        mesh.indices.insert(mesh.indices.end(), quad, quad + 6);
        mesh.faces += 2;
        continue;
      }
      for (const Corner& k : c) {
        mesh.indices.push_back(int(k.vertex));
        if (!k.hasUV) continue;
        float* v = &mesh.vertexData[size_t(k.vertex) * 8];
        v[3] = uvs[size_t(k.uv) * 2];
        v[4] = uvs[size_t(k.uv) * 2 + 1];
        if (!k.hasNormal) continue;
        for (int i = 0; i < 3; ++i) v[5 + i] = normals[size_t(k.normal) * 3 + i];
      }
      ++mesh.faces;
    }
  }
  return true;
}

}  // namespace frozen

std::vector<std::string> gameMeshes() {
  std::vector<std::string> names;
  const std::string folder = TestSupport::runDir() + "/Data/Meshes";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".obj") == 0) names.push_back(folder + "/" + name);
    }
    closedir(d);
  }
  return names;
}

}  // namespace

// Every mesh the game ships (the generator's Data/Meshes/) loads to the same
// vertices, bit for bit, and the same triangles in the same order as the
// frozen loader gives them.
TEST(GameMeshes, LoadAsTheyDidBeforeTheLoaderReadOtherExporters) {
  const std::vector<std::string> names = gameMeshes();
  ASSERT_GE(names.size(), 9u) << "the generator's meshes in " << TestSupport::runDir();
  for (const std::string& name : names) {
    Tesk::FileReader reader(name.c_str());
    const int size = reader.size();
    const std::string text(reinterpret_cast<const char*>(reader.readAll()), size_t(size));
    FrozenMesh before;
    ASSERT_TRUE(frozen::load(text, before)) << name;
    std::unique_ptr<Mesh> now(loadObj(name.c_str()));
    ASSERT_EQ(now->numVertices, before.vertices) << name;
    ASSERT_EQ(now->numFaces, before.faces) << name;
    EXPECT_EQ(std::memcmp(now->vertices, before.vertexData.data(), before.vertexData.size() * sizeof(float)), 0)
        << name << ": the vertices differ";
    EXPECT_EQ(std::vector<int>(now->indices, now->indices + now->numFaces * 3), before.indices) << name;
  }
}
