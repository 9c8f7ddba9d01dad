#pragma once

#include "Engine/Mesh.h"

// Loads a Wavefront OBJ file into a new Mesh: its "v", "vt" and "vn"
// statements and its faces ("f") of any number of corners, each corner "v",
// "v/t", "v//n" or "v/t/n" with one-based or negative (counted back from the
// entries so far) indices. A face of n corners becomes a fan of n - 2
// triangles around its first corner. Tokens are separated by blanks (spaces,
// tabs, the CR of CRLF) anywhere on a line, and the last line needs no
// newline; other statements (comments, objects, groups, materials, lines)
// are passed over. Vertices are not split: a position's index is its vertex
// index, and the texture coordinate and normal that the faces name for it
// are copied onto it, the last face winning. A missing file ends the program
// with "Could not open file %s."; a number that is not finite as a float, a
// face with fewer than three corners, a corner of another form or one that
// names an entry the file does not have ends it with a message naming the
// file, the line and what is wrong there. A file without a single face gives
// an empty mesh and the warning "<file>: no faces found, so this mesh draws
// nothing.".
Mesh* loadObj(const char* filename);

// The parser behind loadObj, for text already in memory (`size` bytes, not
// necessarily terminated). Fills `mesh` and returns true, or returns false
// with a message "<name>:<line>: <problem>" in `problem` (of `problemSize`
// bytes) when a line cannot be read; the mesh then holds whatever was parsed
// before that line. Never reads or writes outside the text or the arrays.
bool parseObj(const char* name, const char* text, int size, Mesh* mesh, char* problem, int problemSize);
