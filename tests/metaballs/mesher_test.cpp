#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "metaballs/blobs.h"
#include "metaballs/cases.h"
#include "metaballs/fields.h"
#include "metaballs/lattice.h"
#include "metaballs/mesh.h"
#include "window_walk.h"

namespace {

// The mesher as the program finds it at load: every static zero.
using window_walk::LoadFresh;

struct MeshCheck {
  bool closed_and_oriented = true;
  bool indices_valid = true;
  bool every_vertex_used = true;
};

// Every edge between two vertices belongs to exactly two triangles, which run
// along it in opposite directions.
MeshCheck Check(const MESH& m) {
  MeshCheck r;
  std::map<std::pair<int, int>, int> directed;
  std::vector<bool> used(m.Nb_Vtx, false);
  for (int i = 0; i < m.Nb_Polys; ++i) {
    const POLY& p = m.Mesh_Polys[i];
    for (int c = 0; c < 3; ++c) {
      if (p.Pt[c] >= m.Nb_Vtx) {
        r.indices_valid = false;
        continue;
      }
      used[p.Pt[c]] = true;
      directed[{p.Pt[c], p.Pt[(c + 1) % 3]}]++;
    }
  }
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) r.closed_and_oriented = false;
  }
  for (bool u : used) r.every_vertex_used = r.every_vertex_used && u;
  return r;
}

TEST(MeshStorage, PresetsAfterInit) {
  LoadFresh();
  EXPECT_EQ(Blob_Mesh.Nb_Vtx, 3000);
  EXPECT_EQ(Blob_Mesh.Nb_Polys, 2500);
  EXPECT_EQ(Blob_Mesh.Mesh_Flags, 0u);
  EXPECT_EQ(Blob_Mesh.Normal_Flags, 0u);
  EXPECT_EQ(Blob_Mesh.Mesh_Vertex, Static_Vertex);
  EXPECT_EQ(Blob_Mesh.Mesh_Normals, Static_Normals);
  EXPECT_EQ(Blob_Mesh.Mesh_Polys, Static_Polys);
  for (const POLY& p : Static_Polys) {
    ASSERT_EQ(p.ID, 0xFFFF);
    ASSERT_EQ(p.Nb_Pts, 3);
    ASSERT_EQ(p.Ptr, nullptr);
    ASSERT_EQ(p.Flags | p.Colors | p.Pt[0] | p.Pt[1] | p.Pt[2] | p.Pt[3] | p.Clipped, 0);
  }
  EXPECT_EQ(Blob.Nb_Blobs, 5);
  EXPECT_EQ(B_Rot, 0.0f);
  EXPECT_EQ(B_Phase, 0);
}

TEST(Fields, TablesAndEdgeValues) {
  LoadFresh();
  EXPECT_EQ(Blob_Table[0], 1.0f);
  EXPECT_GT(Blob_Table[255], 0.0f);
  EXPECT_LT(Blob_Table[255], 1e-3f);
  EXPECT_EQ(Blob_Table2[0], 0.0f);

  // One blob of radius 1 (index = d^2 * 256): ties round to even, 255.5 is beyond.
  Blob.Nb_Blobs = 1;
  Blob.Center[0] = {0, 0, 0};
  Blob.Inv_Radius2[0] = 256.0f;
  Blob.Threshold = 0.0f;
  struct Case { float d2_index; float expect; };
  const Case cases[] = {{0.0f, 1.0f}, {254.5f, Blob_Table[254]}, {255.5f, 0.0f}, {300.0f, 0.0f}};
  for (const Case& c : cases) {
    Slice[0] = std::sqrt(c.d2_index / 256.0f);
    Slice[1] = Slice[2] = 0.0f;
    // The test point's own d^2 may not be exact: recompute the index it gives.
    const float d2 = Slice[0] * Slice[0];
    if (d2 * 256.0f != c.d2_index) continue;
    EXPECT_EQ(Do_V(), c.expect) << c.d2_index;
  }
  Slice[0] = Slice[1] = Slice[2] = 0.0f;
  EXPECT_EQ(Do_V(), 1.0f);
  Blob.Nb_Blobs = 0;
  Blob.Threshold = 0.25f;
  EXPECT_EQ(Do_V(), -0.25f);

  // The map: beyond the sphere exactly -Threshold, at the origin 0.1 - Threshold.
  Blob.Nb_Blobs = 1;
  Blob.Radius[0] = 1.4f;
  MC_Set_Constants2(&Blob);
  Blob.Threshold = 0.95f;
  Blob.Center[0] = {0, 0, 0};
  Slice[0] = 1.5f;
  EXPECT_EQ(Do_V2(), -0.95f);
  Slice[0] = 0.0f;
  EXPECT_EQ(Do_V2(), 0.1f - 0.95f);

  // Blobify stops at eight.
  BLOB_SET full{};
  for (int i = 0; i < 10; ++i) MC_Blobify2(&full, 0.5f);
  EXPECT_EQ(full.Nb_Blobs, 8);
  MC_Blobify2(nullptr, 0.5f);
}

