// The frame routine over a small scene: camera set-up, projection, the face
// list, clipping, the sort and the dispatch rules of both parts.
#include "engine/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/backdrop.h"
#include "engine/entry.h"
#include "engine/pacing.h"
#include "engine/screen.h"
#include "engine/spans.h"
#include "engine/state.h"
#include "engine/textures.h"
#include "engine/zspan.h"
#include "platform/machine.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

struct V3 {
  float x, y, z;
};
// A polygon of the test scene: material and scene-wide vertex numbers.
struct Face {
  uint16_t material;
  std::vector<uint32_t> vertices;
};

// Camera at (0, 0, -5) looking along +z with a 90 degree field of view:
// ProjX = 1, so object x = +-1 at z = 0 lands on columns 128 and 192.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::hl::start();
    // Room for every 8-bit material; the bank holds the first 81 unless a
    // test says otherwise. Slot k is all colour (100 + k) mod 256.
    bank_ = static_cast<uint8_t*>(std::aligned_alloc(65536, size_t{256} * 65536));
    for (int k = 0; k < 256; ++k) std::memset(bank_ + static_cast<size_t>(k) * 65536, 100 + k, 65536);
  }
  void TearDown() override {
    std::free(bank_);
    pc::hl::stop();
  }

  // Objects: each a list of vertices and faces; the object keys translate.
  void Build(const std::vector<std::vector<V3>>& verts, const std::vector<std::vector<Face>>& faces,
             const std::vector<V3>& moves = {}) {
    SceneSpec spec;
    spec.frames = 8;
    spec.objects.clear();
    spec.kinds = {TRACK_CAMERA, TRACK_AXES};
    for (size_t o = 0; o < verts.size(); ++o) {
      uint16_t corners = 0;
      for (const Face& f : faces[o]) corners += static_cast<uint16_t>(f.vertices.size());
      spec.objects.push_back({static_cast<uint16_t>(verts[o].size()),
                              static_cast<uint16_t>(faces[o].size()), corners});
      spec.kinds.push_back(TRACK_OBJECT);
    }
    spec.streams.assign(spec.kinds.size(), {});
    const float camera[12] = {5.0f, 1.5707964f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int f = 0; f < 8; ++f) {
      spec.streams[0].push_back({std::vector<float>(camera, camera + 12)});
      spec.streams[1].push_back({std::vector<float>(identity, identity + 12)});
      for (size_t o = 0; o < verts.size(); ++o) {
        std::vector<float> k(identity, identity + 12);
        if (o < moves.size()) k[3] = moves[o].x, k[7] = moves[o].y, k[11] = moves[o].z;
        spec.streams[2 + o].push_back({k});
      }
    }
    file_ = playback_test::Build(spec);
    // Geometry into the MSH2 arrays.
    size_t v = spec.vertices_at, p = spec.polys_at, c = spec.corners_at;
    uint32_t corner = 0;
    for (size_t o = 0; o < verts.size(); ++o) {
      for (const V3& x : verts[o]) {
        Put(v, x.x), Put(v + 4, x.y), Put(v + 8, x.z);
        v += 12;
      }
      for (const Face& f : faces[o]) {
        Put32(p, corner);
        Put32(p + 4, static_cast<uint32_t>(f.vertices.size()));
        std::memcpy(&file_.b[p + 26], &f.material, 2);
        p += 28;
        for (size_t k = 0; k < f.vertices.size(); ++k) {
          Put32(c, f.vertices[k]);
          Put(c + 4, 1.0f);  // normal (1, 0, 0)
          Put(c + 16, k == 2 || k == 3 ? 1.0f : 0.0f);
          Put(c + 20, k == 1 || k == 2 ? 1.0f : 0.0f);
          c += 24;
          ++corner;
        }
      }
    }
    UseScene(file_);
    ParseScene();
    for (int32_t& h : S.HoldCount) h = -1;
    SetScreenSize(0);
    std::memset(ClearFlags, 1, sizeof ClearFlags);
    S.DrawBuffer = S.BackBuffer;
    S.MailboxPtr = &mail_;
    mail_.Do_Blob = 1;
    S.TextureBase = bank_;
    S.TextureSlots = 81;
    S.RenderType = RENDER_MAPPING;
    BuildReciprocals();
    FillZBuffer();
    Part2Active = 0;
    ResetAnimTextures();
    // Every polygon visible from the first tick on.
    for (uint32_t n = 0; n < S.ScenePolyCount; ++n) S.PolyVisible[n] = 1;
    S.VisibilityCursor = nullptr;
  }
  void Put(size_t at, float x) { std::memcpy(&file_.b[at], &x, 4); }
  void Put32(size_t at, uint32_t x) { std::memcpy(&file_.b[at], &x, 4); }

  static uint8_t Pixel(int x, int y) { return S.BackBuffer[y * 320 + x]; }
  static uint8_t Slot(uint32_t k) { return static_cast<uint8_t>(100 + k); }

  // A square of half-size h at depth offset dz, corners running down the left.
  static std::vector<V3> Square(float h, float dz = 0, float dx = 0) {
    return {{dx - h, -h, dz}, {dx - h, h, dz}, {dx + h, h, dz}, {dx + h, -h, dz}};
  }

  // Faces behind the eye, never drawn (one by default): the faces under
  // test are numbered from 1, so their flat colour differs from the cleared
  // frame's 0.
  void BuildAfterHidden(std::vector<V3> verts, std::vector<Face> faces, uint32_t hidden = 1) {
    for (Face& f : faces)
      for (uint32_t& v : f.vertices) v += 4;
    std::vector<V3> v = Square(1, -6);
    v.insert(v.end(), verts.begin(), verts.end());
    faces.insert(faces.begin(), hidden, {5, {0, 1, 2, 3}});
    Build({v}, {faces});
  }

  Bytes file_;
  VARN_INFOS mail_{};
  uint8_t* bank_ = nullptr;
};

