// Camera paths: the spline through the hand-placed points, and shots cut
// apart by a point that starts a new one.
#include <gtest/gtest.h>

#include "path.h"

namespace scenes {
namespace {

Waypoint Point(int f, V3 eye, bool cut = false) { return {f, eye, eye + V3{1, 0, 0}, 1.4f, 0, cut}; }

// Eye x at every frame up to `frames`.
std::vector<float> EyeX(const Path& p, int frames) {
  std::vector<float> x;
  for (int f = 0; f < frames; f++) x.push_back(p.At(float(f)).eye.x);
  return x;
}

TEST(CameraPath, PointsAreHitAndEndsEase) {
  Path p;
  p.w = {Point(0, {0, 0, 0}), Point(10, {10, 0, 0}), Point(20, {30, 0, 0}), Point(30, {30, 5, 0})};
  for (auto& w : p.w) {
    EXPECT_FLOAT_EQ(p.At(float(w.frame)).eye.x, w.eye.x);
    EXPECT_FLOAT_EQ(p.At(float(w.frame)).eye.y, w.eye.y);
  }
  // Zero tangents at both ends; through the middle the neighbours' slope.
  EXPECT_NEAR(p.At(0.01f).eye.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.At(10.5f).eye.x - p.At(9.5f).eye.x, 1.5f, 0.05f);
}

// A cut jumps in one frame; neither shot bends toward the other, so what
// follows the cut does not move the camera before it, nor the reverse.
TEST(CameraPath, ACutKeepsTheShotsApart) {
  auto make = [](V3 farAway) {
    Path p;
    p.w = {Point(0, {0, 0, 0}), Point(10, {10, 0, 0}), Point(20, {20, 0, 0}), Point(21, farAway, true),
           Point(31, farAway + V3{10, 0, 0}), Point(41, farAway + V3{20, 0, 0})};
    return p;
  };
  Path a = make({500, 0, 0}), b = make({-500, 0, 0});
  EXPECT_EQ(EyeX(a, 21), EyeX(b, 21));
  for (int f = 21; f <= 41; f++) EXPECT_NEAR(a.At(float(f)).eye.x - 500, b.At(float(f)).eye.x + 500, 1e-3f) << f;
  // Each shot runs on at its own pace up to the cut and from it.
  EXPECT_NEAR(a.At(20).eye.x - a.At(19).eye.x, 1.0f, 0.05f);
  EXPECT_NEAR(a.At(22).eye.x - a.At(21).eye.x, 1.0f, 0.05f);
  EXPECT_FLOAT_EQ(a.At(21).eye.x - a.At(20).eye.x, 480.0f);
}

}  // namespace
}  // namespace scenes
