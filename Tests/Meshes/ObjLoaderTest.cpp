/*
 * Checks the OBJ loader with short texts written in the tests themselves. Most of them go through
 * a temporary file to loadObj, which hands back a Mesh for the caller to delete, or ends the
 * program at a line it cannot read. The last two tests pass bytes in memory to parseObj, which
 * answers with its return value and a message buffer instead. Results are read from the mesh's
 * interleaved vertex array and its index array. Many cases append lines to one shared square, so
 * their indices and the line numbers in their messages depend on it.
 */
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
  // mkstemp overwrites the six X's in place, so the template has to be a writable array and not a
  // pointer to a literal.
  char name[] = "/tmp/brastel-obj-XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  // The length comes from the string's size, so zero bytes inside the text reach the file too; the
  // PNG-like case below relies on that.
  EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  return name;
}

// Only for texts the loader accepts: on a line it cannot read loadObj exits, and neither the
// unlink nor the rest of the test would run.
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
    // EXPECT_EXIT takes its expected message as a regular expression, where an unescaped "." would
    // match any character and "[" would open a set. "5." becomes "5\.", for example.
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// numFaces counts triangles, not "f" lines, so a quad yields 2 * 3 = 6 indices.
std::vector<int> indices(const Mesh& m) { return std::vector<int>(m.indices, m.indices + m.numFaces * 3); }
// A vertex takes eight floats: position at 0 to 2, texture coordinate at 3 and 4, normal at 5 to
// 7. Vertex 3 thus starts at float 24.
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

TEST(ObjLoader, TheLastLineNeedsNoNewline) {
  auto m = load("v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3");
  EXPECT_EQ(m->numVertices, 3);
  EXPECT_EQ(indices(*m), (std::vector<int>{0, 1, 2}));
}

