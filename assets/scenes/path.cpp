/*
 * Samples a camera path at any frame and bakes it into per-frame keys. At finds the pair of
 * waypoints around the frame, blends eye and target with a cubic Hermite curve and fov and roll
 * with an ease curve. Bake calls At on each whole frame, then turns the result into camera and
 * axes keys. Waypoints must be sorted by frame and non-empty.
 */
#include "path.h"

#include <algorithm>

namespace scenes {

namespace {

template <typename T>
T Hermite(T p0, T p1, T m0, T m1, float s) {
  float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (-2 * s3 + 3 * s2) + m1 * (s3 - s2);
}

float HermiteF(float p0, float p1, float m0, float m1, float s) {
  float s2 = s * s, s3 = s2 * s;
  return p0 * (2 * s3 - 3 * s2 + 1) + m0 * (s3 - 2 * s2 + s) + p1 * (-2 * s3 + 3 * s2) + m1 * (s3 - s2);
}

}  // namespace

Waypoint Path::At(float f) const {
  size_t n = w.size();
  // Outside the waypoints' frames the camera holds the first or last point.
  if (f <= w[0].frame) return w[0];
  if (f >= w[n - 1].frame) return w[n - 1];
  size_t i = 0;
  while (i + 1 < n && w[i + 1].frame <= f) i++;
  const Waypoint& a = w[i];
  const Waypoint& b = w[i + 1];
  // The segment before a cut holds its start point, so the camera jumps on the cut's frame.
  if (b.cut) return a;
  float span = float(b.frame - a.frame);
  float s = (f - a.frame) / span;
  // Tangents per frame, scaled to the segment; zero at the ends.
  // At a shot's first or last point the tangent looks at its own side only.
  auto tangent = [&](size_t k, auto get) {
    using T = decltype(get(w[0]));
    if (k == 0 || k + 1 >= n) return get(w[k]) * 0.0f;
    // A cut on either side makes the tangent one-sided; cuts on both sides make it zero.
    size_t lo = w[k].cut ? k : k - 1, hi = w[k + 1].cut ? k : k + 1;
    if (lo == hi) return get(w[k]) * 0.0f;
    T d = get(w[hi]) - get(w[lo]);
    return d * (1.0f / float(w[hi].frame - w[lo].frame));
  };
  auto eye = [](const Waypoint& p) { return p.eye; };
  auto tgt = [](const Waypoint& p) { return p.target; };
  Waypoint r;
  r.frame = int(f);
  // Tangents are per frame, so multiplying by the frame span rescales them to s running 0..1.
  r.eye = Hermite(a.eye, b.eye, tangent(i, eye) * span, tangent(i + 1, eye) * span, s);
  r.target = Hermite(a.target, b.target, tangent(i, tgt) * span, tangent(i + 1, tgt) * span, s);
  // Smoothstep: s = 0.25 gives 0.15625, and s = 0.5 gives 0.5.
  float ss = s * s * (3 - 2 * s);
  r.fov = a.fov + (b.fov - a.fov) * ss;
  r.roll = a.roll + (b.roll - a.roll) * ss;
  (void)HermiteF;
  return r;
}

void Path::Bake(int frames, std::vector<Key>* cam, std::vector<Key>* axes) const {
  cam->resize(frames);
  axes->resize(frames);
  for (int f = 0; f < frames; f++) {
    Waypoint p = At(float(f));
    // Keep the target within the distances the engine's camera uses.
    V3 d = p.target - p.eye;
    float l = Len(d);
    // With an eye-to-target distance of 170 and maxDistance 85, the target moves to the midpoint
    // along the same direction.
    if (l > maxDistance) p.target = p.eye + d * (maxDistance / l);
    CameraKeys(p.eye, p.target, p.fov, p.roll, &(*cam)[f], &(*axes)[f]);
  }
}

}  // namespace scenes