// A row of field values formed together (including the rows known to be one
// value without evaluating them) equals the field point by point, bit for
// bit, for both fields, on rows that cross the blobs' reach and the map's
// sphere and rows just beyond them; so do gradient normals formed together.
TEST(Fields, RowsAndNormalsTogetherEqualThePointByPointRoutines) {
  LoadFresh();
  std::mt19937 random(15);
  std::uniform_real_distribution<float> centre(-1.2f, 1.2f), coordinate(-2.5f, 2.5f);
  float ys[kLattice];
  for (int j = 0; j < kLattice; ++j) ys[j] = -2.5f + 0.15625f * static_cast<float>(j);
  int rows = 0, constant_rows = 0;
  for (float (*field)() : {Do_V, Do_V2}) {
    for (int set = 0; set < 40; ++set) {
      if (field == Do_V) {
        Init_Blobs_I();
        for (int n = 0; n < 5; ++n) Blob.Center[n] = {centre(random), centre(random), centre(random)};
      } else {
        Init_Blobs_III();
        Blob.Center[0] = {centre(random), centre(random), centre(random)};
      }
      for (int r = 0; r < 60; ++r) {
        const float x = coordinate(random), z = coordinate(random);
        float out[kLattice];
        const bool one_value = FieldRow(field, x, ys, z, 0xFFFFFFFFu, out);
        ++rows;
        constant_rows += one_value;
        for (int j = 0; j < kLattice; ++j) {
          Slice[0] = x, Slice[1] = ys[j], Slice[2] = z;
          const float expect = field();
          const float got = one_value ? out[0] : out[j];
          ASSERT_EQ(std::memcmp(&expect, &got, sizeof got), 0) << (field == Do_V ? "Do_V" : "Do_V2") << " set " << set
                                                             << " row " << r << " j " << j << ": " << got << " for "
                                                             << expect;
        }
      }
    }
  }
  // Both kinds of row were met.
  EXPECT_GT(constant_rows, rows / 10);
  EXPECT_LT(constant_rows, rows - rows / 10);

  // Gradient normals, several at once against one at a time.
  Init_Blobs_I();
  for (int n = 0; n < 5; ++n) Blob.Center[n] = {centre(random), centre(random), centre(random)};
  MC_Blob = &Blob_Mesh;
  constexpr int kCount = 203;
  for (int v = 0; v < kCount; ++v)
    Static_Vertex[v] = {centre(random) * 1.5f, centre(random) * 1.5f, centre(random) * 1.5f};
  Static_Vertex[7] = {9.0f, 9.0f, 9.0f};  // beyond every blob: (0, 0, 0)
  Compute_MC_Normals(kCount);
  std::vector<VECTOR> together(Static_Normals, Static_Normals + kCount);
  for (int v = 0; v < kCount; ++v) Compute_MC_Normal(v);
  EXPECT_EQ(std::memcmp(together.data(), Static_Normals, sizeof(VECTOR) * kCount), 0);
  EXPECT_TRUE(together[7].x == 0.0f && together[7].y == 0.0f && together[7].z == 0.0f);
}