TEST_F(RenderTest, TexturedSquareIsProjectedAndMapped) {
  Build({Square(1)}, {{{5, {0, 1, 2, 3}}}});
  RenderFrame(true);
  EXPECT_FLOAT_EQ(S.EyePos[2], -5.0f);
  EXPECT_NEAR(S.ProjX, 1.0f, 1e-6);
  // Columns 128..191, rows from 82 - 0.2 * 82 * ProjY / ProjX ... just inside.
  EXPECT_EQ(Pixel(160, 82), 105);
  EXPECT_EQ(Pixel(128, 82), 105);
  EXPECT_EQ(Pixel(191, 82), 105);
  EXPECT_EQ(Pixel(127, 82), 0);
  EXPECT_EQ(Pixel(192, 82), 0);
  EXPECT_EQ(S.ClipCount, 1u);
}

TEST_F(RenderTest, DispatchRules) {
  // Face 1 of material 5 on the left, face 2 of material 255 on the right.
  std::vector<V3> v = Square(0.5f, 0, -1);
  for (V3 x : Square(0.5f, 0, 1)) v.push_back(x);
  BuildAfterHidden(v, {{5, {0, 1, 2, 3}}, {255, {4, 5, 6, 7}}});
  RenderFrame(true);
  EXPECT_EQ(Pixel(128, 82), Slot(5));
  EXPECT_EQ(Pixel(192, 82), 2);  // flat in its face number
  // Flat render type: every face in its face number.
  S.RenderType = RENDER_FLAT;
  RenderFrame(true);
  EXPECT_EQ(Pixel(128, 82), 1);
  EXPECT_EQ(Pixel(192, 82), 2);
  S.RenderType = RENDER_MAPPING;
  // Solid faces are colour 0xA4, in radix and z mode alike.
  S.SolidFaces[1] = 1;
  RenderFrame(true);
  EXPECT_EQ(Pixel(128, 82), 0xA4);
  S.ZMode = 1;
  RenderFrame(true);
  EXPECT_EQ(Pixel(128, 82), 0xA4);
  S.SolidFaces[1] = 0;
  // Z mode: the textured face goes through the z-buffer, which is cleared first.
  RenderFrame(true);
  EXPECT_EQ(Pixel(128, 82), Slot(5));
  EXPECT_EQ(S.ZBuffer[82 * 320 + 128], 5 * 65536);
  EXPECT_EQ(S.ZBuffer[82 * 320 + 10], kZClear);
}

