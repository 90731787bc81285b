/*
 * Checks the marching-cubes tables that Build_MCube_Tab fills. Poly_Order holds each corner case's
 * triangles as triples of edge numbers, ended by 0xFF, and Edge_Order lists the case's crossing
 * edges. The tests rebuild the crossing edges from MC_Masks and MC_Edge_Corners, then check
 * triangle counts, edge order, winding and a few known cases.
 */
#include "metaballs/cases.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace {

// Corner positions of the unit cube (corner 6 at the far corner (1, 1, 1)).
constexpr float kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// Reads triples until the 0xFF marker, so it relies on every row ending with one; the first test
// checks that bytes 16 to 31 are always 0xFF.
std::vector<std::array<int, 3>> Triangles(int c) {
  std::vector<std::array<int, 3>> out;
  for (int p = 0; Poly_Order[c][p] != 0xFF; p += 3)
    out.push_back({Poly_Order[c][p], Poly_Order[c][p + 1], Poly_Order[c][p + 2]});
  return out;
}

class CaseTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Build_MCube_Tab(); }
};

// Cases 0 and 255 cross no edge and have no triangles. The other 254 cases have one to five
// triangles, so 15 bytes plus a marker fit in the first 16 bytes of a row.
TEST_F(CaseTables, TriangleCountsPerCase) {
  std::map<size_t, int> histogram;
  for (int c = 1; c < 255; ++c) histogram[Triangles(c).size()]++;
  EXPECT_EQ(histogram, (std::map<size_t, int>{{1, 16}, {2, 50}, {3, 88}, {4, 76}, {5, 24}}));
  for (int c : {0, 255}) {
    for (uint8_t b : Poly_Order[c]) EXPECT_EQ(b, 0xFF);
    for (uint8_t b : Edge_Order[c]) EXPECT_EQ(b, 0xFF);
  }
  for (int c = 0; c < 256; ++c)
    for (int b = 16; b < 32; ++b) EXPECT_EQ(Poly_Order[c][b], 0xFF);
}

TEST_F(CaseTables, EdgesAreTheCrossingEdgesInVisitOrder) {
  for (int c = 1; c < 255; ++c) {
    std::set<int> crossing, named;
    for (int e = 0; e < 12; ++e) {
      // An edge crosses the surface when its two corners differ in being inside.
      const bool a = c & MC_Masks[MC_Edge_Corners[e][0]], b = c & MC_Masks[MC_Edge_Corners[e][1]];
      if (a != b) crossing.insert(e);
    }
    for (const auto& t : Triangles(c)) named.insert(t.begin(), t.end());
    EXPECT_EQ(named, crossing) << "case " << c;
    std::vector<int> expected;
    for (uint8_t m : MC_Order)
      if (crossing.count(m)) expected.push_back(m);
    std::vector<int> listed;
    for (uint8_t m : Edge_Order[c])
      if (m != 0xFF) listed.push_back(m);
    EXPECT_EQ(listed, expected) << "case " << c;
  }
}

// Puts each vertex at its edge's midpoint and takes the triangle's normal as a cross product. The
// gradient, at the centroid, of the trilinear blend of ±1 corner values must point against that
// normal.
TEST_F(CaseTables, TrianglesFaceFromInsideToOutside) {
  for (int c = 1; c < 255; ++c) {
    for (const auto& t : Triangles(c)) {
      float p[3][3];
      for (int v = 0; v < 3; ++v)
        for (int a = 0; a < 3; ++a)
          p[v][a] = 0.5f * (kCorner[MC_Edge_Corners[t[v]][0]][a] + kCorner[MC_Edge_Corners[t[v]][1]][a]);
      const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const float w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
      const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      // The trilinear field (+1 inside, -1 outside) falls along the normal.
      float g[3] = {0, 0, 0};
      const float cx = (p[0][0] + p[1][0] + p[2][0]) / 3, cy = (p[0][1] + p[1][1] + p[2][1]) / 3,
                  cz = (p[0][2] + p[1][2] + p[2][2]) / 3;
      for (int k = 0; k < 8; ++k) {
        const float v = c & MC_Masks[k] ? 1.0f : -1.0f;
        // Each corner's weight along an axis is the coordinate if the corner has 1 there, else one
        // minus it; differentiating along x leaves ±wy * wz.
        const float wx = kCorner[k][0] ? cx : 1 - cx, wy = kCorner[k][1] ? cy : 1 - cy, wz = kCorner[k][2] ? cz : 1 - cz;
        g[0] += v * (kCorner[k][0] ? 1 : -1) * wy * wz;
        g[1] += v * (kCorner[k][1] ? 1 : -1) * wx * wz;
        g[2] += v * (kCorner[k][2] ? 1 : -1) * wx * wy;
      }
      const float dir = -(n[0] * g[0] + n[1] * g[1] + n[2] * g[2]);
      EXPECT_GT(dir, 0.0f) << "case " << c;
    }
  }
}

TEST_F(CaseTables, CanonicalExamples) {
  using T = std::vector<std::array<int, 3>>;
  EXPECT_EQ(Triangles(1), (T{{0, 3, 8}}));
  // Case 254 is the complement of case 1: the same edges with the winding reversed. Case 222
  // complements case 33, but besides the two reversed triangles it adds two that join them.
  EXPECT_EQ(Triangles(254), (T{{0, 8, 3}}));
  EXPECT_EQ(Triangles(33), (T{{0, 3, 8}, {4, 5, 9}}));
  EXPECT_EQ(Triangles(222), (T{{0, 8, 3}, {4, 9, 5}, {4, 0, 9}, {4, 8, 0}}));
}

}  // namespace
