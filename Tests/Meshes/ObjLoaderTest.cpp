#include <gtest/gtest.h>

#include "Draw/ObjLoader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes the text to a fresh temporary file and returns its name.
std::string writeObj(const std::string& text) {
  char name[] = "/tmp/brastel-obj-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  return name;
}

std::unique_ptr<Mesh> load(const std::string& text) {
  std::string name = writeObj(text);
  std::unique_ptr<Mesh> mesh(loadObj(name.c_str()));
  unlink(name.c_str());
  return mesh;
}

// The text as a regular expression that matches it literally.
std::string literally(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

std::vector<int> indices(const Mesh& m) { return std::vector<int>(m.indices, m.indices + m.numFaces * 3); }
std::vector<float> vertex(const Mesh& m, int i) { return std::vector<float>(m.vertices + i * 8, m.vertices + i * 8 + 8); }

const char* const SQUARE =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvt 0.7 0.8\n"
    "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvn 0 0 -1\n";

}  // namespace

TEST(ObjLoader, FirstLineVertexAndCounts) {
  auto m = load("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n");
  EXPECT_EQ(m->numVertices, 3);
  EXPECT_EQ(m->numFaces, 1);
  EXPECT_EQ(m->numUVs, 0);
  EXPECT_EQ(m->numNormals, 0);
  EXPECT_EQ(vertex(*m, 0), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(indices(*m), (std::vector<int>{0, 1, 2}));
}

TEST(ObjLoader, TextAfterTheLastNewlineIsIgnored) {
  auto m = load("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3");
  EXPECT_EQ(m->numVertices, 3);
  EXPECT_EQ(m->numFaces, 0);
}

TEST(ObjLoader, FaceCornerForms) {
  struct Case {
    const char* face;
    std::vector<int> indices;
    int faces;
    std::vector<float> vertex0, vertex3;
  };
  const Case cases[] = {
      // Full corners copy texture coordinates and normals.
      {"f 1/1/1 2/2/2 3/3/3\n", {0, 1, 2}, 1, {0, 0, 0, 0.1f, 0.2f, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // Vertex and texture coordinate: the normals are left alone.
      {"f 1/2 2/2 3/2\n", {0, 1, 2}, 1, {0, 0, 0, 0.3f, 0.4f, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // A quad gives a, b, c, c, d, a and copies nothing.
      {"f 1/1/1 2/2/2 3/3/3 4/4/4\n", {0, 1, 2, 2, 3, 0}, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // Tokens after the fourth are ignored; so is the rest of the fourth.
      {"f 1 2 3 4/9/9 7 8\n", {0, 1, 2, 2, 3, 0}, 2, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // Indices in hexadecimal and octal notation; a carriage return ends a number.
      {"f 0x1/0x4/0x4 02/1/1 3/1/1\r\n", {0, 1, 2}, 1, {0, 0, 0, 0.7f, 0.8f, 0, 0, -1}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // Runs of spaces are one separator.
      {"f   1/3/2   2/2/2  3/3/3\n", {0, 1, 2}, 1, {0, 0, 0, 0.5f, 0.6f, 0, 1, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto m = load(std::string(SQUARE) + c.face);
    EXPECT_EQ(indices(*m), c.indices) << c.face;
    EXPECT_EQ(m->numFaces, c.faces) << c.face;
    EXPECT_EQ(vertex(*m, 0), c.vertex0) << c.face;
    EXPECT_EQ(vertex(*m, 3), c.vertex3) << c.face << " (vertex 4 is named by no triangle)";
  }
}

TEST(ObjLoader, TheLastFaceWins) {
  auto m = load(std::string(SQUARE) + "v 2 2 2\nf 1/1/1 2/1/1 5/1/1\nf 3/2/2 4/2/2 5/3/3\n");
  EXPECT_EQ(m->numVertices, 5);
  EXPECT_EQ(vertex(*m, 4), (std::vector<float>{2, 2, 2, 0.5f, 0.6f, 0, 0, 1}));
}

TEST(ObjLoader, OnlyStatementsAtTheStartOfALineCount) {
  auto m = load(
      "# comment\n o name\n\n v 9 9 9\nv\t9 9 9\ng group\ns 1\nusemtl x\n"
      "v 1 2 3\nv 4 5 6\nv 7 8 9\n f 1 2 3\nfoo\nf 3 2 1\n");
  EXPECT_EQ(m->numVertices, 3);
  EXPECT_EQ(indices(*m), (std::vector<int>{2, 1, 0}));
}

TEST(ObjLoader, MissingNumbersReadAsZero) {
  auto m = load("v 1 2\nvt 0.5\nvn\n");
  EXPECT_EQ(m->numVertices, 1);
  EXPECT_EQ(vertex(*m, 0), (std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m->uvs[0], 0.5f);
  EXPECT_EQ(m->uvs[1], 0.0f);
}

// Faces that name entries the file does not have end the program with the
// file and the line, before anything is read or written out of bounds.
TEST(ObjLoaderDeathTest, MalformedFacesEndTheProgramNamingFileAndLine) {
  struct Case {
    const char* face;
    const char* message;
  };
  const Case cases[] = {
      {"f 1 2 5\n", "a face names vertex 5, but the file has 4 vertices"},
      {"f 0 1 2\n", "a face names vertex 0, but the file has 4 vertices"},
      {"f -1 1 2\n", "a face names vertex -1"},
      {"f 1/5 2/1 3/1\n", "a face names texture coordinate 5, but the file has 4 texture coordinates"},
      {"f 1/1/1 2/1/9 3/1/1\n", "a face names normal 9, but the file has 4 normals"},
      {"f 1//1 2//1 3//1\n", "a face names texture coordinate 0"},
      {"f 1 2 3 9\n", "a face names vertex 9"},
      {"f 1 2 3 \n", "a face names vertex 0"},
      {"f 1 2\n", "a face has 2 corners, but it needs at least 3"},
      {"f 1\n", "a face has 1 corners"},
      {"f a b c\n", "a face names vertex 0"},
      {"f -99999999999999999999 1 2\n", "a face names vertex -9223372036854775807"},
      {"f 1 2 3 -99999999999999999999\n", "a face names vertex -9223372036854775807"},
  };
  for (const Case& c : cases) {
    std::string name = writeObj(std::string(SQUARE) + "# before\n" + c.face);
    std::string expected = name + ":14: " + c.message;
    EXPECT_EXIT(delete loadObj(name.c_str()), testing::ExitedWithCode(1), literally(expected)) << c.face;
    unlink(name.c_str());
  }
}

TEST(ObjLoaderDeathTest, AMissingFileEndsTheProgram) {
  EXPECT_EXIT(loadObj("/nonexistent/mesh.obj"), testing::ExitedWithCode(1),
              literally("Could not open file /nonexistent/mesh.obj."));
}

TEST(ObjLoader, AFileWithoutFacesIsLoadedEmptyWithAWarningNamingIt) {
  struct Case {
    const char* damage;
    std::string text;
    bool warns;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"cut off before the faces", std::string(SQUARE), true},
      {"the only face on a last line without a newline", std::string(SQUARE) + "f 1 2 3", true},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"faces only indented, so not statements", std::string(SQUARE) + " f 1 2 3\n", true},
      {"one triangle", std::string(SQUARE) + "f 1 2 3\n", false},
      {"one quad", std::string(SQUARE) + "f 1 2 3 4\n", false},
  };
  for (const Case& c : cases) {
    std::string name = writeObj(c.text);
    testing::internal::CaptureStderr();
    std::unique_ptr<Mesh> mesh(loadObj(name.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    unlink(name.c_str());
    EXPECT_EQ(err, c.warns ? name + ": no faces found, so this mesh draws nothing.\n" : "") << c.damage;
    EXPECT_EQ(mesh->numFaces == 0, c.warns) << c.damage;
  }
}

TEST(ObjLoader, ParseReportsInsteadOfExiting) {
  std::string text = std::string(SQUARE) + "f 1 2 7\n";
  Mesh mesh;
  char problem[200];
  EXPECT_FALSE(parseObj("memory.obj", text.data(), int(text.size()), &mesh, problem, sizeof problem));
  EXPECT_STREQ(problem, "memory.obj:13: a face names vertex 7, but the file has 4 vertices.");
}

TEST(ObjLoader, ParseStopsAtTheEndOfTheGivenBytes) {
  // The text is not terminated: the parser must not look past `size`.
  std::vector<char> text = {'v', ' ', '1', ' ', '2', ' ', '3', '\n', 'v', ' ', '7'};
  Mesh mesh;
  char problem[200];
  EXPECT_TRUE(parseObj("memory.obj", text.data(), 8, &mesh, problem, sizeof problem));
  EXPECT_EQ(mesh.numVertices, 1);
  EXPECT_EQ(mesh.vertices[2], 3.0f);
}
