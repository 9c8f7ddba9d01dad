/*
 * Supplies the float maths of the engine: scalar helpers, vectors of two to four components,
 * square matrices and quaternions. Operators return new values, while compound assignments and the
 * normalize() members change their object; the free normalize functions return a changed copy
 * instead. The Matrix template carries storage, products and inversion; mat3 uses it directly and
 * mat4 wraps it to add transform builders. Quaternions reach matrices through matrix().
 */
#pragma once

#include <cmath>

namespace Tesk {

// Float helpers over the C library.
inline float tan(float x) { float s, c; sincosf(x, &s, &c); return s / c; }
inline float cot(float x) { float s, c; sincosf(x, &s, &c); return c / s; }
// Halves go up, not away from zero: round(-2.5f) is -2, where the C library's round gives -3.
inline float round(float x) { return floorf(x + 0.5f); }
// The :: selects the C library's double version; this namespace's own floor takes a float and
// would lose precision.
inline double round(double x) { return ::floor(x + 0.5); }
// Rounds towards positive infinity, so -1.5 gives -1; the result must fit an int.
inline int ceilToInt(float x) { return (int)ceilf(x); }
inline float floor(float x) { return floorf(x); }
inline float sqrt(float x) { return sqrtf(x); }
inline float sin(float x) { return sinf(x); }
inline float cos(float x) { return cosf(x); }
inline float asin(float x) { return asinf(x); }
inline float acos(float x) { return acosf(x); }
inline float atan2(float y, float x) { return atan2f(y, x); }
inline float pow(float x, float y) { return powf(x, y); }
// Without the :: this would call itself for ever.
inline double pow(double x, double y) { return ::pow(x, y); }
// Inside this namespace, a call mixing float and int, such as pow(2.0f, 3), is ambiguous between
// the overloads; make both arguments the same type.
int pow(int a, int b);
inline float abs(float x) { return fabsf(x); }
// x must be above the smallest int, whose negation does not fit.
inline int abs(int x) { return x < 0 ? -x : x; }
const float maxFloat = 3.4028235e38f;

// The matrix product reads a vector's components as consecutive floats starting at x, so in these
// vector types they must stay first, in order and with nothing between them.
struct vec2 {
  float x = 0, y = 0;
  vec2() = default;
  vec2(float x, float y) : x(x), y(y) {}
  vec2 operator+(vec2 o) const { return {x + o.x, y + o.y}; }
  vec2 operator-(vec2 o) const { return {x - o.x, y - o.y}; }
  vec2 operator-() const { return {-x, -y}; }
  vec2 operator*(float s) const { return {x * s, y * s}; }
  vec2& operator+=(vec2 o) { x += o.x; y += o.y; return *this; }
  vec2& operator-=(vec2 o) { x -= o.x; y -= o.y; return *this; }
  vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  float dot(vec2 o) const { return x * o.x + y * o.y; }
  float length() const { return sqrtf(dot(*this)); }
  // The length must not be zero: the division then gives infinity, and infinity times a zero
  // component is NaN. The same holds for the larger vectors.
  void normalize() { *this *= 1.0f / length(); }
};

struct vec3 {
  float x = 0, y = 0, z = 0;
  vec3() = default;
  vec3(float x, float y, float z) : x(x), y(y), z(z) {}
  vec3 operator+(vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  vec3 operator-(vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  vec3 operator-() const { return {-x, -y, -z}; }
  vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  vec3& operator+=(vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  vec3& operator-=(vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  // Exact comparison without tolerance: results that differ by rounding are unequal, and a vector
  // holding a NaN does not even equal itself.
  bool operator==(vec3 o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(vec3 o) const { return !(*this == o); }
  float dot(vec3 o) const { return x * o.x + y * o.y + z * o.z; }
  // Perpendicular to both operands, and swapping them flips the sign: x cross y is z, y cross x is
  // -z. Parallel operands give zero, which must not be normalised.
  vec3 cross(vec3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float length() const { return sqrtf(dot(*this)); }
  void normalize() { *this *= 1.0f / length(); }
};

struct vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  vec4() = default;
  vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  // With w = 1 a translation matrix moves the vector; with w = 0 it leaves it in place, as suits a
  // direction.
  vec4(vec3 v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}
  vec4 operator+(vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  vec4 operator-(vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  vec4 operator-() const { return {-x, -y, -z, -w}; }
  vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  vec4& operator+=(vec4 o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  vec4& operator-=(vec4 o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  float dot(vec4 o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  float length() const { return sqrtf(dot(*this)); }
  void normalize() { *this *= 1.0f / length(); }
};

inline vec2 operator*(float s, vec2 v) { return v * s; }
inline vec3 operator*(float s, vec3 v) { return v * s; }
inline vec4 operator*(float s, vec4 v) { return v * s; }
inline float dot(vec2 a, vec2 b) { return a.dot(b); }
inline float dot(vec3 a, vec3 b) { return a.dot(b); }
inline float dot(vec4 a, vec4 b) { return a.dot(b); }
inline vec3 cross(vec3 a, vec3 b) { return a.cross(b); }
inline float length(vec2 v) { return v.length(); }
inline float length(vec3 v) { return v.length(); }
inline float length(vec4 v) { return v.length(); }
// v is a copy, so the caller's vector stays as it was.
inline vec2 normalize(vec2 v) { v.normalize(); return v; }
inline vec3 normalize(vec3 v) { v.normalize(); return v; }
inline vec4 normalize(vec4 v) { v.normalize(); return v; }

// Square matrices of N x N floats, column-major: element (row r, column c)
// is stored at index N*c + r, so the array goes to GL untransposed.
template <int N, typename Vec>
struct Matrix {
  // Left unset by a plain declaration, unlike the vectors' components; start from Zero() or
  // Identity(), or set every element.
  float data[N * N];

  float get(int row, int col) const { return data[col * N + row]; }
  void set(int row, int col, float v) { data[col * N + row] = v; }
  float& operator()(int row, int col) { return data[col * N + row]; }
  float operator()(int row, int col) const { return data[col * N + row]; }
  // Indexes the storage, not a row: in a 4 x 4 matrix [12] is row 0, column 3, the x translation.
  float& operator[](int i) { return data[i]; }
  float operator[](int i) const { return data[i]; }

  static Matrix Zero() {
    Matrix m;
    for (int i = 0; i < N * N; ++i) m.data[i] = 0;
    return m;
  }
  static Matrix Identity() {
    Matrix m = Zero();
    for (int i = 0; i < N; ++i) m.set(i, i, 1);
    return m;
  }

  // Each element is a row of this matrix times a column of o. The result is built in a separate
  // matrix, so operands are not overwritten while still being read, and m *= m works.
  Matrix operator*(const Matrix& o) const {
    Matrix m;
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c) {
        float t = 0;
        for (int k = 0; k < N; ++k) t += get(r, k) * o.get(k, c);
        m.set(r, c, t);
      }
    return m;
  }
  Matrix& operator*=(const Matrix& o) { return *this = *this * o; }

  // Treats v as a column: component r of the result is row r times v.
  Vec operator*(const Vec& v) const {
    const float* in = &v.x;
    Vec out;
    float* o = &out.x;
    for (int r = 0; r < N; ++r) {
      float t = 0;
      for (int k = 0; k < N; ++k) t += get(r, k) * in[k];
      o[r] = t;
    }
    return out;
  }

  Matrix transpose() const {
    Matrix m;
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c) m.set(r, c, get(c, r));
    return m;
  }

  // Gauss-Jordan elimination without row swaps: a zero pivot first gets the
  // first lower row with a non-zero entry in its column added to it; a tiny
  // non-zero pivot gets the lower row with the largest entry combined into it;
  // a pivot that stays zero is left undivided. Singular input yields some
  // matrix and no report.
  static constexpr float PIVOT_RATIO = 8.0f;

  // The same row operations run on a, a copy of this matrix, and on b, which starts as identity;
  // once a is reduced to identity, b is the inverse. For rows (0, 1) and (1, 0), adding row 1
  // makes the first pivot 1, and the remaining steps turn b into (0, 1), (1, 0).
  Matrix inverse() const {
    Matrix a = *this;
    Matrix b = Identity();
    for (int i = 0; i < N; ++i) {
      if (a.get(i, i) == 0) {
        for (int j = i + 1; j < N; ++j) {
          if (a.get(j, i) != 0) {
            for (int c = 0; c < N; ++c) {
              a.set(i, c, a.get(i, c) + a.get(j, c));
              b.set(i, c, b.get(i, c) + b.get(j, c));
            }
            // One row is enough; adding another could cancel the pivot back to zero.
            break;
          }
        }
      }
      float pivot = a.get(i, i);
      if (pivot != 0) {
        // A pivot much smaller than an entry below it (a quarter turn in
        // floats leaves cos(pi/2) = -4.4e-8 on the diagonal) would scale
        // rounding errors up by its inverse: that lower row is combined into
        // row i first, with the sign that makes the pivot grow. Rows still
        // keep their places.
        int best = i;
        for (int j = i + 1; j < N; ++j) {
          if (fabsf(a.get(j, i)) > fabsf(a.get(best, i))) best = j;
        }
        // With a pivot of 0.1 above an entry of 1, 0.8 < 1 and the rows are combined, giving 1.1;
        // a pivot of 0.2 gives 1.6 and stays as it is.
        if (best != i && fabsf(pivot) * PIVOT_RATIO < fabsf(a.get(best, i))) {
          const float sign = (pivot > 0) == (a.get(best, i) > 0) ? 1.0f : -1.0f;
          for (int c = 0; c < N; ++c) {
            a.set(i, c, a.get(i, c) + sign * a.get(best, c));
            b.set(i, c, b.get(i, c) + sign * b.get(best, c));
          }
          // The row has changed, so the divisor must be read again. It is kept in a local because
          // the loop below overwrites the diagonal element itself.
          pivot = a.get(i, i);
        }
        for (int c = 0; c < N; ++c) {
          a.set(i, c, a.get(i, c) / pivot);
          b.set(i, c, b.get(i, c) / pivot);
        }
      }
      for (int k = 0; k < N; ++k) {
        if (k == i) continue;
        // Read before the loop, which clears this very element when c reaches i. Rows above the
        // pivot are cleared too, so no back substitution is needed.
        float f = a.get(k, i);
        for (int c = 0; c < N; ++c) {
          a.set(k, c, a.get(k, c) - f * a.get(i, c));
          b.set(k, c, b.get(k, c) - f * b.get(i, c));
        }
      }
    }
    return b;
  }
};

using mat3 = Matrix<3, vec3>;

struct mat4 : Matrix<4, vec4> {
  mat4() = default;
  // Lets the base's results, such as Identity() or a product, convert to mat4 without a cast.
  mat4(const Matrix<4, vec4>& m) : Matrix<4, vec4>(m) {}

  static mat4 identity() { return Identity(); }
  static mat4 zero() { return Zero(); }
  static mat4 translation(float x, float y, float z);
  static mat4 scale(float x, float y, float z);
  static mat4 rotationX(float a);
  static mat4 rotationY(float a);
  static mat4 rotationZ(float a);
  // Rz(b) * Ry(a) * Rx(d).
  static mat4 rotation(float a, float b, float d);
  static mat4 rotationAxis(vec3 axis, float a);
  static mat4 lookAt(vec3 eye, vec3 at, vec3 up);
  static mat4 perspectiveProjection(float fov, float aspect, float near, float far);
  static mat4 orthogonalProjection(float left, float right, float bottom, float top, float near, float far);

  // These overloads hide the base's operator*, so both the matrix and the vector form have to be
  // declared again here.
  mat4 operator*(const mat4& o) const { return Matrix<4, vec4>::operator*(o); }
  vec4 operator*(const vec4& v) const { return Matrix<4, vec4>::operator*(v); }
  mat4 transpose() const { return Matrix<4, vec4>::transpose(); }
  mat4 inverse() const { return Matrix<4, vec4>::inverse(); }
};

inline mat3 transpose(const mat3& m) { return m.transpose(); }
inline mat4 transpose(const mat4& m) { return m.transpose(); }
inline mat3 inverse(const mat3& m) { return m.inverse(); }
inline mat4 inverse(const mat4& m) { return m.inverse(); }

struct Quaternion {
  // The default is all zeros, not the identity rotation (0, 0, 0, 1); normalising it would divide
  // by zero.
  float x = 0, y = 0, z = 0, w = 0;
  Quaternion() = default;
  Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  // Rotation by angle about axis; the axis is used as given, not normalised.
  Quaternion(vec3 axis, float angle);

  // The transpose of the textbook rotation matrix: rotates by the inverse.
  mat4 matrix() const;

  // Sum, difference and scaling work by component and are not rotations in themselves; slerp
  // blends with them and normalises afterwards.
  Quaternion operator+(const Quaternion& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
  Quaternion operator-(const Quaternion& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
  Quaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  // Order matters: for unit quaternions, (p * q).matrix() equals q.matrix() * p.matrix(), so p's
  // matrix acts on a vector first.
  Quaternion operator*(const Quaternion& q) const;
  Quaternion& operator*=(const Quaternion& q) { return *this = *this * q; }
  // Normalising keeps rounding errors from building up in the length over repeated turns.
  Quaternion rotated(const Quaternion& q) const;  // the normalised product
  // Compares components, not rotations: q and -q describe the same rotation but are unequal.
  bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const Quaternion& q) const { return !(*this == q); }
  float dot(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
  void normalize();
  Quaternion slerp(const Quaternion& q, float t) const;
};

}  // namespace Tesk
