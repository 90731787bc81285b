// Radix sort, winding test, backdrop.
#include <cmath>
#include <numeric>
#include <random>

#include "drawing_fixture.h"
#include "engine/backdrop.h"
#include "engine/backface.h"
#include "engine/radix.h"

TEST(RadixSort, OrdersByUnsignedKeyAndKeepsEqualKeysInOrder) {
  SORT_PAIR* p = SortWork.SortPairs;
  int tag[8];
  const uint32_t keys[8] = {0x80000000u, 5, 0x3F800000u, 5, 0x01000000u, 0x000000FFu, 5, 0xFF000000u};
  for (int i = 0; i < 8; ++i) p[i] = {&tag[i], keys[i]};
  RadixSort(p, 8);
  const int order[8] = {1, 3, 6, 5, 4, 2, 0, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i].Record, &tag[order[i]]) << i;
}

TEST(RadixSort, OnePairAndRandomAgainstStableSort) {
  int tag;
  SortWork.SortPairs[0] = {&tag, 1234};
  RadixSort(SortWork.SortPairs, 1);
  EXPECT_EQ(SortWork.SortPairs[0].Record, &tag);
  EXPECT_EQ(SortWork.SortPairs[0].Key, 1234u);

  std::mt19937 rng(7);
  std::vector<SORT_PAIR> want(8000);
  static char records[8000];
  for (int i = 0; i < 8000; ++i) {
    // Few distinct keys, spread over every byte, so ties are common.
    const uint32_t k = (rng() % 64) * 0x01010101u ^ (rng() % 3 << 30);
    want[i] = SortWork.SortPairs[i] = {&records[i], k};
  }
  std::stable_sort(want.begin(), want.end(),
                   [](const SORT_PAIR& a, const SORT_PAIR& b) { return a.Key < b.Key; });
  RadixSort(SortWork.SortPairs, 8000);
  for (int i = 0; i < 8000; ++i) ASSERT_EQ(SortWork.SortPairs[i].Record, want[i].Record) << i;
}

// Keys that share some of their bytes, as the depths of one frame share
// their top byte: the passes over those bytes change no order. An odd
// number of passes that do ends the sort in the other buffer.
TEST(RadixSort, KeysSharingBytesAgainstStableSort) {
  struct Case {
    const char* name;
    uint32_t fixed, varying;  // the bits that stay, the bits drawn at random
  } cases[] = {
      {"top byte shared", 0x41000000u, 0x00FFFFFFu},   {"only the low byte varies", 0x41A2B300u, 0x000000FFu},
      {"only the top byte varies", 0x0012AB34u, 0xFF000000u}, {"two middle bytes vary", 0x41000056u, 0x00FFFF00u},
      {"all keys equal", 0x41A2B3C4u, 0},
  };
  std::mt19937 rng(11);
  static char records[300];
  for (const Case& c : cases) {
    std::vector<SORT_PAIR> want(300);
    for (int i = 0; i < 300; ++i) {
      const uint32_t k = c.fixed | (rng() & c.varying & (rng() | 0xF0F0F0F0u));
      want[i] = SortWork.SortPairs[i] = {&records[i], k};
    }
    std::stable_sort(want.begin(), want.end(),
                     [](const SORT_PAIR& a, const SORT_PAIR& b) { return a.Key < b.Key; });
    RadixSort(SortWork.SortPairs, 300);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(SortWork.SortPairs[i].Record, want[i].Record) << c.name << " " << i;
      ASSERT_EQ(SortWork.SortPairs[i].Key, want[i].Key) << c.name << " " << i;
    }
  }
}

using Winding = DrawingTest;

