// Projection, normal mapping and near-plane clipping.
#include <cmath>

#include "drawing_fixture.h"
#include "engine/clip.h"
#include "engine/project.h"

namespace {
const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}

using Projection = DrawingTest;

TEST_F(Projection, ScreenPositions) {
  QueltBSS.ProjX = 2.0f;
  QueltBSS.ProjY = 4.0f;
  struct Case {
    float v[3];
    float sx, sy;
  } cases[] = {
      {{0, 0, 5}, 160, 82},  {{-2.5f, 0, 5}, 0, 82},   {{2.5f, 0, 5}, 320, 82},
      {{0, -1.25f, 5}, 160, 0}, {{0, 1.25f, 5}, 160, 164}, {{0, 2.5f, 5}, 160, 246},
  };
  for (const Case& c : cases) {
    PROJ_VERTEX out;
    ProjectVertex(c.v, kIdentity, &out);
    EXPECT_FLOAT_EQ(out.sx, c.sx);
    EXPECT_FLOAT_EQ(out.sy, c.sy);
    EXPECT_FLOAT_EQ(out.z, c.v[2]);
  }
  // Translation and z = 0: infinities and NaNs, no trap.
  const float m[12] = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, -5};
  PROJ_VERTEX out;
  const float v[3] = {0, 0, 5};
  ProjectVertex(v, m, &out);
  EXPECT_EQ(out.z, 0.0f);
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_TRUE(std::isinf(out.sx));
  EXPECT_TRUE(std::isnan(out.sy));
}

TEST_F(Projection, OnlyUsedVerticesFromFirstVertex) {
  QueltBSS.ProjX = QueltBSS.ProjY = 1.0f;
  // Three vertices, stored unaligned, numbered from 100: only 101 is used.
  uint8_t raw[1 + 36];
  const float v[9] = {1, 1, 2, 3, 3, 6, 5, 5, 10};
  std::memcpy(raw + 1, v, 36);
  QueltBSS.FirstVertex = 100;
  QueltBSS.VertexUsed[101] = 1;
  PROJ_VERTEX* out = QueltBSS.ProjVertices + 100;
  out[0].sx = out[2].sx = -7.0f;
  ProjectVertices(raw + 1, 3, kIdentity, out);
  EXPECT_EQ(out[0].sx, -7.0f);
  EXPECT_EQ(out[2].sx, -7.0f);
  EXPECT_FLOAT_EQ(out[1].sx, 240.0f);
  EXPECT_FLOAT_EQ(out[1].sy, 123.0f);
}

TEST_F(Projection, EnvironmentMapAndRotatedNormals) {
  struct Case {
    float n[3];
    float u, v;
  } cases[] = {{{0, 0, 1}, 0.5f, 0.5f}, {{1, 0, 0}, 1.0f, 0.5f}, {{0, -1, 0}, 0.5f, 0.0f}};
  for (const Case& c : cases) {
    float uv[2];
    EnvMapUV(c.n, kIdentity, uv);
    EXPECT_EQ(uv[0], c.u);
    EXPECT_EQ(uv[1], c.v);
  }
  // A quarter turn about z, translation ignored; the third output stays.
  const float m[12] = {0, -1, 0, 9, 1, 0, 0, 9, 0, 0, 1, 9};
  const float n[6] = {1, 0, 0, 0, 0.6f, 0.8f};
  float out[6] = {0, 0, 42, 0, 0, 43};
  RotateNormals(reinterpret_cast<const uint8_t*>(n), 2, m, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_EQ(out[2], 42.0f);
  EXPECT_FLOAT_EQ(out[3], -0.6f);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[5], 43.0f);
}

// The clipper over FaceList entries built from camera-space points.
class Clipping : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    QueltBSS.ProjX = QueltBSS.ProjY = 1.0f;
    corners_.assign(64 * kCornerSize, 0);
    QueltBSS.SceneVertexTotal = 20;
    words_ = QueltBSS.FaceList;
  }
  // A face of corners with vertex numbers `first`.. at the given depths.
  void Face(uint32_t attr, const std::vector<float>& zs) {
    uintptr_t* e = words_;
    e[0] = attr;
    e[1] = zs.size();
    for (size_t i = 0; i < zs.size(); ++i) {
      const uint32_t n = next_++;
      QueltBSS.ProjVertices[n] = {static_cast<float>(n), 0, zs[i], 0, 0};
      uint8_t* c = &corners_[n * kCornerSize];
      SetCornerVertex(c, n);
      SetCornerUV(c, static_cast<float>(n), 0);
      e[2 + i] = reinterpret_cast<uintptr_t>(c);
    }
    e[2 + zs.size()] = e[2];
    words_ += zs.size() + 3;
    QueltBSS.FaceCount += 1;
  }
  // The vertex numbers of a CLIP_ENTRY's corners 0..n (the repeat included).
  static std::vector<uint32_t> Vertices(const uintptr_t* e) {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k <= ClipEntryCount(e); ++k) v.push_back(CornerVertex(ClipEntryCorner(e, k)));
    return v;
  }
  static const uintptr_t* Next(const uintptr_t* e) { return e + ClipEntryCount(e) + 3; }
  uintptr_t* words_;
  uint32_t next_ = 0;
};

