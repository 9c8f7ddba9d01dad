#include "Draw/ScreenSize.h"

#include <cmath>

using Tesk::mat4;
using Tesk::vec3;
using Tesk::vec4;

bool sphereInView(const mat4& projection, const mat4& view, vec3 centre, float radius) {
  // The six planes of the view, from the rows of projection × view: a point
  // p is inside when every plane's dot product with (p, 1) is not negative.
  // The sphere is out when its centre lies farther than its radius behind
  // one of them.
  const mat4 C = projection * view;
  for (int k = 0; k < 3; ++k) {
    for (int sign = -1; sign <= 1; sign += 2) {
      float p[4];
      for (int c = 0; c < 4; ++c) p[c] = C.get(3, c) + sign * C.get(k, c);
      const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (!(length > 0)) continue;
      if (p[0] * centre.x + p[1] * centre.y + p[2] * centre.z + p[3] < -radius * length) return false;
    }
  }
  return true;
}

float spherePixels(const mat4& projection, const mat4& view, int viewportHeight, vec3 centre, float radius) {
  if (viewportHeight <= 0) return INFINITY;
  // Pixels per world unit across the viewport at the centre's depth; a
  // perspective projection divides by the depth, an orthographic one does
  // not. The depth is the centre's clip w: whichever way the camera looks
  // along its z, w grows with the distance in front of it.
  float unitPixels = std::fabs(projection.get(1, 1)) * viewportHeight * 0.5f;
  if (projection.get(3, 2) != 0) {
    const vec4 clip = projection * (view * vec4(centre.x, centre.y, centre.z, 1.0f));
    const float depth = clip.w / std::fabs(projection.get(3, 2));
    if (!(depth > radius)) return INFINITY;
    unitPixels /= depth;
  }
  return 2 * radius * unitPixels;
}

Detail detailOf(const mat4& projection, const mat4& view, int viewportHeight, vec3 centre, float radius,
                float farPixels) {
  if (viewportHeight <= 0) return Near;
  if (!sphereInView(projection, view, centre, radius)) return OutOfView;
  return spherePixels(projection, view, viewportHeight, centre, radius) < farPixels ? Far : Near;
}

float modelRadius(const mat4& model, float meshRadius) {
  float stretch = 0;
  for (int c = 0; c < 3; ++c) {
    const vec3 axis(model.get(0, c), model.get(1, c), model.get(2, c));
    stretch = std::fmax(stretch, Tesk::length(axis));
  }
  return stretch * meshRadius;
}
