// The two scenes' content: geometry, animation and camera, before numbering.
#pragma once

#include <string>
#include <vector>

#include "model.h"

namespace scenes {

// Part one's fixed counts per object (polygons; vertices and corners where
// the engine fixes them).
struct ObjectPlan {
  int polys;
  int verts = -1, corners = -1;  // -1: free
};

struct Part1 {
  Scene scene;
  std::vector<ObjectPlan> plan;
  V3 emitter;        // object 1's emitter point (local coordinates)
  int liftObject;    // the object whose stream takes the remaining bytes
  Key liftA, liftB;  // its two resting keys
  // Faces of an object lying wholly inside a box that the camera cannot see
  // on frames [first, last] (a room left behind a wall): kept out of the
  // visible sets there, where a pixel-row crack along a joint of the nearer
  // wall could let one in and the painter's order then drew all of it.
  struct Unseen {
    V3 lo, hi;
    int first, last;
    int object = 0;
  };
  std::vector<Unseen> unseen;
};

Part1 BuildPart1();

struct Part2 {
  Scene scene;
  int tuneObject;
  Key tuneA, tuneB;
};

Part2 BuildPart2();

}  // namespace scenes
