/*
 * Writes matrices, vectors and vertices into flat float arrays, where a record starts at its index
 * times the stride. No bounds are checked, so the caller's array must already hold the record.
 */
#include "World/InstanceData.h"

void setMat4(float* array, int instance, int offset, int stride, const Tesk::mat4& m) {
  float* out = array + offset + instance * stride;
  for (int i = 0; i < 16; ++i) out[i] = m.data[i];
}

void setVec4(float* array, int instance, int offset, int stride, float x, float y, float z, float w) {
  float* out = array + offset + instance * stride;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

// The inverse transpose keeps normals perpendicular to their surface under uneven scaling; m must
// be invertible.
Tesk::mat4 normalMatrix(const Tesk::mat4& m) { return Tesk::transpose(Tesk::inverse(m)); }

void setVertex(float* array, int vertex, float x, float y, float z, float u, float v) {
  float* out = array + vertex * 8;
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = u;
  out[4] = v;
  out[5] = 0;
  out[6] = 0;
  out[7] = -1;
}

void writeInstance(float* records, int instance, const Tesk::mat4& M, const Tesk::mat4& N, Tesk::vec4 tint) {
  setMat4(records, instance, 0, INSTANCE_FLOATS, M);
  setMat4(records, instance, INSTANCE_N_OFFSET, INSTANCE_FLOATS, N);
  // For instance 2 the tint starts at 32 + 2 * 36 = 104.
  setVec4(records, instance, INSTANCE_TINT_OFFSET, INSTANCE_FLOATS, tint.x, tint.y, tint.z, tint.w);
}

// Fills 32 floats; the corners run round the edge, so both triangles share the diagonal from 0 to
// 2.
void setQuad(float* array, float halfWidth, float halfHeight) {
  setVertex(array, 0, -halfWidth, -halfHeight, 0, 0, 0);
  setVertex(array, 1, -halfWidth, halfHeight, 0, 0, 1);
  setVertex(array, 2, halfWidth, halfHeight, 0, 1, 1);
  setVertex(array, 3, halfWidth, -halfHeight, 0, 1, 0);
}