TEST_F(Winding, FacingDegenerateAndSwap) {
  struct Case {
    std::vector<ScreenPoint> pts;
    bool faces;
  } cases[] = {
      {{{10, 10}, {10, 20}, {20, 20}}, true},            // edges down on the left
      {{{10, 10}, {20, 20}, {10, 20}}, false},           // seen from behind
      {{{0, 0}, {10, 10}, {20, 20}}, true},              // on one line: A = B
      {{{5.2f, 5.2f}, {5.4f, 5.4f}, {4.9f, 5.3f}}, true},  // one point after rounding
      {{{10, 10}, {10, 20}, {20, 20}, {30, 0}}, true},     // a fourth corner is ignored
  };
  for (const Case& c : cases) {
    Polygon(c.pts);
    EXPECT_EQ(FacesViewer(), c.faces);
  }
  // A triangle seen from behind: corners 1 and 2 exchanged, the repeat stays.
  std::vector<uint8_t> page(65536, 1);
  QueltBSS.CurrentPage = reinterpret_cast<uintptr_t>(page.data());
  std::memset(QueltBSS.BlendTable, 9, sizeof QueltBSS.BlendTable);
  uintptr_t* e = Polygon({{10, 10}, {20, 20}, {10, 20}});
  const uintptr_t c0 = e[1], c1 = e[2], c2 = e[3];
  FillBlendedTwoSided();
  EXPECT_EQ(e[1], c0);
  EXPECT_EQ(e[2], c2);
  EXPECT_EQ(e[3], c1);
  EXPECT_EQ(e[4], c0);
  EXPECT_TRUE(FacesViewer());
  EXPECT_GT(Drawn(), 0);
  std::memset(QueltBSS.BackBuffer, 0, sizeof QueltBSS.BackBuffer);
  // The culled flat fill draws only the facing one.
  QueltBSS.CurrentPage = 4;
  Polygon({{10, 10}, {20, 20}, {10, 20}});
  FillFlatCulled();
  EXPECT_EQ(Drawn(), 0);
}

class Backdrop : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    slots_.assign(66 * 65536, 0);
    QueltBSS.TextureBase = slots_.data();
    uint8_t* slot = slots_.data() + 65 * 65536;
    for (int i = 0; i < 65536; ++i) slot[i] = static_cast<uint8_t>(i * 31 + (i >> 8) * 7 + 1);
    InitBackdrop();
    InitWindows();
  }
  // Image byte at offset o from row 0 (rows -1 and 256 are the padding).
  static uint8_t Image(int o) { return QueltBSS.BackdropStore[kBackdropRow0 + o]; }
  std::vector<uint8_t> slots_;
};

TEST_F(Backdrop, OffsetsOfForwardAxes) {
  struct Case {
    float d[3];
    int32_t h, v;
  } cases[] = {
      {{1, 0, 0}, 128, 0},  {{0, 1, 0}, 192, 0},     {{0, -1, 0}, 64, 0},
      {{-1, 0, 0}, 256, 0}, {{0.7071068f, 0, 0.7071068f}, 128, -64}, {{1, 0, 0.5f}, 128, -32},
  };
  for (const Case& c : cases) {
    int32_t out[2];
    DirectionToOffsets(c.d, out);
    EXPECT_EQ(out[0], c.h) << c.d[0] << "," << c.d[1] << "," << c.d[2];
    EXPECT_EQ(out[1], c.v) << c.d[0] << "," << c.d[1] << "," << c.d[2];
  }
  QueltBSS.BackdropAim[0] = 256;
  QueltBSS.BackdropAim[1] = 0;
  SetBackdropOffsets();
  EXPECT_EQ(QueltBSS.Backdrop.XOff, -32);  // 256 wraps to 0
  EXPECT_EQ(QueltBSS.Backdrop.YOff, 28);
  SetSize(640, 400);
  SetBackdropOffsets();
  EXPECT_EQ(QueltBSS.Backdrop.XOff, -192);
  EXPECT_EQ(QueltBSS.Backdrop.YOff, -72);
}