TEST_F(Clipping, CornerOrdersForEveryCrossing) {
  Face(0x00010005, {1, 2, 3, 4});          // quad inside: vertices 0..3
  Face(0x00020005, {1, 0.05f, 0.01f});     // P0 inside: 4, 5, 6
  Face(0x00030005, {1, 1, 0.0f});          // P0, P1 inside: 7, 8, 9
  Face(0x00040005, {0.05f, 0.0f, -1.0f});  // all outside
  ClipNear();
  ASSERT_EQ(QueltBSS.ClipCount, 3u);
  const uintptr_t* e = QueltBSS.ClipList;
  EXPECT_EQ(Vertices(e), (std::vector<uint32_t>{1, 2, 3, 0, 1}));
  EXPECT_EQ(ClipEntryAttr(e), 0x00010005u);
  e = Next(e);
  // I01 (new 20), I20 (new 21), P0.
  EXPECT_EQ(Vertices(e), (std::vector<uint32_t>{20, 21, 4, 20}));
  EXPECT_EQ(ClipEntryAttr(e), 0x00020005u);
  e = Next(e);
  // P1, I12 (22), I20 (23), P0.
  EXPECT_EQ(Vertices(e), (std::vector<uint32_t>{8, 22, 23, 7, 8}));
  EXPECT_EQ(ClipEntryAttr(e), 0x00030005u);
}

TEST_F(Clipping, NewVertexLiesOnThePlane) {
  // From z = 1 (x = 0, u = 0) to z = -0.9 (x = 1, u = 1): t = 0.9 / 1.9.
  Face(7, {1, -0.9f, 1});
  QueltBSS.ProjVertices[1].x = 1.0f;
  ClipNear();
  ASSERT_EQ(QueltBSS.ClipCount, 1u);
  const PROJ_VERTEX& v = QueltBSS.ProjVertices[20];
  const float t = (0.1f - 1.0f) / (-0.9f - 1.0f);
  EXPECT_EQ(v.z, 0.1f);
  EXPECT_EQ(v.x, 0.0f + (1.0f - 0.0f) * t);
  EXPECT_EQ(v.sx, (v.x * (1.0f / 0.1f) + 1.0f) * 160.0f);
  EXPECT_EQ(v.sy, 82.0f);
  const Corner c = ClipEntryCorner(QueltBSS.ClipList, 0);
  EXPECT_EQ(CornerVertex(c), 20u);
  EXPECT_EQ(CornerU(c), 0.0f + (1.0f - 0.0f) * t);
}

// A worked example, by hand. ProjX 0.75 and ProjY 1.25 scale by 7.5 and
// 12.5 at z = 0.1. A (0.3, -0.2, 0.5) inside, B (-0.5, 0.28, -0.3) outside:
// t = 0.4 / 0.8 = 0.5, the point (-0.1, 0.04), on screen ((-0.75 + 1) * 160,
// (0.5 + 1) * 82) = (40, 123). B to C (1.3, -0.44, 0.9), measured from C:
// t = 0.8 / 1.2 = 2/3, the point (0.1, 0.04), on screen (280, 123). Either
// end's own projection, or a straight line between them on screen, lands
// elsewhere (A at 232, B at 360, C at 333.3).
TEST_F(Clipping, WorkedExampleOfClippedScreenPositions) {
  QueltBSS.ProjX = 0.75f;
  QueltBSS.ProjY = 1.25f;
  Face(9, {0.5f, -0.3f, 0.9f});
  const float at[3][5] = {{0.3f, -0.2f, 0.5f, 0.25f, 1.0f}, {-0.5f, 0.28f, -0.3f, 0.75f, 0.0f},
                          {1.3f, -0.44f, 0.9f, 1.0f, 0.25f}};
  for (uint32_t n = 0; n < 3; ++n) {
    QueltBSS.ProjVertices[n] = {at[n][0], at[n][1], at[n][2], -1, -1};
    SetCornerUV(&corners_[n * kCornerSize], at[n][3], at[n][4]);
  }
  ClipNear();
  ASSERT_EQ(QueltBSS.ClipCount, 1u);
  EXPECT_EQ(Vertices(QueltBSS.ClipList), (std::vector<uint32_t>{20, 21, 2, 0, 20}));
  struct Want {
    float x, y, sx, sy, u, v;
  } want[2] = {{-0.1f, 0.04f, 40, 123, 0.5f, 0.5f}, {0.1f, 0.04f, 280, 123, 1.0f - 0.25f / 1.5f, 0.25f / 3}};
  for (uint32_t k = 0; k < 2; ++k) {
    const PROJ_VERTEX& v = QueltBSS.ProjVertices[20 + k];
    const Corner c = ClipEntryCorner(QueltBSS.ClipList, k);
    EXPECT_NEAR(v.x, want[k].x, 1e-6) << k;
    EXPECT_NEAR(v.y, want[k].y, 1e-6) << k;
    EXPECT_EQ(v.z, 0.1f) << k;
    EXPECT_NEAR(v.sx, want[k].sx, 1e-3) << k;
    EXPECT_NEAR(v.sy, want[k].sy, 1e-3) << k;
    EXPECT_NEAR(CornerU(c), want[k].u, 1e-6) << k;
    EXPECT_NEAR(CornerV(c), want[k].v, 1e-6) << k;
  }
}

