#pragma once

#include "Engine/Mesh.h"

// Loads a Wavefront OBJ file (the subset the game's meshes use: "v", "vt",
// "vn" and triangle or quad "f" statements) into a new Mesh. Vertices are not
// split: a position's index is its vertex index, and the texture coordinate
// and normal that the faces name for it are copied onto it, the last face
// winning. A missing file ends the program with "Could not open file %s.";
// a face that names an entry the file does not have, or that has fewer than
// three corners, ends it with a message naming the file and the line. A file
// without a single face gives an empty mesh and the warning
// "<file>: no faces found, so this mesh draws nothing.".
Mesh* loadObj(const char* filename);

// The parser behind loadObj, for text already in memory (`size` bytes, not
// necessarily terminated). Fills `mesh` and returns true, or returns false
// with a message "<name>:<line>: <problem>" in `problem` (of `problemSize`
// bytes) when a face is malformed; the mesh then holds whatever was parsed
// before that line. Never reads or writes outside the text or the arrays.
bool parseObj(const char* name, const char* text, int size, Mesh* mesh, char* problem, int problemSize);
