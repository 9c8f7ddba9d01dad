// The game's meshes. Sizes are in the units the game scales them by: the hull
// is drawn ten times larger, the turret eight times and the flag twice, next
// to a tank collision sphere of radius 6; the hull's origin sits 2 units above
// the ground, the turret's and the flag's are placed on top of it by the game.
#include "Generator.h"
#include "MeshBuilder.h"

#include <array>
#include <map>

#include <stb_perlin.h>

namespace AssetGen {

namespace {

const float PI = 3.14159265f;

// A smooth surface of revolution about the x axis through the profile points
// (x along the axis, radius); u follows x, t goes round.
void lathe(MeshBuilder& m, const std::vector<std::array<float, 2>>& profile, int segments, float x0, float x1) {
  int first = int(m.vertices.size());
  size_t n = profile.size();
  for (int s = 0; s <= segments; ++s) {
    float ang = 2 * PI * float(s % segments) / segments;
    float cy = std::cos(ang), cz = std::sin(ang);
    for (size_t i = 0; i < n; ++i) {
      // Slope of the profile around this point gives the normal.
      auto& prev = profile[i == 0 ? 0 : i - 1];
      auto& next = profile[i + 1 < n ? i + 1 : n - 1];
      float dx = next[0] - prev[0], dr = next[1] - prev[1];
      V3 normal = normalize(v3(-dr, dx * cy, dx * cz));
      V3 p = v3(profile[i][0], profile[i][1] * cy, profile[i][1] * cz);
      m.add(p, normal, UV{(profile[i][0] - x0) / (x1 - x0), float(s) / segments});
    }
  }
  for (int s = 0; s < segments; ++s)
    for (size_t i = 0; i + 1 < n; ++i) {
      int a = first + s * int(n) + int(i), b = a + 1, c = a + int(n), d = c + 1;
      m.triangle(a, c, d);
      m.triangle(a, d, b);
    }
}

// The profile polygon (z, y) extruded across x from x0 to x1.
void extrudeX(MeshBuilder& m, const std::vector<std::array<float, 2>>& zy, float x0, float x1, const UVMap& uv) {
  std::vector<V3> a, b;
  for (auto& p : zy) {
    a.push_back(v3(x0, p[1], p[0]));
    b.push_back(v3(x1, p[1], p[0]));
  }
  m.loft(a, b, uv);
}

// A lumpy faceted rock: a once-subdivided icosahedron pushed in and out by
// noise. Not subdivided, the same rock with a quarter of the faces, for the
// stones too far away for their facets to show: its corners are the fine
// rock's own, pushed by the same noise.
std::string stone(bool subdivided) {
  const float g = 1.6180339f;
  std::vector<V3> p = {v3(-1, g, 0), v3(1, g, 0), v3(-1, -g, 0), v3(1, -g, 0), v3(0, -1, g), v3(0, 1, g),
                       v3(0, -1, -g), v3(0, 1, -g), v3(g, 0, -1), v3(g, 0, 1), v3(-g, 0, -1), v3(-g, 0, 1)};
  std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                       {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                       {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                       {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (V3& q : p) q = normalize(q);
  std::map<std::pair<int, int>, int> middle;
  auto mid = [&](int a, int b) {
    auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto it = middle.find(key);
    if (it != middle.end()) return it->second;
    p.push_back(normalize((p[a] + p[b]) * 0.5f));
    middle[key] = int(p.size()) - 1;
    return int(p.size()) - 1;
  };
  std::vector<std::array<int, 3>> fine;
  for (auto& t : f) {
    int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
    fine.push_back({t[0], ab, ca});
    fine.push_back({t[1], bc, ab});
    fine.push_back({t[2], ca, bc});
    fine.push_back({ab, bc, ca});
  }
  for (V3& q : p) {
    float r = 1.0f + 0.28f * stb_perlin_noise3(q.x * 1.3f + 3.1f, q.y * 1.3f + 1.7f, q.z * 1.3f + 5.3f, 0, 0, 0) +
              0.08f * stb_perlin_noise3(q.x * 3.1f, q.y * 3.1f, q.z * 3.1f, 0, 0, 0);
    q = v3(q.x * r * 2.0f, q.y * r * 1.2f, q.z * r * 1.6f);
  }
  if (!subdivided) {
    // The far rock's flat faces cut inside the fine rock's: grown about its
    // centre to the fine rock's volume, it covers as many pixels as the fine
    // rock does.
    auto volume = [&](const std::vector<std::array<int, 3>>& faces) {
      float sum = 0;
      for (auto& t : faces) sum += dot(p[t[0]], cross(p[t[1]], p[t[2]]));
      return std::fabs(sum) / 6;
    };
    const float grow = std::cbrt(volume(fine) / volume(f));
    // The icosahedron's twelve corners come first.
    for (int k = 0; k < 12; ++k) p[k] = p[k] * grow;
  }
  MeshBuilder m;
  UVMap uv = boxProjection(0.3f);
  for (auto& t : subdivided ? fine : f) m.face({p[t[0]], p[t[1]], p[t[2]]}, v3(0, 0, 0), uv);
  return m.obj(subdivided ? "Stone: a faceted rock about 4 units across."
                          : "Far stone: the same rock with a quarter of its faces, for stones a few pixels wide.");
}

std::string projectile() {
  MeshBuilder m;
  // Shell along +x: flat base, straight body, copper band, pointed ogive.
  std::vector<std::array<float, 2>> profile = {{-1.0f, 0.25f}, {-0.96f, 0.28f}, {0.45f, 0.28f}, {0.75f, 0.25f},
                                               {0.95f, 0.18f}, {1.1f, 0.09f},   {1.2f, 0.0f}};
  lathe(m, profile, 14, -1.0f, 1.2f);
  std::vector<V3> base;
  for (int s = 0; s < 14; ++s) {
    float ang = 2 * PI * s / 14;
    base.push_back(v3(-1.0f, 0.25f * std::cos(ang), 0.25f * std::sin(ang)));
  }
  m.face(base, v3(0, 0, 0), [](V3 p, V3) { return UV{0.02f, 0.5f + p.y}; });
  return m.obj("Shell: 2.2 units long along +x (drawn at half size).");
}

// The tank's meshes in full, or (far) for tanks a few dozen pixels long:
// without the parts under a pixel or two there (the exhausts, the
// headlights) and with rounder parts of fewer sides, at about half the
// triangles.
std::string tankBottom(bool far) {
  MeshBuilder m;
  UVMap armour = boxProjection(0.75f, 0.0f, 0.0f, 1.0f, 0.75f);
  // Tracks: tread texture in the bottom quarter, running along the track.
  UVMap tread = [](V3 p, V3 n) {
    float across = std::fabs(n.x) > 0.5f ? (p.y + 0.2f) / 0.15f : (std::fabs(p.x) - 0.25f) / 0.13f;
    return UV{(p.z + 0.56f) / 1.12f, 0.76f + 0.22f * clamp01(across)};
  };
  std::vector<std::array<float, 2>> track = {{-0.45f, -0.2f}, {0.45f, -0.2f},  {0.56f, -0.12f},
                                             {0.53f, -0.05f}, {-0.53f, -0.05f}, {-0.56f, -0.12f}};
  extrudeX(m, track, 0.25f, 0.38f, tread);
  extrudeX(m, track, -0.38f, -0.25f, tread);
  // Hull body with a sloped glacis at the front (+z) and a sloped rear.
  std::vector<std::array<float, 2>> body = {{-0.5f, -0.15f}, {0.44f, -0.15f}, {0.57f, -0.02f},
                                            {0.4f, 0.1f},    {-0.46f, 0.1f},  {-0.53f, 0.01f}};
  extrudeX(m, body, -0.25f, 0.25f, armour);
  // Track guards over both tracks.
  m.box(v3(0.24f, -0.05f, -0.54f), v3(0.4f, -0.03f, 0.52f), armour);
  m.box(v3(-0.4f, -0.05f, -0.54f), v3(-0.24f, -0.03f, 0.52f), armour);
  // Engine deck grille, exhausts and headlights.
  m.box(v3(-0.16f, 0.1f, -0.43f), v3(0.16f, 0.12f, -0.2f), armour);
  if (far) return m.obj("Far tank hull: the hull without its exhausts and headlights.");
  UVMap dark = boxProjection(0.75f, 0.0f, 0.75f, 1.0f, 0.02f);
  m.cylinder(v3(0.15f, 0.0f, -0.5f), v3(0.15f, 0.0f, -0.57f), 0.03f, 10, dark, 0.0f, 0.8f, 0.2f, 0.05f);
  m.cylinder(v3(-0.15f, 0.0f, -0.5f), v3(-0.15f, 0.0f, -0.57f), 0.03f, 10, dark, 0.0f, 0.8f, 0.2f, 0.05f);
  m.box(v3(0.16f, 0.02f, 0.45f), v3(0.22f, 0.06f, 0.5f), armour);
  m.box(v3(-0.22f, 0.02f, 0.45f), v3(-0.16f, 0.06f, 0.5f), armour);
  return m.obj("Tank hull: front along +z, tracks resting at y = -0.2.");
}

std::string tankTop(bool far) {
  MeshBuilder m;
  const int round = far ? 6 : 12;  // the sides of the gun, its brake and the hatch
  UVMap armour = boxProjection(0.9f);
  // Turret: a sloped six-sided casting, narrow at the front (-z).
  std::vector<std::array<float, 2>> xz = {{-0.13f, -0.31f}, {0.13f, -0.31f}, {0.28f, -0.1f},
                                          {0.26f, 0.22f},   {-0.26f, 0.22f}, {-0.28f, -0.1f}};
  std::vector<V3> bottom, top;
  for (auto& p : xz) {
    bottom.push_back(v3(p[0], 0.0f, p[1]));
    top.push_back(v3(p[0] * 0.8f, 0.17f, p[1] * 0.8f - 0.01f));
  }
  m.loft(bottom, top, armour);
  // Stowage bustle at the rear, gun mantlet at the front.
  m.box(v3(-0.2f, 0.02f, 0.2f), v3(0.2f, 0.14f, 0.32f), armour);
  m.box(v3(-0.08f, 0.04f, -0.35f), v3(0.08f, 0.15f, -0.26f), armour);
  // The gun along -z with a muzzle brake, and the commander's hatch.
  m.cylinder(v3(0, 0.095f, -0.3f), v3(0, 0.095f, -0.78f), 0.03f, round, armour, 0.0f, 0.0f, 1.0f, 0.1f);
  m.cylinder(v3(0, 0.095f, -0.74f), v3(0, 0.095f, -0.81f), 0.042f, round, armour, 0.0f, 0.1f, 1.0f, 0.05f);
  m.cylinder(v3(0.1f, 0.16f, 0.06f), v3(0.1f, 0.2f, 0.06f), 0.07f, round, armour, 0.0f, 0.5f, 1.0f, 0.05f);
  return m.obj(far ? "Far tank turret: the turret with a six-sided gun and hatch."
                   : "Tank turret: the gun points along -z, base at y = 0.");
}

std::string flag(bool far) {
  MeshBuilder m;
  // The game turns the flag a quarter of a right angle further than the hull
  // (pi / 4), so these directions are chosen in the hull's frame and turned
  // back: the pole stands on the rear left of the hull, the cloth streams back.
  V3 base = rotateY(v3(-0.75f, -1.0f, -1.5f), -PI / 4);
  V3 back = rotateY(v3(0, 0, -1), -PI / 4);
  V3 side = cross(v3(0, 1, 0), back);
  UVMap pole = [](V3 p, V3 n) { return UV{0.8f + 0.15f * clamp01(n.x * 0.5f + 0.5f), 0.5f}; };
  m.cylinder(base, base + v3(0, 2.0f, 0), 0.03f, far ? 4 : 8, pole, 0.78f, 0.0f, 0.2f, 1.0f);
  // The cloth: one wavy sheet, 0.75 long and 0.4 high, near the pole's top.
  const int steps = far ? 5 : 10;
  int first = int(m.vertices.size());
  for (int i = 0; i <= steps; ++i) {
    float s = float(i) / steps;
    float wave = 0.05f * s * std::sin(s * 2.5f * PI);
    float slope = 0.05f * (std::sin(s * 2.5f * PI) + s * 2.5f * PI * std::cos(s * 2.5f * PI));
    V3 normal = normalize(side - back * (slope / 0.75f));
    V3 at = base + back * (0.75f * s) + side * wave;
    m.add(at + v3(0, 1.95f, 0), normal, UV{0.75f * s, 0.0f});
    m.add(at + v3(0, 1.55f, 0), normal, UV{0.75f * s, 1.0f});
  }
  for (int i = 0; i < steps; ++i) {
    int a = first + 2 * i;
    m.triangle(a, a + 1, a + 3);
    m.triangle(a, a + 3, a + 2);
  }
  return m.obj(far ? "Far flag: a four-sided pole and the cloth in half the strips."
                   : "Flag: pole and cloth, drawn twice as large on the hull.");
}

}  // namespace

void generateMeshes(const std::string& dataDir) {
  const std::string dir = dataDir + "/Meshes/";
  writeText(dir + "stone.obj", stone(true));
  writeText(dir + "stone_far.obj", stone(false));
  writeText(dir + "projectile.obj", projectile());
  writeText(dir + "tank_bottom.obj", tankBottom(false));
  writeText(dir + "tank_bottom_far.obj", tankBottom(true));
  writeText(dir + "tank_top.obj", tankTop(false));
  writeText(dir + "tank_top_far.obj", tankTop(true));
  writeText(dir + "flag.obj", flag(false));
  writeText(dir + "flag_far.obj", flag(true));
}

}  // namespace AssetGen
