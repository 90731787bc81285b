// Camera paths of the scene generator: smooth through their keys, and a key
// marked as a cut is jumped to without anything in between.
#include <gtest/gtest.h>

#include "path.h"

namespace {

using scenes::Path;
using scenes::V3;

Path TwoShots(bool cut) {
  Path p;
  p.w.push_back({0, {0, 0, 0}, {10, 0, 0}, 1.2f});
  p.w.push_back({10, {5, 0, 0}, {15, 0, 0}, 1.2f});
  p.w.push_back({11, {100, 50, 0}, {100, 60, 0}, 1.0f, 0, cut});
  p.w.push_back({20, {104, 50, 0}, {104, 60, 0}, 1.0f});
  return p;
}

TEST(CameraPath, KeysAreHitAndEndsEase) {
  Path p;
  auto key = [](int f, V3 eye) { return scenes::Waypoint{f, eye, eye + V3{1, 0, 0}, 1.4f}; };
  p.w = {key(0, {0, 0, 0}), key(10, {10, 0, 0}), key(20, {30, 0, 0}), key(30, {30, 5, 0})};
  for (auto& w : p.w) {
    EXPECT_FLOAT_EQ(p.At(float(w.frame)).eye.x, w.eye.x);
    EXPECT_FLOAT_EQ(p.At(float(w.frame)).eye.y, w.eye.y);
  }
  // Zero tangents at both ends; through the middle the neighbours' slope.
  EXPECT_NEAR(p.At(0.01f).eye.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.At(10.5f).eye.x - p.At(9.5f).eye.x, 1.5f, 0.05f);
}

TEST(CameraPath, ACutHoldsTheShotBeforeItAndStartsTheNextOnItsKey) {
  Path p = TwoShots(true);
  // Each shot moves only between its own keys: no overshoot toward the
  // other shot's keys.
  for (float f = 0; f <= 10; f += 0.5f) {
    V3 e = p.At(f).eye;
    EXPECT_GE(e.x, 0) << f;
    EXPECT_LE(e.x, 5.0001f) << f;
    EXPECT_EQ(e.y, 0) << f;
  }
  for (float f = 11; f <= 20; f += 0.5f) {
    V3 e = p.At(f).eye;
    EXPECT_GE(e.x, 99.9999f) << f;
    EXPECT_LE(e.x, 104.0001f) << f;
  }
  // Between the two keys of the cut the first shot holds.
  EXPECT_EQ(p.At(10.5f).eye.x, 5);
  EXPECT_EQ(p.At(10.5f).fov, 1.2f);
  EXPECT_EQ(p.At(11).eye.x, 100);
  // Each shot keeps moving into and out of the cut (one-sided tangents),
  // rather than stopping on it.
  EXPECT_GT(p.At(10).eye.x - p.At(9.5f).eye.x, 0.05f);
  EXPECT_GT(p.At(11.5f).eye.x - p.At(11).eye.x, 0.05f);
}

TEST(CameraPath, UnmarkedKeysAreJoinedSmoothly) {
  // The same keys without the mark: the frames between them are
  // interpolated, and the first shot swings out toward the second.
  Path p = TwoShots(false);
  EXPECT_GT(p.At(10.5f).eye.x, 5);
  EXPECT_GT(p.At(10.5f).eye.y, 0);
}

}  // namespace