TEST(Fields, NormalsWithoutDirectionAreZero) {
  LoadFresh();
  MESH m{};
  VECTOR v[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  VECTOR n[3];
  POLY p[1] = {};
  p[0].Pt[0] = 0, p[0].Pt[1] = 1, p[0].Pt[2] = 2;
  m.Mesh_Vertex = v, m.Mesh_Normals = n, m.Mesh_Polys = p, m.Nb_Vtx = 3, m.Nb_Polys = 1;
  Average_Normals(&m);
  EXPECT_EQ(m.Normal_Flags & 0x40, 0x40u);
  for (const VECTOR& x : n) EXPECT_TRUE(x.x == 0 && x.y == 0 && x.z == 0);
  m.Nb_Polys = 0;
  n[0] = {5, 5, 5};
  Average_Normals(&m);
  EXPECT_EQ(n[0].x, 0.0f);

  // Several at once: degenerate triangles and vertices only they use get
  // zero normals wherever they stand in the mesh.
  {
    VECTOR v6[6] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}};
    VECTOR n6[6];
    POLY p5[5] = {};
    const uint16_t corners[5][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 5}, {0, 3, 4}, {0, 4, 2}};
    for (int t = 0; t < 5; ++t) std::copy(corners[t], corners[t] + 3, p5[t].Pt);
    MESH m6{};
    m6.Mesh_Vertex = v6, m6.Mesh_Normals = n6, m6.Mesh_Polys = p5, m6.Nb_Vtx = 6, m6.Nb_Polys = 5;
    Average_Normals(&m6);
    const VECTOR faces[5] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int t = 0; t < 5; ++t) {
      EXPECT_EQ(p5[t].No.x, faces[t].x) << t;
      EXPECT_EQ(p5[t].No.y, faces[t].y) << t;
      EXPECT_EQ(p5[t].No.z, faces[t].z) << t;
    }
    const float third = 1.0f / std::sqrt(3.0f), half = 1.0f / std::sqrt(2.0f);
    const VECTOR vertices[6] = {{third, third, third}, {0, 0, 0},   {0, half, half},
                                {half, 0, half},       {half, half, 0}, {0, 0, 0}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(n6[i].x, vertices[i].x) << i;
      EXPECT_EQ(n6[i].y, vertices[i].y) << i;
      EXPECT_EQ(n6[i].z, vertices[i].z) << i;
    }
  }

  // A vertex no blob reaches gets a finite (zero) normal.
  MC_Blob = &m;
  Blob.Nb_Blobs = 1;
  Blob.Center[0] = {10, 10, 10};
  v[2] = {0, 0, 0};
  Compute_MC_Normal(2);
  EXPECT_TRUE(n[2].x == 0 && n[2].y == 0 && n[2].z == 0);
}

TEST(Lattice, SingleBlobIsAClosedSphere) {
  LoadFresh();
  Blob.Nb_Blobs = 0;
  MC_Blobify2(&Blob, 0.9f);
  Blob.Threshold = 0.3f;
  Do_MCube3(&Blob);
  const MeshCheck c = Check(Blob_Mesh);
  EXPECT_TRUE(c.closed_and_oriented);
  EXPECT_TRUE(c.indices_valid);
  EXPECT_TRUE(c.every_vertex_used);
  EXPECT_EQ(Blob_Mesh.Nb_Vtx, 270);
  EXPECT_EQ(Blob_Mesh.Nb_Polys, 536);
  // Outward normals: away from the centre.
  for (int i = 0; i < Blob_Mesh.Nb_Vtx; ++i) {
    const VECTOR& v = Static_Vertex[i];
    const VECTOR& n = Static_Normals[i];
    EXPECT_GT(v.x * n.x + v.y * n.y + v.z * n.z, 0.0f);
  }
  // Unchanged set: the same mesh again, vertex for vertex.
  std::vector<VECTOR> before(Static_Vertex, Static_Vertex + Blob_Mesh.Nb_Vtx);
  Do_MCube3(&Blob);
  ASSERT_EQ(Blob_Mesh.Nb_Vtx, 270);
  EXPECT_EQ(std::memcmp(before.data(), Static_Vertex, before.size() * sizeof(VECTOR)), 0);
}

TEST(Lattice, NoSurfaceGivesAnEmptyMesh) {
  LoadFresh();
  Blob.Threshold = 10.0f;
  Init_Blobs_I();
  Blob.Threshold = 10.0f;
  Do_MCube3(&Blob);
  EXPECT_EQ(Blob_Mesh.Nb_Vtx, 0);
  EXPECT_EQ(Blob_Mesh.Nb_Polys, 0);
}