// Materials whose number lies past the bank's 81 slots go down the rules like
// any other; only a rule that reads a slot the bank does not hold falls back
// to the flat fill in the face's number.
TEST_F(RenderTest, MaterialsPastTheBankFollowTheRules) {
  constexpr int kFlat = -1, kBlend = 0x5A;
  struct Case {
    uint16_t material;
    uint32_t slots;   // slots the bank holds
    bool solid, zMode, partTwo;
    int32_t animFrame;
    int want;         // the pixel, or kFlat: face 1's flat colour
    bool depth;       // the z-buffer took the face's depth
  } cases[] = {
      {100, 81, true, false, false, 0, 0xA4, false},
      {100, 81, true, true, false, 0, 0xA4, false},
      {100, 81, false, false, false, 0, kFlat, false},
      {100, 256, false, false, false, 0, Slot(100), false},
      {100, 256, false, true, false, 0, Slot(100), true},
      {0x13C, 81, false, false, false, 0, Slot(79), false},  // the animated slot of the first frame
      {0xFE, 256, false, false, false, 0, kBlend, false},
      {0xFE, 256, false, false, false, 4999, kBlend, false},
      {0xFE, 256, false, false, false, 5000, Slot(0xFE), false},
      {0xFE, 81, false, false, false, 0, kFlat, false},
      {0x103, 256, false, false, false, 0, kFlat, false},  // masked, but slot 0x103 is past any bank
      {100, 256, false, false, true, 0, Slot(100), true},
      {100, 81, false, false, true, 0, kFlat, false},
      {100, 81, true, false, true, 0, kFlat, false},  // part two ignores the face flags
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "material " << c.material << " slots " << c.slots << " z " << c.zMode
                                      << " part two " << c.partTwo << " frame " << c.animFrame);
    BuildAfterHidden(Square(1), {{c.material, {0, 1, 2, 3}}});
    std::memset(S.BlendTable, kBlend, sizeof S.BlendTable);
    S.TextureSlots = c.slots;
    S.SolidFaces[1] = c.solid;
    S.ZMode = c.zMode;
    S.AnimFrame = c.animFrame;
    Part2Active = c.partTwo;
    RenderFrame(!c.partTwo);
    Part2Active = 0;
    EXPECT_EQ(Pixel(160, 90), c.want == kFlat ? 1 : c.want);
    EXPECT_EQ(S.ZBuffer[90 * 320 + 160], c.depth ? 5 * 65536 : kZClear);
  }
}

