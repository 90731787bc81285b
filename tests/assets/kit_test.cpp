// The scene generator's building kit: rooms whose sides do not divide
// evenly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit.h"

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

}  // namespace