TEST(Lattice, AMeshTooLargeStaysWithinStorage) {
  LoadFresh();
  Init_Blobs_I();
  Blob.Threshold = -1.0f;  // everything inside: the surface is the whole evaluated box
  Do_MCube3(&Blob);
  EXPECT_LE(Blob_Mesh.Nb_Vtx, kMaxBlobVertices);
  EXPECT_LE(Blob_Mesh.Nb_Polys, kMaxBlobPolys);
  EXPECT_GT(Blob_Mesh.Nb_Polys, 0);
  EXPECT_TRUE(Check(Blob_Mesh).indices_valid);
}

// A full-scan build evaluates k = 2 to 29 only: with a field inside
// everywhere, the inside set is exactly that, and k = 1, 30 and 31 count as
// outside.
TEST(Lattice, FullScanLeavesTheOuterSlicesOutside) {
  LoadFresh();
  Init_Blobs_III();
  Blob.Threshold = -1000.0f;
  Blob.Inv_Radius2[0] = 0.0f;  // no falloff: the field is positive everywhere
  Do_MCube4(&Blob);
  for (int e = 0; e < kColumns; ++e) ASSERT_EQ(Flags1[e], 0x3FFFFFFCu) << e;
  EXPECT_LE(Blob_Mesh.Nb_Vtx, kMaxBlobVertices);
  EXPECT_LE(Blob_Mesh.Nb_Polys, kMaxBlobPolys);
}

// A scan of `field` started by hand, as a full-scan build starts it, into an
// empty mesh (from the mesher as loaded when `fresh`).
void StartScan(float (*field)(), bool fresh = true) {
  if (fresh) LoadFresh();
  Init_Blobs_III();
  O_Blob = &Blob;
  MC_Blob = &Blob_Mesh;
  _Do_V_ = field;
  Blob_Mesh.Nb_Vtx = Blob_Mesh.Nb_Polys = 0;
  Slice_A = Raw_Slice[0], Slice_B = Raw_Slice[1];
}

// One lattice point with a field value of exactly +0 among outside points is
// inside (only the sign bit decides): its six crossing edges get vertices at
// the point itself. A value of -0 is outside.
float g_centre;
int g_calls;
float CentreField() {
  // Points come k, i, j in order over k 2..29, i and j 1..30: the centre
  // (16, 16, 16) is call 14 * 900 + 15 * 30 + 15.
  return g_calls++ == 14 * 900 + 15 * 30 + 15 ? g_centre : -1.0f;
}

TEST(Lattice, AFieldOfPlusZeroIsInside) {
  struct Case {
    float centre;
    bool inside;
  } cases[] = {{+0.0f, true}, {-0.0f, false}, {1e-30f, true}, {-1e-30f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.centre);
    StartScan(CentreField);
    for (int e = 0; e < kColumns; ++e) Flags1[e] = 0x3FFFFFFC;
    g_centre = c.centre, g_calls = 0;
    Emit_MC_Polys2();
    EXPECT_EQ((Flags1[16 * kLattice + 16] >> 16) & 1, c.inside ? 1u : 0u);
    EXPECT_EQ(Blob_Mesh.Nb_Vtx, c.inside ? 6 : 0);
    EXPECT_EQ(Blob_Mesh.Nb_Polys, c.inside ? 8 : 0);
    if (c.inside && c.centre == 0.0f) {
      for (int v = 1; v < Blob_Mesh.Nb_Vtx; ++v) {
        EXPECT_EQ(Static_Vertex[v].x, Static_Vertex[0].x);
        EXPECT_EQ(Static_Vertex[v].y, Static_Vertex[0].y);
        EXPECT_EQ(Static_Vertex[v].z, Static_Vertex[0].z);
      }
    }
  }
}

// The corner bits that inside points of a build's last slice (k = 31) leave
// for the slice after it are read by the cubes of the next build's second
// slice (k = 2): a surface there reappears as a crossing one build later.
float g_inside_at_top;
float TopPointField() {
  return Slice[2] == g_inside_at_top ? 1.0f : -1.0f;
}

