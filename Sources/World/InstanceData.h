#pragma once

#include <Tesk/Math.h>

// Helpers for per-instance records and flat quads in float arrays.

// An instance record: the model matrix M (16 floats), the normal matrix N
// (16 floats) and the tint (4 floats), as the instance layout "M", "N",
// "tint" declares them.
const int INSTANCE_FLOATS = 36;
const int INSTANCE_N_OFFSET = 16;
const int INSTANCE_TINT_OFFSET = 32;

// Writes record `instance` of an array of instance records.
void writeInstance(float* records, int instance, const Tesk::mat4& M, const Tesk::mat4& N, Tesk::vec4 tint);

// Copies the 16 floats of m in storage order to array[offset + instance * stride].
void setMat4(float* array, int instance, int offset, int stride, const Tesk::mat4& m);
// Copies four floats to array[offset + instance * stride].
void setVec4(float* array, int instance, int offset, int stride, float x, float y, float z, float w);
// The matrix that carries normals: transpose(inverse(m)).
Tesk::mat4 normalMatrix(const Tesk::mat4& m);
// Writes the vertex x, y, z, u, v with the normal (0, 0, -1) at array[vertex * 8].
void setVertex(float* array, int vertex, float x, float y, float z, float u, float v);
// Writes the four vertices of a flat quad facing -z, centred on the origin,
// halfWidth to each side and halfHeight up and down, with texture
// coordinates from (0, 0) at its bottom left to (1, 1) at its top right;
// drawn with the indices 0, 1, 2, 0, 2, 3.
void setQuad(float* array, float halfWidth, float halfHeight);
