#pragma once

#include <Tesk/Math.h>

// How large a thing shows on screen, and whether it shows at all: what a
// drawing decides by when it draws a far thing with fewer triangles, or
// leaves out a thing outside the view. A thing is taken as the sphere that
// holds it.

// Whether any part of the sphere of `radius` about `centre` (world space)
// lies inside the view of projection × view.
bool sphereInView(const Tesk::mat4& projection, const Tesk::mat4& view, Tesk::vec3 centre, float radius);

// How many pixels of a viewport `viewportHeight` pixels high the sphere's
// diameter covers, seen from the view's camera. INFINITY when the camera is
// within the sphere's radius of its centre along the view (the sphere fills
// the view, or lies partly behind the camera) or the viewport has no height.
float spherePixels(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, Tesk::vec3 centre,
                   float radius);

// How a thing is drawn from a camera: left out when wholly outside the
// view, with its coarser mesh when its sphere covers fewer than farPixels
// pixels across, in full otherwise. In full whatever its size when the
// viewport has no height (no camera given yet).
enum Detail { OutOfView, Far, Near };
Detail detailOf(const Tesk::mat4& projection, const Tesk::mat4& view, int viewportHeight, Tesk::vec3 centre,
                float radius, float farPixels);

// The radius of the sphere about the origin that holds a model's vertices
// once `model` has carried them (its largest axis's stretch times
// `meshRadius`); the sphere's centre is model's translation.
float modelRadius(const Tesk::mat4& model, float meshRadius);
