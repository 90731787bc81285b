// The scene generator's building kit and its visibility pass: rooms whose
// sides do not divide evenly, faces at the screen's edges and at the near
// plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit.h"
#include "visibility.h"

namespace {

using namespace scenes;

// A room 239 units wide in cells of 40: the far walls are laid out from the
// far end, the floor from the near one, so the shared corners came out a
// float step apart as two vertices.
TEST(Room, FarWallsAndFloorShareTheirCorners) {
  for (V3 hi : {V3{239, 280, 210}, V3{280, 239, 210}, V3{239, 239, 211}}) {
    Object ob;
    RoomSpec r;
    r.lo = {-555, 190, 150};
    r.hi = r.lo + hi;
    r.cell = r.fcell = 40;
    r.rows = 5;
    Room(ob, r);
    int twins = 0;
    for (size_t a = 0; a < ob.verts.size(); a++)
      for (size_t b = a + 1; b < ob.verts.size(); b++) {
        const V3 d = ob.verts[a] - ob.verts[b];
        twins += Dot(d, d) < 1e-6f;
      }
    EXPECT_EQ(twins, 0) << "room " << hi.x << " x " << hi.y << " x " << hi.z;
    // Every corner names a vertex, and every vertex is used.
    std::vector<int> uses(ob.verts.size(), 0);
    for (auto& p : ob.polys)
      for (auto& c : p.c) {
        ASSERT_GE(c.vi, 0);
        ASSERT_LT(size_t(c.vi), ob.verts.size());
        uses[size_t(c.vi)]++;
      }
    EXPECT_EQ(std::count(uses.begin(), uses.end(), 0), 0);
    // Later polygons weld onto the room's snapped corners.
    const size_t n = ob.verts.size();
    ob.AddPoly({r.lo, {r.hi.x, r.lo.y, r.lo.z}, {r.hi.x, r.lo.y, r.lo.z - 10}}, {{{0, 0}}, {{1, 0}}, {{1, 1}}}, 0);
    EXPECT_EQ(ob.verts.size(), n + 1);
  }
}

// An eye at the origin looking along +z with a field of view of 90 degrees
// (at depth 100, screen x is (x / 100 + 1) * 160), and one empty object.
Scene EyeAtOrigin() {
  Scene s;
  s.frames = 1;
  Key cam;
  cam.m = {1, 3.14159265f / 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  s.cam = {cam};
  s.axes = {IdentityKey()};
  Object ob;
  ob.keys = {IdentityKey()};
  s.objects.push_back(ob);
  return s;
}

// One quad at depth 100 in front of that eye.
Scene OneQuad(float x0, float x1) {
  Scene s = EyeAtOrigin();
  s.objects[0].AddPoly({{x0, 20, 100}, {x1, 20, 100}, {x1, -20, 100}, {x0, -20, 100}},
                       {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}, 0);
  return s;
}

TEST(Visibility, FacesJustPastTheScreensEdgeAreListedApart) {
  struct Case {
    float x0, x1;
    bool onScreen, edge;
  } cases[] = {
      {-10, 10, true, false},     // in the middle
      {99, 150, true, false},     // over the right edge
      {100.05f, 150, false, true},  // starts a tenth of a pixel past it
      {110, 150, false, false},   // well past it
      {-150, -100.05f, false, true},  // the same past the left edge
  };
  for (const Case& c : cases) {
    const auto ticks = RenderTicks(OneQuad(c.x0, c.x1), 0, 0, false, {}, true);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(!ticks[0].polys.empty(), c.onScreen) << c.x0 << ".." << c.x1;
    EXPECT_EQ(!ticks[0].edge.empty(), c.edge) << c.x0 << ".." << c.x1;
  }
}

// Two triangles share an edge that runs through the near plane. Each clips
// it on its own, walking it the other way round; the new points must agree
// to the bit, or the raster opens a crack along the edge.
TEST(Visibility, TrianglesSharingAnEdgeThroughTheNearPlaneLeaveNoCrack) {
  uint32_t seed = 2024;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / 16777216.0f;
  };
  int cracks = 0, drawn = 0;
  for (int round = 0; round < 3000; round++) {
    // The edge crosses the plane (z = 0.1) on screen.
    const V3 c{next(-0.08f, 0.08f), next(-0.05f, 0.05f), 0.1f};
    const V3 d{next(-2, 2), next(-1.5f, 1.5f), 1};
    const V3 p = c + d * next(0.5f, 6), q = c - d * next(0.05f, 2);
    const V3 side = Norm(V3{-d.y, d.x, 0}) * next(0.3f, 2);
    const V3 a = p + side, b = p - side;
    Scene s = EyeAtOrigin();
    Object& ob = s.objects[0];
    const bool flip = round & 1;
    ob.AddPoly(flip ? std::vector<V3>{q, p, a} : std::vector<V3>{p, q, a}, {{{0, 0}}, {{1, 0}}, {{1, 1}}}, 0);
    ob.AddPoly(flip ? std::vector<V3>{p, q, b} : std::vector<V3>{q, p, b}, {{{0, 0}}, {{1, 0}}, {{1, 1}}}, 0);
    std::vector<int> ids;
    std::vector<float> invz;
    RenderIds(s, 0, false, {}, &ids, &invz);
    const int w = 320, h = 200;
    for (int y = 0; y < h; y++)
      for (int x = 1; x + 1 < w; x++) {
        const int l = ids[y * w + x - 1], m = ids[y * w + x], r = ids[y * w + x + 1];
        drawn += m >= 0;
        cracks += m < 0 && l >= 0 && r >= 0 && l != r;
      }
  }
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(cracks, 0);
}

}  // namespace
