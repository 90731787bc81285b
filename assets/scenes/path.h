// Smooth camera paths: cubic Hermite splines through hand-placed points at
// given frames, with tangents from the neighbours (zero at both ends, so the
// camera eases in and out), and cuts where a key says so.
#pragma once

#include <vector>

#include "model.h"

namespace scenes {

struct Waypoint {
  int frame;
  V3 eye, target;
  float fov;
  float roll = 0;
  // The camera jumps to this key from the one before (a cut): nothing is
  // interpolated across the jump, and the keys on either side take their
  // tangents from their own side only.
  bool cut = false;
};

struct Path {
  std::vector<Waypoint> w;
  float maxDistance = 85;  // the target is kept within this of the eye
  // Camera and axes keys of every frame 0..frames-1.
  void Bake(int frames, std::vector<Key>* cam, std::vector<Key>* axes) const;
  Waypoint At(float frame) const;
};

}  // namespace scenes