TEST(Lattice, ALastSliceSurfaceReachesTheNextBuildsSecondSlice) {
  struct Case {
    bool top_inside;
    int vertices_next_build;
  } cases[] = {{true, 1}, {false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top_inside);
    StartScan(TopPointField);
    auto build = [](uint32_t column_word) {
      StartScan(TopPointField, false);
      std::memset(MC_Last_Flags, 0, sizeof MC_Last_Flags);
      Flags1[16 * kLattice + 16] = column_word;
      Emit_MC_Polys2();
    };
    // The top point (16, 16, 31) inside, or its column not evaluated.
    float z = MC_OFF_Z;
    for (int k = 1; k <= 31; ++k) z = z + MC_SCALE_Z;
    g_inside_at_top = z;
    build(c.top_inside ? 1u << 31 : 0u);
    ASSERT_EQ((Flags1[16 * kLattice + 16] >> 31) & 1, c.top_inside ? 1u : 0u);
    // Nothing evaluated: only the corner bits left behind make a crossing,
    // cube (16, 16, 2) with its corner 2 inside, whose z-edge from the far
    // corner gets a vertex.
    build(0u);
    EXPECT_EQ(Blob_Mesh.Nb_Vtx, c.vertices_next_build);
  }
}

TEST(Animation, SegmentBoundaries) {
  struct Case { float b; int phase; float rad; };
  const Case cases[] = {
      {0.0f, 1, 0.0f},
      {1.0f, 1, 1.0f},
      {std::nextafter(2.8f, 0.0f) /* the float nearest 2.8 lies below it */, 1, 1.0f},
      {3.0f, 3, 0.0f},
  };
  for (const Case& c : cases) {
    LoadFresh();
    B_Rot = c.b;
    Advance_Blobs();
    EXPECT_EQ(B_Phase, c.phase) << c.b;
    EXPECT_EQ(Rad, c.rad) << c.b;
  }
  LoadFresh();
  B_Rot = 2.8f;
  ASSERT_LT(static_cast<double>(2.8f), 2.8);
  Advance_Blobs();
  EXPECT_EQ(Rad, 1.0f);
  LoadFresh();
  B_Rot = 3.3f;
  ASSERT_LT(static_cast<double>(3.3f), 3.3);
  Advance_Blobs();
  EXPECT_EQ(B_Phase, 3);
  EXPECT_LT(Rad, 1.0f);
  EXPECT_GT(Rad, 0.99f);
  // b = 3.0: the first full-scan build puts the map constant on the axis.
  LoadFresh();
  B_Rot = 3.0f;
  Advance_Blobs();
  EXPECT_EQ(Blob.Center[0].x, 0.0f);
  EXPECT_EQ(Blob.Center[0].y, 0.0f);
  EXPECT_EQ(Blob.Center[0].z, 1.34f);
  // The first build after set-up: every centre on the vertical axis.
  LoadFresh();
  Advance_Blobs();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Blob.Center[i].x, 0.0f);
    EXPECT_EQ(Blob.Center[i].y, 0.0f);
  }
  EXPECT_EQ(Blob.Center[2].z, 0.0f);
  EXPECT_EQ(Blob.Center[3].z, 0.0f);
  // Segment 3 raises the threshold; falling back keeps it raised.
  LoadFresh();
  B_Rot = 2.99f;
  Advance_Blobs();
  EXPECT_GT(Blob.Threshold, 2.1f);
}

