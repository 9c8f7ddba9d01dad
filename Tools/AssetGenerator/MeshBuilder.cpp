/*
 * Builds triangle meshes from polygons, boxes, lofts and cylinders and prints them as OBJ text.
 * Flat surfaces go through face, which turns each polygon away from a point inside the solid and
 * gives it vertices of its own, so edges stay hard; a cylinder's side adds its vertices directly
 * to share smooth normals. Shapes append to the same lists, and obj prints what has gathered
 * there.
 */
#include "MeshBuilder.h"

#include <cstdio>

namespace AssetGen {

UVMap boxProjection(float scale, float u0, float t0, float du, float dt) {
  return [=](V3 p, V3 n) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    float a, b;
    // Projects along the normal's largest axis; on a tie y wins, then x.
    if (ay >= ax && ay >= az) {
      a = p.x, b = p.z;
    } else if (ax >= az) {
      a = p.z, b = -p.y;
    } else {
      a = p.x, b = -p.y;
    }
    // Coordinate 0 lands in the middle of the rectangle: with scale 0.5, -1 maps to u0 and 1 to u0
    // + du.
    return UV{u0 + du * (a * scale + 0.5f), t0 + dt * (b * scale + 0.5f)};
  };
}

int MeshBuilder::add(V3 p, V3 n, UV uv) {
  vertices.push_back({p, n, uv});
  return int(vertices.size()) - 1;
}

void MeshBuilder::triangle(int a, int b, int c) {
  triangles.insert(triangles.end(), {a, b, c});
}

void MeshBuilder::face(const std::vector<V3>& points, V3 inside, const UVMap& uv) {
  V3 normal, centre;
  for (size_t i = 0; i < points.size(); ++i) {
    V3 a = points[i], b = points[(i + 1) % points.size()];
    // Newell's method: summing over all edges gives a usable normal even if some neighbouring
    // corners lie on one line.
    normal = normal + v3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    centre = centre + a;
  }
  centre = centre * (1.0f / points.size());
  normal = normalize(normal);
  std::vector<V3> pts = points;
  // Callers may list corners in either direction; order and normal are flipped together, so the
  // winding stays counter-clockwise from outside.
  if (dot(normal, centre - inside) < 0) {
    pts.assign(points.rbegin(), points.rend());
    normal = normal * -1.0f;
  }
  std::vector<int> ids;
  for (V3 p : pts) ids.push_back(add(p, normal, uv(p, normal)));
  // A fan from the first corner, right for convex polygons: a quad becomes 0, 1, 2 and 0, 2, 3.
  for (size_t i = 1; i + 1 < ids.size(); ++i) triangle(ids[0], ids[i], ids[i + 1]);
}

void MeshBuilder::box(V3 lo, V3 hi, const UVMap& uv) {
  V3 c[8];
  // Bits 0, 1 and 2 of the index choose high x, y and z: corner 5 is high x, low y, high z.
  for (int i = 0; i < 8; ++i) c[i] = v3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  V3 mid = (lo + hi) * 0.5f;
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (auto& f : faces) face({c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, mid, uv);
}

// Both outlines need the same number of points in matching order, and their average must lie
// inside the solid.
void MeshBuilder::loft(const std::vector<V3>& bottom, const std::vector<V3>& top, const UVMap& uv) {
  V3 mid;
  for (V3 p : bottom) mid = mid + p;
  for (V3 p : top) mid = mid + p;
  mid = mid * (1.0f / (bottom.size() + top.size()));
  size_t n = bottom.size();
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    face({bottom[i], bottom[j], top[j], top[i]}, mid, uv);
  }
  face(bottom, mid, uv);
  face(top, mid, uv);
}

void MeshBuilder::cylinder(V3 a, V3 b, float radius, int segments, const UVMap& capUV, float u0, float t0, float du,
                           float dt) {
  V3 axis = normalize(b - a);
  // An axis close to y takes x as helper, since the cross product of parallel vectors is zero.
  V3 helper = std::fabs(axis.y) < 0.9f ? v3(0, 1, 0) : v3(1, 0, 0);
  V3 s = normalize(cross(axis, helper)), t = cross(axis, s);
  std::vector<V3> ringA, ringB;
  // Sides: a smooth band, the seam column repeated for its texture coordinate.
  int first = int(vertices.size());
  for (int i = 0; i <= segments; ++i) {
    // The modulo gives the last column exactly the first one's angle, so the seam closes without a
    // gap.
    float ang = 2.0f * 3.14159265f * float(i % segments) / float(segments);
    V3 dir = s * std::cos(ang) + t * std::sin(ang);
    float u = u0 + du * float(i) / float(segments);
    add(a + dir * radius, dir, UV{u, t0 + dt});
    add(b + dir * radius, dir, UV{u, t0});
    if (i < segments) {
      ringA.push_back(a + dir * radius);
      ringB.push_back(b + dir * radius);
    }
  }
  for (int i = 0; i < segments; ++i) {
    // Columns are stored as pairs, the a end first: with first = 0, segment 1 uses 2, 3, 4 and 5.
    int a0 = first + 2 * i, b0 = a0 + 1, a1 = a0 + 2, b1 = a0 + 3;
    // Counter-clockwise seen from outside.
    V3 n = cross(vertices[a1].p - vertices[a0].p, vertices[b0].p - vertices[a0].p);
    if (dot(n, vertices[a0].n) > 0) {
      triangle(a0, a1, b1);
      triangle(a0, b1, b0);
    } else {
      triangle(a0, b1, a1);
      triangle(a0, b0, b1);
    }
  }
  V3 mid = (a + b) * 0.5f;
  face(ringA, mid, capUV);
  face(ringB, mid, capUV);
}

std::string MeshBuilder::obj(const std::string& comment) const {
  std::string out = "# " + comment + "\n";
  char line[160];
  for (const Vertex& v : vertices) {
    std::snprintf(line, sizeof line, "v %.5f %.5f %.5f\n", v.p.x, v.p.y, v.p.z);
    out += line;
  }
  for (const Vertex& v : vertices) {
    // OBJ measures this coordinate from the bottom, the builder from the top.
    std::snprintf(line, sizeof line, "vt %.5f %.5f\n", v.uv.u, 1.0f - v.uv.t);
    out += line;
  }
  for (const Vertex& v : vertices) {
    std::snprintf(line, sizeof line, "vn %.5f %.5f %.5f\n", v.n.x, v.n.y, v.n.z);
    out += line;
  }
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    // OBJ counts from 1. One index serves position, texture and normal because the three lists
    // share their order.
    int a = triangles[i] + 1, b = triangles[i + 1] + 1, c = triangles[i + 2] + 1;
    std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    out += line;
  }
  return out;
}

}  // namespace AssetGen