TEST(ObjLoader, FaceCornerForms) {
  // Vertex 3 is checked beside vertex 0 because the single triangles do not use it: its last five
  // floats must then stay zero, while the larger faces must fill them.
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
      // Vertex and normal: the texture coordinates are left alone.
      {"f 1//3 2//3 3//3\n", {0, 1, 2}, 1, {0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // A quad gives a, b, c, c, d, a and copies onto all four corners.
      {"f 1/1/1 2/2/2 3/3/3 4/4/4\n", {0, 1, 2, 2, 3, 0}, 2, {0, 0, 0, 0.1f, 0.2f, 1, 0, 0},
       {0, 1, 0, 0.7f, 0.8f, 0, 0, -1}},
      // A pentagon is a fan of three triangles around its first corner.
      {"f 4/1 1/2 2/3 3/4 1/1\n", {3, 0, 1, 1, 2, 3, 2, 0, 3}, 3, {0, 0, 0, 0.1f, 0.2f, 0, 0, 0},
       {0, 1, 0, 0.1f, 0.2f, 0, 0, 0}},
      // Negative indices count back from the entries read so far.
      {"f -4/-4/-4 -3/-3/-3 -2/-2/-2 -1/-1/-1\n", {0, 1, 2, 2, 3, 0}, 2, {0, 0, 0, 0.1f, 0.2f, 1, 0, 0},
       {0, 1, 0, 0.7f, 0.8f, 0, 0, -1}},
      // Blanks of any kind and number separate, also before the line's end and CRLF.
      {"f\t 1/3/2\t2/2/2  3/3/3 \t\r\n", {0, 1, 2}, 1, {0, 0, 0, 0.5f, 0.6f, 0, 1, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      {"  f 1/1/1 2/1/1 3/1/1 \n", {0, 1, 2}, 1, {0, 0, 0, 0.1f, 0.2f, 1, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}},
      // Indices are decimal: a leading zero is no octal prefix.
      {"f 01/04/04 02/1/1 3/1/1\r\n", {0, 1, 2}, 1, {0, 0, 0, 0.7f, 0.8f, 0, 0, -1}, {0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto m = load(std::string(SQUARE) + c.face);
    EXPECT_EQ(indices(*m), c.indices) << c.face;
    EXPECT_EQ(m->numFaces, c.faces) << c.face;
    // The floats are compared without a tolerance, so the loader must parse "0.1" to exactly 0.1f.
    // In the pentagon, vertex 0 is named first with texture coordinate 2 and then with 1; the
    // later corner's 0.1 0.2 is expected.
    EXPECT_EQ(vertex(*m, 0), c.vertex0) << c.face;
    EXPECT_EQ(vertex(*m, 3), c.vertex3) << c.face;
  }
}

// A position has one slot for its texture coordinate and normal, and sharing it between faces adds
// no vertex. Vertex 5 first gets entries 1/1, then the second face overwrites them with 3/3.
TEST(ObjLoader, TheLastFaceWins) {
  auto m = load(std::string(SQUARE) + "v 2 2 2\nf 1/1/1 2/1/1 5/1/1\nf 3/2/2 4/2/2 5/3/3\n");
  EXPECT_EQ(m->numVertices, 5);
  EXPECT_EQ(vertex(*m, 4), (std::vector<float>{2, 2, 2, 0.5f, 0.6f, 0, 0, 1}));
}

// Relative indices count from the line they stand on, not from the end of
// the file.
TEST(ObjLoader, RelativeIndicesCountFromTheirLine) {
  // The first face sees three vertices, so -3 is index 0. The second sees four: -4, -1 and -3
  // become 0, 3 and 1.
  auto m = load("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\nv 5 5 5\nf -4 -1 -3\n");
  EXPECT_EQ(indices(*m), (std::vector<int>{0, 1, 2, 0, 3, 1}));
}

TEST(ObjLoader, StatementsAndBlanksAnywhereOnTheLine) {
  auto m = load(
      "# comment\n o name\n\n v 9 9 9\nv\t8 8 8\r\ng group\ns 1\nusemtl x\nmtllib x.mtl\nl 1 2\n"
      "v 1 2 3 0.5 0.5 0.5\nvt 0.25\n f 1 2 3\nfoo\nf 3 2 1\nvp 0.5\n");
  EXPECT_EQ(m->numVertices, 3);
  EXPECT_EQ(vertex(*m, 0), (std::vector<float>{9, 9, 9, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vertex(*m, 1), (std::vector<float>{8, 8, 8, 0, 0, 0, 0, 0}));
  EXPECT_EQ(vertex(*m, 2), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0})) << "vertex colours are passed over";
  EXPECT_EQ(m->uvs[0], 0.25f);
  EXPECT_EQ(m->uvs[1], 0.0f);
  EXPECT_EQ(indices(*m), (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

TEST(ObjLoader, MissingNumbersReadAsZero) {
  auto m = load("v 1 2\nvt 0.5\nvn\n");
  EXPECT_EQ(m->numVertices, 1);
  EXPECT_EQ(vertex(*m, 0), (std::vector<float>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m->uvs[0], 0.5f);
  EXPECT_EQ(m->uvs[1], 0.0f);
}

// Lines the loader cannot read end the program with the file, the line and
// what is not supported there, before anything is read or written out of
// bounds.
TEST(ObjLoaderDeathTest, UnreadableLinesEndTheProgramNamingFileAndLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Numbers too large fail in different ways. 99999999999 does not fit 32 bits but is still
  // reported as an index out of range, while the twenty-digit one is refused as a corner. 1e39
  // would fit a double but not a float.
  const Case cases[] = {
      {"f 1 2 5\n", "a face names vertex 5, but the file has 4 vertices."},
      {"f 0 1 2\n", "a face names vertex 0, but the file's indices count from 1."},
      {"f -5 1 2\n", "a face names vertex -5, counting back, but only 4 vertices come before it."},
      {"f 1/5 2/1 3/1\n", "a face names texture coordinate 5, but the file has 4 texture coordinates."},
      {"f 1/1/1 2/1/9 3/1/1\n", "a face names normal 9, but the file has 4 normals."},
      {"f 1//-7 2//1 3//1\n", "a face names normal -7, counting back, but only 4 normals come before it."},
      {"f 1 2 3 9\n", "a face names vertex 9"},
      {"f 1 2\n", "a face has 2 corners, but it needs at least 3."},
      {"f 1\n", "a face has 1 corners"},
      {"f\n", "a face has 0 corners"},
      {"f a b c\n", "the face corner \"a\" is not one of the forms v, v/t, v//n and v/t/n (whole numbers)."},
      {"f 1 2 0x3\n", "the face corner \"0x3\" is not one of the forms"},
      {"f 1/1/1/1 2 3\n", "the face corner \"1/1/1/1\" is not one of the forms"},
      {"f /1 2 3\n", "the face corner \"/1\" is not one of the forms"},
      {"f 1 2 \\\n", "a line continued with a backslash is not supported; join it with the next."},
      // Bytes that cannot be printed are shown escaped.
      {"f 1 2 \x1b[2J\n", "the face corner \"\\x1B[2J\" is not one of the forms"},
      {"v 1 nan\x01 0\n", "the vertex coordinate \"nan\\x01\" is not a finite number."},
      {"f -99999999999999999999 1 2\n", "the face corner \"-99999999999999999999\" is not one of the forms"},
      {"f 1 2 3 99999999999\n", "a face names vertex 99999999999, but the file has 4 vertices."},
      {"v nan 0 0\n", "the vertex coordinate \"nan\" is not a finite number."},
      {"v 0 1e39 0\n", "the vertex coordinate \"1e39\" is not a finite number."},
      {"v 0 0 -inf\n", "the vertex coordinate \"-inf\" is not a finite number."},
      {"vt 0.5 NaN\n", "the texture coordinate \"NaN\" is not a finite number."},
      {"vn 1e400 0 0\n", "the normal's coordinate \"1e400\" is not a finite number."},
  };
  for (const Case& c : cases) {
    // The square's twelve lines and the comment put the bad line at 14, which also shows that
    // comment lines are counted.
    std::string name = writeObj(std::string(SQUARE) + "# before\n" + c.line);
    std::string expected = name + ":14: " + c.message;
    // The statement runs in a child process, so the exit leaves this loop running and the parent
    // can still remove the file. The pattern need only match part of the output, which is why some
    // messages in the table are cut short.
    EXPECT_EXIT(delete loadObj(name.c_str()), testing::ExitedWithCode(1), literally(expected)) << c.line;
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
      {"the only face on a last line without a newline", std::string(SQUARE) + "f 1 2 3", false},
      {"binary bytes", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {"faces only in comments", std::string(SQUARE) + "# f 1 2 3\n", true},
      {"one triangle", std::string(SQUARE) + "f 1 2 3\n", false},
      {"one quad", std::string(SQUARE) + "f 1 2 3 4\n", false},
  };
  for (const Case& c : cases) {
    std::string name = writeObj(c.text);
    testing::internal::CaptureStderr();
    std::unique_ptr<Mesh> mesh(loadObj(name.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    unlink(name.c_str());
    // The whole of standard error is compared, so a mesh with faces must load without a word.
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
  // Eight bytes end just after the first newline. Reading on would find "v 7" and count a second
  // vertex.
  EXPECT_TRUE(parseObj("memory.obj", text.data(), 8, &mesh, problem, sizeof problem));
  EXPECT_EQ(mesh.numVertices, 1);
  EXPECT_EQ(mesh.vertices[2], 3.0f);
}
