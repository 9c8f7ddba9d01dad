/*
 * Builds transform matrices, does the quaternion arithmetic and raises integers to powers. Each
 * matrix starts as identity or zero and gets single elements set by row and column, laid out for
 * column vectors on the right: in A * B, B acts first. Angles are in radians. Quaternions are
 * combined by product or slerp and become a matrix through matrix(). Nothing here keeps state
 * between calls.
 */
#include "Math.h"

namespace Tesk {

// Square-and-multiply: a runs through its powers 1, 2, 4, 8 and so on, and the set bits of b pick
// the factors. For pow(3, 5), binary 101 picks 3 and 81, giving 243; b = 0 gives 1.
int pow(int a, int b) {
  unsigned e = (unsigned)b;
  int result = 1;
  while (e) {
    if (e & 1) result *= a;
    a *= a;
    e >>= 1;
  }
  return result;
}

mat4 mat4::translation(float x, float y, float z) {
  mat4 m = identity();
  m.set(0, 3, x);
  m.set(1, 3, y);
  m.set(2, 3, z);
  return m;
}

mat4 mat4::scale(float x, float y, float z) {
  mat4 m = identity();
  m.set(0, 0, x);
  m.set(1, 1, y);
  m.set(2, 2, z);
  return m;
}

mat4 mat4::rotationX(float a) {
  float c = cosf(a), s = sinf(a);
  mat4 m = identity();
  m.set(1, 1, c); m.set(1, 2, -s);
  m.set(2, 1, s); m.set(2, 2, c);
  return m;
}

mat4 mat4::rotationY(float a) {
  float c = cosf(a), s = sinf(a);
  mat4 m = identity();
  m.set(0, 0, c); m.set(0, 2, s);
  m.set(2, 0, -s); m.set(2, 2, c);
  return m;
}

mat4 mat4::rotationZ(float a) {
  float c = cosf(a), s = sinf(a);
  mat4 m = identity();
  m.set(0, 0, c); m.set(0, 1, -s);
  m.set(1, 0, s); m.set(1, 1, c);
  return m;
}

mat4 mat4::rotation(float a, float b, float d) {
  float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b), cd = cosf(d), sd = sinf(d);
  mat4 m = identity();
  m.set(0, 0, ca * cb); m.set(0, 1, sd * sa * cb - cd * sb); m.set(0, 2, cd * sa * cb + sd * sb);
  m.set(1, 0, ca * sb); m.set(1, 1, sd * sa * sb + cd * cb); m.set(1, 2, cd * sa * sb - sd * cb);
  m.set(2, 0, -sa);     m.set(2, 1, sd * ca);                m.set(2, 2, cd * ca);
  return m;
}

// The axis must have unit length, since its components go in unscaled. With (0, 0, 1) the result
// equals rotationZ(a).
mat4 mat4::rotationAxis(vec3 axis, float a) {
  float c = cosf(a), s = sinf(a), t = 1 - c;
  float x = axis.x, y = axis.y, z = axis.z;
  mat4 m = identity();
  m.set(0, 0, x * x * t + c);     m.set(0, 1, x * y * t - z * s); m.set(0, 2, x * z * t + y * s);
  m.set(1, 0, x * y * t + z * s); m.set(1, 1, y * y * t + c);     m.set(1, 2, y * z * t - x * s);
  m.set(2, 0, x * z * t - y * s); m.set(2, 1, y * z * t + x * s); m.set(2, 2, z * z * t + c);
  return m;
}

// The rows are the camera's side, up and forward axes, so the point looked at lands on positive z.
// eye and at must differ and up must not be parallel to the view direction, or a zero vector is
// normalised.
mat4 mat4::lookAt(vec3 eye, vec3 at, vec3 up) {
  vec3 f = normalize(at - eye);
  vec3 s = normalize(cross(up, f));
  vec3 u = cross(f, s);
  mat4 m = identity();
  m.set(0, 0, s.x); m.set(0, 1, s.y); m.set(0, 2, s.z); m.set(0, 3, -dot(s, eye));
  m.set(1, 0, u.x); m.set(1, 1, u.y); m.set(1, 2, u.z); m.set(1, 3, -dot(u, eye));
  m.set(2, 0, f.x); m.set(2, 1, f.y); m.set(2, 2, f.z); m.set(2, 3, -dot(f, eye));
  return m;
}