// Which filler draws a textured face, by the rules after the material ones.
// The face turns away to the right, so the fillers' perspective steps differ,
// and its texture runs along both u and v. Each frame must be what the
// chosen filler draws of the same entry, with the same page and scroll.
TEST_F(RenderTest, FaceFlagsChooseTheFiller) {
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c) bank_[5 * 65536 + r * 256 + c] = static_cast<uint8_t>(c + 3 * r);
  const std::vector<V3> slanted = {{-1, -1, -2}, {-1, 1, -2}, {1, 1, 2}, {1, -1, 2}};
  constexpr int32_t kMark = 0x12345;
  enum Flag { kNone, kFine, kScroll, kZFace, kZMode };
  struct Case {
    Flag flag;
    void (*filler)();
    bool depth;  // the z-buffer takes the face
  } cases[] = {
      {kNone, FillMapped, false},  {kFine, FillMappedFine, false}, {kScroll, FillMapped, false},
      {kZFace, FillMappedZ, true}, {kZMode, FillMappedZ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    // The event script marks faces 966 and 1002 for the z-buffer at frames
    // 278 to 341; the face under test is 966 there.
    const uint32_t f = c.flag == kZFace ? 966 : 1;
    BuildAfterHidden(slanted, {{5, {0, 1, 2, 3}}}, f);
    S.ZBuffer[100 * 320 + 160] = S.ZBuffer[10 * 320 + 10] = kMark;
    S.FineFaces[f] = c.flag == kFine;
    S.ScrollFaces[f] = c.flag == kScroll;
    S.ZMode = c.flag == kZMode;
    S.EventsOn = c.flag == kZFace;
    S.AnimFrame = 300;
    // The scroll steps to 0.25 in this frame's prologue.
    ScrollSpeed = 0.25f, ScrollValue = 0.0f, ScrollTick = 3, ScrollSteps = 0;
    RenderFrame(true);
    const float scroll = c.flag == kScroll ? 0.25f : 0.0f;
    EXPECT_EQ(ScrollValue, 0.25f);
    ASSERT_EQ(S.ClipCount, 1u);
    const std::vector<uint8_t> frame(S.BackBuffer, S.BackBuffer + 64000);
    // A z mode frame and a z-buffer request clear it; a radix frame keeps it.
    EXPECT_EQ(S.ZBuffer[10 * 320 + 10], c.depth ? kZClear : kMark) << "corner";
    if (c.depth) {
      EXPECT_NE(S.ZBuffer[100 * 320 + 160], kZClear);
    } else {
      EXPECT_EQ(S.ZBuffer[100 * 320 + 160], kMark);
    }
    auto drawnBy = [&](void (*filler)(), float v) {
      std::memset(S.BackBuffer, 0, 64000);
      for (int i = 0; i < 64000; ++i) S.ZBuffer[i] = kZClear;
      S.CurrentPage = reinterpret_cast<uintptr_t>(bank_ + 5 * 65536);
      S.CurrentScroll = v;
      filler();
      return std::vector<uint8_t>(S.BackBuffer, S.BackBuffer + 64000);
    };
    const std::vector<uint8_t> want = drawnBy(c.filler, scroll);
    EXPECT_GT(std::count_if(want.begin(), want.end(), [](uint8_t p) { return p != 0; }), 5000);
    EXPECT_TRUE(frame == want);
    if (c.flag == kFine || c.flag == kScroll) {
      EXPECT_FALSE(frame == drawnBy(FillMapped, 0.0f)) << "the plain fill draws the same";
    }
  }
}

TEST_F(RenderTest, WindowFacesInZModeShowThePanoramaWithoutDepth) {
  BuildAfterHidden(Square(1), {{5, {0, 1, 2, 3}}});
  InitBackdrop();
  S.WindowFaces[1] = 1;
  S.ZMode = 1;
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), Slot(65));
  EXPECT_EQ(S.ZBuffer[82 * 320 + 160], kZClear);
  S.SolidFaces[1] = 1;  // solid comes first in z mode
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), 0xA4);
}

TEST_F(RenderTest, MaskedAndWindowFacesInRadixMode) {
  // Slot 3's left half is transparent: the far face of material 5 shows
  // through it, its right half covers that face.
  for (int row = 0; row < 256; ++row) std::memset(bank_ + 3 * 65536 + row * 256, 0x88, 128);
  std::vector<V3> v = Square(1, 2);
  for (V3 x : Square(1)) v.push_back(x);
  BuildAfterHidden(v, {{5, {0, 1, 2, 3}}, {3, {4, 5, 6, 7}}});
  RenderFrame(true);
  EXPECT_EQ(Pixel(145, 100), Slot(5));
  EXPECT_EQ(Pixel(175, 100), Slot(3));
  EXPECT_EQ(Pixel(130, 100), 0);  // transparent over the empty frame
  // A window face shows the panorama (slot 65's colour), whatever its material.
  BuildAfterHidden(Square(1), {{5, {0, 1, 2, 3}}});
  InitBackdrop();
  S.WindowFaces[1] = 1;
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), Slot(65));
  EXPECT_EQ(Pixel(127, 82), 0);
  // Flat render type comes first, even for a window.
  S.RenderType = RENDER_FLAT;
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), 1);
}

