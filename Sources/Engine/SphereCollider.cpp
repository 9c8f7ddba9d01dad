#include "Engine/SphereCollider.h"

using Tesk::vec3;

bool SphereCollider::IntersectsWith(const Triangle& triangle) const {
  const vec3 a = triangle.a, b = triangle.b, c = triangle.c;
  const vec3 P = center;
  const float r = radius;
  const vec3 A = a - P;
  const vec3 B = b - P;
  const vec3 C = c - P;
  const float rr = r * r;

  // The triangle's plane.
  const vec3 V = Tesk::cross(B - A, C - A);
  const float d = Tesk::dot(A, V);
  const float e = Tesk::dot(V, V);
  const bool sepPlane = d * d > rr * e;

  // The corners: the sphere lies beyond a corner, on the far side of both of
  // its edges. Edge vectors are differences of the corners themselves.
  const bool sepA = A.length() > r && Tesk::dot(c - a, A) > 0 && Tesk::dot(b - a, A) > 0;
  const bool sepB = B.length() > r && Tesk::dot(c - b, B) > 0 && Tesk::dot(a - b, B) > 0;
  const bool sepC = C.length() > r && Tesk::dot(a - c, C) > 0 && Tesk::dot(b - c, C) > 0;

  // The edges: Qn is en times the offset of the edge's line from the centre,
  // taken at the foot of the perpendicular. The sphere is separated when that
  // offset is longer than r and the third corner lies beyond the edge.
  const vec3 AB = B - A;
  const float d1 = Tesk::dot(A, B) - Tesk::dot(A, A);
  const float e1 = Tesk::dot(AB, AB);
  const vec3 Q1 = A * e1 - AB * d1;
  const vec3 QC = C * e1 - Q1;
  const bool sepAB = Tesk::dot(Q1, Q1) > e1 * (rr * e1) && Tesk::dot(Q1, QC) > 0;

  const vec3 BC = C - B;
  const float d2 = Tesk::dot(B, C) - Tesk::dot(B, B);
  const float e2 = Tesk::dot(BC, BC);
  const vec3 Q2 = B * e2 - BC * d2;
  const vec3 QA = A * e2 - Q2;
  const bool sepBC = Tesk::dot(Q2, Q2) > e2 * (rr * e2) && Tesk::dot(Q2, QA) > 0;

  const vec3 CA = A - C;
  const float d3 = Tesk::dot(A, C) - Tesk::dot(C, C);
  const float e3 = Tesk::dot(CA, CA);
  const vec3 Q3 = C * e3 - CA * d3;
  const vec3 QB = B * e3 - Q3;
  const bool sepCA = Tesk::dot(Q3, Q3) > e3 * (rr * e3) && Tesk::dot(Q3, QB) > 0;

  return !(sepPlane || sepA || sepB || sepC || sepAB || sepBC || sepCA);
}