mat4 mat4::perspectiveProjection(float fov, float aspect, float near, float far) {
  float q = cot(fov / 2.0f);
  mat4 m = zero();
  m.set(0, 0, q / aspect);
  m.set(1, 1, q);
  float range = far - near;
  m.set(2, 2, (far + near) / range);
  m.set(2, 3, -2.0f * far * near / range);
  // Copies z into w, so the later divide by w shrinks things with distance. With near 1 and far 3,
  // row 2 gives 2z - 3: z = 1 divides to -1 and z = 3 to 1.
  m.set(3, 2, 1);
  return m;
}

mat4 mat4::orthogonalProjection(float left, float right, float bottom, float top, float near, float far) {
  mat4 m = zero();
  m.set(0, 0, 2 / (right - left));
  m.set(1, 1, 2 / (top - bottom));
  // The minus sign makes this volume lie along negative z: z = -near maps to -1 and z = -far to 1.
  m.set(2, 2, -2 / (far - near));
  m.set(0, 3, -(right + left) / (right - left));
  m.set(1, 3, -(top + bottom) / (top - bottom));
  m.set(2, 3, -(far + near) / (far - near));
  m.set(3, 3, 1);
  return m;
}

Quaternion::Quaternion(vec3 axis, float angle) {
  float s = sinf(angle / 2);
  w = cosf(angle / 2);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
}

// Holds for unit quaternions only. A quarter turn about z has z = w = 0.707, so element (1, 0) is
// -1 and x turns to -y, where rotationZ turns it to +y.
mat4 Quaternion::matrix() const {
  mat4 m = mat4::identity();
  m.set(0, 0, 1 - 2 * (y * y + z * z)); m.set(0, 1, 2 * (x * y + z * w));     m.set(0, 2, 2 * (x * z - y * w));
  m.set(1, 0, 2 * (x * y - z * w));     m.set(1, 1, 1 - 2 * (x * x + z * z)); m.set(1, 2, 2 * (y * z + x * w));
  m.set(2, 0, 2 * (x * z + y * w));     m.set(2, 1, 2 * (y * z - x * w));     m.set(2, 2, 1 - 2 * (x * x + y * y));
  return m;
}

Quaternion Quaternion::operator*(const Quaternion& q) const {
  return {w * q.x + x * q.w + y * q.z - z * q.y,
          w * q.y - x * q.z + y * q.w + z * q.x,
          w * q.z + x * q.y - y * q.x + z * q.w,
          w * q.w - x * q.x - y * q.y - z * q.z};
}

Quaternion Quaternion::rotated(const Quaternion& q) const {
  Quaternion r = *this * q;
  r.normalize();
  return r;
}

void Quaternion::normalize() {
  float f = 1.0f / sqrtf(x * x + y * y + z * z + w * w);
  x *= f; y *= f; z *= f; w *= f;
}

Quaternion Quaternion::slerp(const Quaternion& q, float t) const {
  float d = dot(q);
  // Nearly equal inputs are blended linearly, because q - *this * d would be almost zero and
  // normalising it would magnify rounding errors.
  if (d > 0.9995f) {
    Quaternion r = *this + (q - *this) * t;
    r.normalize();
    return r;
  }
  if (d < 0) d = 0;
  if (d > 1) d = 1;
  float theta = acosf(d) * t;
  Quaternion v = q - *this * d;
  v.normalize();
  Quaternion r = *this * cosf(theta) + v * sinf(theta);
  r.normalize();
  return r;
}

}  // namespace Tesk