TEST_F(RenderTest, AnimatedMaterialFollowsTheCursor) {
  Build({Square(1)}, {{{60, {0, 1, 2, 3}}}});
  const int want[] = {79, 80, 60, 79};
  for (int w : want) {
    RenderFrame(true);
    EXPECT_EQ(Pixel(160, 82), 100 + w);
  }
}

TEST_F(RenderTest, NearerFaceWinsAndEqualKeysDrawLaterEntryFirst) {
  // Object 0 far (z 5 from the eye + 2), object 1 near: both squares overlap.
  Build({Square(1, 2), Square(0.5f)}, {{{5, {0, 1, 2, 3}}}, {{6, {4, 5, 6, 7}}}});
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), 106);
  EXPECT_EQ(Pixel(140, 82), 105);
  // Same depth: the earlier face is drawn last and shows.
  Build({Square(1), Square(0.5f)}, {{{5, {0, 1, 2, 3}}}, {{6, {4, 5, 6, 7}}}});
  RenderFrame(true);
  EXPECT_EQ(Pixel(160, 82), 105);
}

TEST_F(RenderTest, BehindTheEyeDrawsNothingAndCrossingIsClipped) {
  Build({Square(1, -6)}, {{{5, {0, 1, 2, 3}}}});
  RenderFrame(true);
  EXPECT_EQ(S.ClipCount, 0u);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(S.BackBuffer[i], 0);
  // A floor running from behind the eye to far ahead is cut at the plane.
  Build({{{-1, 1, -10}, {-1, 1, 10}, {1, 1, 10}, {1, 1, -10}}}, {{{5, {0, 1, 2, 3}}}});
  RenderFrame(true);
  ASSERT_EQ(S.ClipCount, 1u);
  EXPECT_EQ(ClipEntryCount(S.ClipList), 4u);
  EXPECT_GE(CornerVertex(ClipEntryCorner(S.ClipList, 0)), 4u);
}

TEST_F(RenderTest, PartTwoDrawsEveryFaceThroughTheZBuffer) {
  // Whatever the render type and the face flags say.
  BuildAfterHidden(Square(1), {{7, {0, 1, 2, 3}}});
  S.RenderType = RENDER_FLAT;
  S.SolidFaces[1] = 1;
  S.WindowFaces[1] = 1;
  Part2Active = 1;
  RenderFrame(false);
  EXPECT_EQ(Pixel(160, 82), Slot(7));
  EXPECT_EQ(S.ZBuffer[82 * 320 + 160], 5 * 65536);
  Part2Active = 0;
}

TEST_F(RenderTest, KnotCornersFollowTheirRotatedNormals) {
  std::vector<std::vector<V3>> v(4, Square(0.1f, 0, 3));
  std::vector<std::vector<Face>> f(4);
  for (uint32_t o = 0; o < 4; ++o) f[o] = {{5, {4 * o, 4 * o + 1, 4 * o + 2, 4 * o + 3}}};
  Build(v, f);
  KnotCornerCount = 0;
  InitKnot();
  EXPECT_EQ(KnotCornerCount, 4u);
  const uint8_t* poly = S.MeshTable[3].Polys;
  EXPECT_EQ(LoadU16(poly + kPolyMaterial), 78);
  RenderFrame(true);
  const uint8_t* c = S.SceneCorners + kSceneCornerSize * 12;
  EXPECT_EQ(LoadF32(c + kCornerU), 1.0f);  // normal (1, 0, 0) faces right
  EXPECT_EQ(LoadF32(c + kCornerV), 0.5f);
  KnotCornerCount = 0;
}

}  // namespace