TEST_F(Backdrop, ImageAndWindowsSetUp) {
  const uint8_t* slot = slots_.data() + 65 * 65536;
  EXPECT_EQ(Image(-1), slot[0]);
  EXPECT_EQ(Image(-256), slot[0]);
  EXPECT_EQ(Image(65536), slot[255 * 256]);
  EXPECT_EQ(Image(65791), slot[255 * 256]);
  EXPECT_EQ(Image(1234), slot[1234]);
  int windows = 0;
  for (int p = 0; p < 8000; ++p) windows += QueltBSS.WindowFaces[p];
  EXPECT_EQ(windows, 61);
  EXPECT_EQ(QueltBSS.WindowFaces[2379], 1);
  EXPECT_EQ(QueltBSS.WindowFaces[5292], 1);
  EXPECT_EQ(QueltBSS.WindowFaces[2394], 0);
}

TEST_F(Backdrop, WindowShowsTranslatedImage) {
  Polygon({{40, 30}, {40, 90}, {120, 90}, {120, 30}});
  DrawWindowFace(2385);
  EXPECT_EQ(QueltBSS.Backdrop.YAdd, 0);
  // Rows 30..89, columns 40..120 both included.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool in = y >= 30 && y < 90 && x >= 40 && x <= 120;
      ASSERT_EQ(Pixel(x, y), in ? Image((y + 28) * 256 + x - 32) : 0) << x << "," << y;
    }
}

TEST_F(Backdrop, WindowOffsetsPerPolygon) {
  Polygon({{40, 30}, {40, 40}, {60, 40}, {60, 30}});
  const std::pair<uint32_t, int32_t> cases[] = {{5247, -64}, {5256, -2}, {5263, -12}, {2385, 0}};
  for (auto [face, yadd] : cases) {
    DrawWindowFace(face);
    EXPECT_EQ(QueltBSS.Backdrop.YAdd, yadd) << face;
  }
}

TEST_F(Backdrop, BelowScreenBackFacingAndAboveTheImage) {
  Polygon({{40, 210}, {40, 290}, {120, 290}, {120, 210}});
  DrawWindowFace(2385);
  EXPECT_EQ(Drawn(), 0);
  Polygon({{40, 30}, {120, 30}, {120, 90}, {40, 90}});
  DrawWindowFace(2385);
  EXPECT_EQ(Drawn(), 0);
  // Aimed 40 rows up: screen rows 0..11 show image rows -12..-1, the padding.
  QueltBSS.BackdropAim[1] = -40;
  Polygon({{40, -20}, {40, 50}, {120, 50}, {120, -20}});
  DrawWindowFace(2385);
  EXPECT_EQ(Pixel(50, 0), Image(-256));
  EXPECT_EQ(Pixel(50, 11), Image(-256));
  EXPECT_EQ(Pixel(50, 12), Image(0 * 256 + 50 - 32));
}

// At 640x400 a window row on the top padding row that starts left of the
// image's column 0 copies from before the padded image, and one on row 255
// that reaches past column 511 from after it: those bytes continue the
// padding colours.
TEST_F(Backdrop, WideScreenCopiesPastThePaddedImageKeepItsColours) {
  SetSize(640, 400);
  const uint8_t* slot = slots_.data() + 65 * 65536;
  QueltBSS.BackdropAim[0] = 0;
  QueltBSS.BackdropAim[1] = -40;  // YOff -112: screen rows 0..110 on row -1
  Polygon({{0, 0}, {0, 50}, {639, 50}, {639, 0}});
  DrawWindowFace(2385);
  for (int x : {0, 100, 191}) EXPECT_EQ(Pixel(x, 10), slot[0]) << x;
  QueltBSS.BackdropAim[0] = 255;  // XOff 63: columns 449 on run past row 256
  QueltBSS.BackdropAim[1] = 400;  // YOff 328: every row repeats row 255
  Polygon({{0, 0}, {0, 50}, {639, 50}, {639, 0}});
  DrawWindowFace(2385);
  for (int x : {460, 600, 639}) EXPECT_EQ(Pixel(x, 10), slot[255 * 256]) << x;
}