// The case tables resolve a face whose inside corners lie on a diagonal in
// one of two ways, and not the same way for every case: where the two cubes
// that share such a face resolve it differently, the surface has a hole
// there. True when the last build's inside set has such a face.
bool HasDisagreeingFace() {
  static const int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                   {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  // Whether case c keeps the inside corners of ambiguous face f apart.
  auto separates = [](int c, int f) {
    const int* q = kFaces[f];
    const int a = (c & MC_Masks[q[0]]) ? q[0] : q[1];
    const int n1 = (c & MC_Masks[q[0]]) ? q[1] : q[2], n2 = (c & MC_Masks[q[0]]) ? q[3] : q[0];
    auto edge = [](int x, int y) {
      for (int e = 0; e < 12; ++e)
        if ((MC_Edge_Corners[e][0] == x && MC_Edge_Corners[e][1] == y) ||
            (MC_Edge_Corners[e][0] == y && MC_Edge_Corners[e][1] == x))
          return e;
      return -1;
    };
    const int e1 = edge(a, n1), e2 = edge(a, n2);
    for (int p = 0; Poly_Order[c][p] != 0xFF; p += 3)
      for (int s = 0; s < 3; ++s) {
        const int u = Poly_Order[c][p + s], v = Poly_Order[c][p + (s + 1) % 3];
        if ((u == e1 && v == e2) || (u == e2 && v == e1)) return true;
      }
    return false;
  };
  auto ambiguous = [](int c, int f) {
    const int* q = kFaces[f];
    const bool a = c & MC_Masks[q[0]], b = c & MC_Masks[q[1]], d = c & MC_Masks[q[2]], e = c & MC_Masks[q[3]];
    return a == d && b == e && a != b;
  };
  auto inside = [](int i, int j, int k) {
    return i >= 1 && i <= 30 && j >= 1 && j <= 30 && k >= 1 && k <= 31 && ((Flags1[i * 32 + j] >> k) & 1);
  };
  static const int kOff[8][3] = {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1},
                                 {-1, -1, 0},  {0, -1, 0},  {0, 0, 0},  {-1, 0, 0}};
  auto cube_case = [&](int i, int j, int k) {
    int c = 0;
    for (int n = 0; n < 8; ++n)
      if (inside(i + kOff[n][0], j + kOff[n][1], k + kOff[n][2])) c |= MC_Masks[n];
    return c;
  };
  // Shared faces: (face of this cube, neighbour offset, face of the neighbour).
  static const int kShared[3][5] = {{5, 1, 0, 0, 4}, {3, 0, 1, 0, 2}, {1, 0, 0, 1, 0}};
  for (int i = 1; i <= 30; ++i)
    for (int j = 1; j <= 30; ++j)
      for (int k = 1; k <= 31; ++k) {
        const int c = cube_case(i, j, k);
        for (const auto& s : kShared) {
          const int ni = i + s[1], nj = j + s[2], nk = k + s[3];
          if (ni > 30 || nj > 30 || nk > 31 || !ambiguous(c, s[0])) continue;
          if (separates(c, s[0]) != separates(cube_case(ni, nj, nk), s[4])) return true;
        }
      }
  return false;
}

// The whole metaball window as the host drives it: every build within
// storage with finite normals, and closed and consistently oriented wherever
// the case tables agree on the faces the surface crosses.
TEST(Animation, WholeWindowGivesClosedMeshes) {
  LoadFresh();
  int largest_v = 0, largest_p = 0, disagreeing = 0;
  for (int frame = 6491; frame <= 7099; ++frame) {
    Advance_Blobs();
    const MeshCheck c = Check(Blob_Mesh);
    if (HasDisagreeingFace()) {
      ++disagreeing;
    } else {
      ASSERT_TRUE(c.closed_and_oriented) << "frame " << frame << " B_Rot " << B_Rot;
    }
    ASSERT_TRUE(c.indices_valid) << frame;
    ASSERT_TRUE(c.every_vertex_used) << frame;
    ASSERT_GT(Blob_Mesh.Nb_Polys, 0) << frame;
    for (int i = 0; i < Blob_Mesh.Nb_Vtx; ++i) {
      const VECTOR& n = Static_Normals[i];
      const float l = n.x * n.x + n.y * n.y + n.z * n.z;
      ASSERT_TRUE(std::isfinite(l)) << frame;
    }
    largest_v = std::max(largest_v, Blob_Mesh.Nb_Vtx);
    largest_p = std::max(largest_p, Blob_Mesh.Nb_Polys);
    B_Rot = static_cast<float>(static_cast<int32_t>(frame - 6490) * 0.0094);
  }
  EXPECT_GT(B_Rot, 5.7f);
  EXPECT_EQ(disagreeing, 2);
  RecordProperty("builds_with_disagreeing_faces", disagreeing);
  RecordProperty("largest_vertices", largest_v);
  RecordProperty("largest_polys", largest_p);
}

// Every build of the window, vertex for vertex and triangle for triangle,
// as the mesher first built them.
TEST(Animation, WholeWindowMeshesAsFirstBuilt) {
  static const uint64_t kDigests[] = {
#include "window_digests.inc"
  };
  static_assert(sizeof kDigests / sizeof kDigests[0] == window_walk::kLastFrame - window_walk::kFirstFrame + 1);
  bool same = true;  // reports the first build that differs only
  window_walk::Walk([&same](int frame) {
    if (!same) return;
    same = window_walk::MeshDigest(Blob_Mesh) == kDigests[frame - window_walk::kFirstFrame];
    EXPECT_TRUE(same) << "frame " << frame << ": " << Blob_Mesh.Nb_Vtx << " vertices, " << Blob_Mesh.Nb_Polys
                      << " triangles";
  });
}

}  // namespace
