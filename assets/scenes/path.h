// Smooth camera paths: cubic Hermite splines through hand-placed points at
// given frames, with tangents from the neighbours (zero at both ends, so the
// camera eases in and out).
#pragma once

#include <vector>

#include "model.h"

namespace scenes {

struct Waypoint {
  int frame;
  V3 eye, target;
  float fov;
  float roll = 0;
  // Starts a new shot: the camera jumps here from the previous point in one
  // frame, and the curves on either side do not bend toward each other.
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