TEST_F(Clipping, NeighboursWalkingASharedEdgeGetTheSamePoint) {
  // Two triangles share the edge P-Q, which crosses the plane; one walks it
  // from P to Q, the other from Q to P. Their new points must be bit for bit
  // the same, or a crack opens between them on screen.
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int mismatches = 0;
  for (int round = 0; round < 200; ++round) {
    QueltBSS.FaceCount = 0;
    words_ = QueltBSS.FaceList;
    const float p[5] = {next(-3, 3), next(-3, 3), next(0.1f, 9), next(0, 64), next(0, 64)};
    const float q[5] = {next(-3, 3), next(-3, 3), next(-9, 0.09f), next(0, 64), next(0, 64)};
    // Vertices: 0 = P (inside), 1 = Q (outside), 2 and 3 the triangles' apexes (inside).
    const float* at[4] = {p, q, p, p};
    for (uint32_t n = 0; n < 4; ++n) {
      QueltBSS.ProjVertices[n] = {at[n][0] + (n > 1 ? n : 0), at[n][1], at[n][2], 0, 0};
    }
    auto corner = [this](uint32_t slot, uint32_t vertex, const float* uv) {
      uint8_t* c = &corners_[slot * kCornerSize];
      SetCornerVertex(c, vertex);
      SetCornerUV(c, uv[0], uv[1]);
      return reinterpret_cast<uintptr_t>(c);
    };
    const float apex[2] = {1, 1};
    const uintptr_t faceA[3] = {corner(0, 0, p + 3), corner(1, 1, q + 3), corner(2, 2, apex)};
    const uintptr_t faceB[3] = {corner(3, 1, q + 3), corner(4, 0, p + 3), corner(5, 3, apex)};
    for (const uintptr_t* f : {faceA, faceB}) {
      uintptr_t* e = words_;
      e[0] = 1;
      e[1] = 3;
      for (int i = 0; i < 3; ++i) e[2 + i] = f[i];
      e[5] = e[2];
      words_ += 6;
      QueltBSS.FaceCount += 1;
    }
    ClipNear();
    ASSERT_EQ(QueltBSS.ClipCount, 2u);
    // Face A makes the P-Q point first (vertex 20); face B's comes first in
    // its own list, after face A's two new vertices (vertex 22).
    const PROJ_VERTEX& a = QueltBSS.ProjVertices[20];
    const PROJ_VERTEX& b = QueltBSS.ProjVertices[22];
    const Corner ca = ClipEntryCorner(QueltBSS.ClipList, 0);
    const Corner cb = ClipEntryCorner(Next(QueltBSS.ClipList), 0);
    ASSERT_EQ(CornerVertex(ca), 20u);
    ASSERT_EQ(CornerVertex(cb), 22u);
    if (a.x != b.x || a.y != b.y || a.sx != b.sx || a.sy != b.sy || CornerU(ca) != CornerU(cb) ||
        CornerV(ca) != CornerV(cb)) {
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(Clipping, PlaneItselfAndNaNAreInside) {
  Face(1, {0.1f, -1.0f, 2.0f});
  Face(2, {NAN, 1, 1});
  ClipNear();
  ASSERT_EQ(QueltBSS.ClipCount, 2u);
  const uintptr_t* e = QueltBSS.ClipList;
  // Corner 0 at z = 0.1 is inside; the edge to corner 1 yields a point on it.
  EXPECT_EQ(ClipEntryCount(e), 4u);
  EXPECT_EQ(Vertices(Next(e)), (std::vector<uint32_t>{4, 5, 3, 4}));
}

TEST_F(Clipping, EverythingBehindGivesNoEntries) {
  Face(1, {0.0f, 0.0f, 0.0f});
  Face(2, {-5.0f, -5.0f, 0.09f, -1.0f});
  ClipNear();
  EXPECT_EQ(QueltBSS.ClipCount, 0u);
}
