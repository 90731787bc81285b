#include "engine/spans.h"

#include <cmath>
#include <random>
#include <vector>

#include "drawing_fixture.h"
#include "engine/span_walk.h"
#include "engine/zspan.h"

namespace {

int32_t Offset(float u) { return TexCoord(u) - 0x4B000000; }

}  // namespace

TEST(TexCoord, ConversionTable) {
  struct Case {
    float u;
    int32_t offset;
  } cases[] = {
      {0.0f, 0},          {0.5f, 0},           {1.5f, 2},         {2.5f, 2},
      {127.0f, 127},      {65280.0f, 65280},   {-100.0f, -200},   {-0.25f, 0},
      {-0.75f, -2},       {8388608.0f, 8388608}, {8388611.0f, 4194304 + 4194306},
      {-4194304.0f, -8388608}, {-5000000.0f, 8388608 - 20000000},
  };
  for (const Case& c : cases) EXPECT_EQ(Offset(c.u), c.offset) << c.u;
}

TEST(TexCoord, TexelSelection) {
  const uint32_t base = 0x4B000000;
  struct Case {
    uint32_t offset;
    uint32_t column;
  } cases[] = {{127, 0}, {128, 1}, {65280, 255}, {65408, 0}, {static_cast<uint32_t>(-129), 255},
               {static_cast<uint32_t>(-128), 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TexelOffset(base + c.offset, base), c.column) << c.offset;
    EXPECT_EQ(TexelOffset(base, base + c.offset), c.column << 8) << c.offset;
  }
}

#if defined(__SSE2__)
// The short span's quotient by multiplication equals integer division for
// every divisor a short span can have, on whole quotients, their neighbours,
// the ends of the 32-bit range and random differences, in both lanes.
TEST(ShortQuotient, EqualsTruncatedIntegerDivision) {
  std::mt19937 rng(15);
  std::vector<int32_t> values = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
  for (int32_t d = -70000; d <= 70000; ++d) values.push_back(d);
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<int32_t>(rng()));
  int failures = 0;
  for (int32_t m = 1; m < 16; ++m) {
    std::vector<int32_t> cases = values;
    for (int i = 0; i < 20000; ++i) {
      const int64_t k = static_cast<int32_t>(rng()) / m;
      for (int64_t e = -1; e <= 1; ++e) cases.push_back(static_cast<int32_t>(k * m + e));
    }
    for (size_t i = 0; i + 1 < cases.size() && failures < 10; i += 2) {
      const int32_t a = cases[i], b = cases[i + 1];
      alignas(16) int32_t q[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), span::ShortQuotient(_mm_setr_epi32(a, b, 0, 0), m));
      const int32_t wantA = static_cast<int32_t>(static_cast<int64_t>(a) / m);
      const int32_t wantB = static_cast<int32_t>(static_cast<int64_t>(b) / m);
      if (q[0] != wantA || q[1] != wantB) {
        ++failures;
        ADD_FAILURE() << a << ", " << b << " / " << m << " gave " << q[0] << ", " << q[1];
      }
    }
  }
}
#endif

// Row walks with z = 1: U is the EDGE_ENTRY's a over w.
using SpanWalk = DrawingTest;

// The walk's coordinates, seen through a page whose texel is its own column,
// at 256 times the scale: U in whole texels is the page column.
static std::vector<int> WalkTexels(int n, int32_t xL, int32_t xR, float u0, float u1, float w0 = 1,
                                   float w1 = 1) {
  EDGE_ENTRY L{xL, w0, u0 * 256.0f * w0, 0}, R{xR, w1, u1 * 256.0f * w1, 0};
  std::vector<int> cols;
  auto rec = [&](int32_t, uint32_t t) { cols.push_back(static_cast<int>(t & 0xFF)); };
  if (n == 16)
    span::WalkRow<16>(L, R, rec);
  else
    span::WalkRow<4>(L, R, rec);
  return cols;
}

TEST_F(SpanWalk, StepRules) {
  // Short span of 11 whose end lies 5 texels below: (-5*256)/10 = -128 per
  // pixel, truncated; pixel k sits at 100 - k/2 texels.
  auto s = WalkTexels(16, 0, 11, 100, 95);
  ASSERT_EQ(s.size(), 11u);
  for (int k = 0; k < 11; ++k) EXPECT_EQ(s[k], (100 * 256 - 128 * k + 128) >> 8) << k;
  // A block that falls by 15 texels over 16 pixels: step floor(-15*256/16) = -240.
  auto b = WalkTexels(16, 0, 16, 100, 85);
  ASSERT_EQ(b.size(), 16u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(b[k], (100 * 256 - 240 * k + 128) >> 8) << k;
  // 17 pixels: one block, then one pixel at block point 1.
  auto t = WalkTexels(16, 0, 17, 0, 17);
  ASSERT_EQ(t.size(), 17u);
  for (int k = 0; k < 17; ++k) EXPECT_EQ(t[k], k) << k;
  // One pixel shows the start texel.
  auto one = WalkTexels(16, 0, 1, 42, 200);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], 42);
}

// Step rounding in coordinate units, below a texel: inside a block the
// step is floored, in a short span truncated. The start sits a few units
// above a texel boundary, so a step of -1 shows where it crosses.
TEST_F(SpanWalk, StepRoundingInCoordinateUnits) {
  struct Case {
    int n, len;
    int32_t start, end;  // coordinate offsets of the first pixel and the end column
    int crossAt;         // first pixel in the texel below, or len: none
  } cases[] = {
      {16, 16, 100 * 256 - 128 + 7, 100 * 256 - 128 + 7 - 15, 8},  // falls 15: -15 >> 4 = -1 a pixel
      {16, 11, 100 * 256 - 128 + 3, 100 * 256 - 128 + 3 - 5, 11},  // 11 pixels, 5 below: -5 / 10 = 0
      {16, 5, 100 * 256 - 128 + 35, 100 * 256 - 128 + 35 - 44, 4},  // 5 pixels, 44 below: -44 / 4 = -11 a pixel
      {4, 4, 100 * 256 - 128 + 1, 100 * 256 - 128 + 1 - 3, 2},     // falls 3 in a block of 4: -1 a pixel
      {4, 3, 100 * 256 - 128 + 0, 100 * 256 - 128 + 0 - 1, 3},     // 3 pixels, 1 below: -1 / 2 = 0
  };
  for (const Case& c : cases) {
    auto cols = WalkTexels(c.n, 0, c.len, c.start / 256.0f, c.end / 256.0f);
    ASSERT_EQ(cols.size(), static_cast<size_t>(c.len));
    for (int k = 0; k < c.len; ++k) EXPECT_EQ(cols[k], k < c.crossAt ? 100 : 99) << c.n << " " << c.len << " " << k;
  }
}

// Every rounding of the steps, at its limit and one past, in both lanes and
// both directions. A row from column 0 at depth 1 runs from coordinate S to
// S + d1 + d2: its first piece (a short span, or a block ending at its block
// point) covers d1 and steps by step1, the tail covers d2 and steps by step2.
// S puts the last pixel of the last piece on a texel's lowest coordinate in
// one lane and one below it in the other, so a step one too small moves it
// down a texel in the first lane and one too large moves it up in the other.
TEST_F(SpanWalk, EveryStepRoundingAtItsLimits) {
  struct Case {
    int n, len;
    int32_t d1, step1, d2, step2;
  } cases[] = {
      // Blocks: the difference shifted right, floor division by N.
      {16, 16, 15, 0, 0, 0},    {16, 16, 16, 1, 0, 0},    {16, 16, 31, 1, 0, 0},   {16, 16, 32, 2, 0, 0},
      {16, 16, 8, 0, 0, 0},     {16, 16, -1, -1, 0, 0},   {16, 16, -15, -1, 0, 0}, {16, 16, -16, -1, 0, 0},
      {16, 16, -17, -2, 0, 0},  {16, 16, -24, -2, 0, 0},  {16, 16, 0, 0, 0, 0},
      {4, 4, 3, 0, 0, 0},       {4, 4, 4, 1, 0, 0},       {4, 4, 2, 0, 0, 0},      {4, 4, 7, 1, 0, 0},
      {4, 4, -1, -1, 0, 0},     {4, 4, -4, -1, 0, 0},     {4, 4, -5, -2, 0, 0},
      // Short spans: divided by len - 1, truncated toward zero.
      {16, 11, -5, 0, 0, 0},    {16, 11, -9, 0, 0, 0},    {16, 11, -10, -1, 0, 0}, {16, 11, -19, -1, 0, 0},
      {16, 11, 9, 0, 0, 0},     {16, 11, 10, 1, 0, 0},    {16, 11, 19, 1, 0, 0},
      {16, 15, -13, 0, 0, 0},   {16, 15, -14, -1, 0, 0},  {16, 15, 27, 1, 0, 0},   {16, 15, 28, 2, 0, 0},
      {16, 2, -7, -7, 0, 0},    {16, 1, 100, 0, 0, 0},
      {4, 3, -1, 0, 0, 0},      {4, 3, -2, -1, 0, 0},     {4, 3, -3, -1, 0, 0},    {4, 3, 3, 1, 0, 0},
      // Tails: the difference times 1/(rem - 1), rounded to nearest, ties to even.
      {16, 17, 48, 3, 3, 0},    {16, 18, -48, -3, -6, -6},
      {16, 19, 27, 1, 5, 2},    {16, 19, 37, 2, 7, 4},    {16, 19, -27, -2, -5, -2}, {16, 19, -37, -3, -7, -4},
      {16, 19, 16, 1, 3, 2},    {16, 19, 5, 0, 1, 0},     {16, 19, -5, -1, -1, 0},
      {16, 20, 13, 0, 3, 1},    {16, 20, 8, 0, 2, 1},     {16, 20, -8, -1, -2, -1},   {16, 20, -5, -1, -1, 0},
      {16, 31, 21, 1, 20, 1},   {16, 31, 22, 1, 21, 2},   {16, 31, -22, -2, -21, -2}, {16, 31, -21, -2, -20, -1},
      {4, 5, 8, 2, 2, 0},       {4, 6, 6, 1, 3, 3},       {4, 6, -6, -2, -3, -3},
      {4, 7, 7, 1, 5, 2},       {4, 7, 9, 2, 7, 4},       {4, 7, -7, -2, -5, -2},  {4, 7, 5, 1, 4, 2},
  };
  auto texel = [](int32_t c) { return ((c + 128) >> 8) & 0xFF; };
  for (const Case& c : cases) {
    const int first = c.len < c.n ? c.len : c.n;  // pixels of the first piece
    const int rem = c.len - first;
    const int32_t last = rem > 0 ? c.d1 + (rem - 1) * c.step2 : (first - 1) * c.step1;
    for (int lane = 0; lane < 2; ++lane) {
      // The last pixel at 100 * 256 - 128 in one lane, one below in the other.
      const int32_t su = 100 * 256 - 128 - last - lane, sv = 100 * 256 - 128 - last - (1 - lane);
      EDGE_ENTRY L{0, 1, static_cast<float>(su), static_cast<float>(sv)};
      EDGE_ENTRY R{c.len, 1, static_cast<float>(su + c.d1 + c.d2), static_cast<float>(sv + c.d1 + c.d2)};
      std::vector<uint32_t> got;
      auto rec = [&](int32_t, uint32_t t) { got.push_back(t); };
      if (c.n == 16)
        span::WalkRow<16>(L, R, rec);
      else
        span::WalkRow<4>(L, R, rec);
      ASSERT_EQ(got.size(), static_cast<size_t>(c.len));
      for (int k = 0; k < c.len; ++k) {
        const int32_t at = k < first ? k * c.step1 : c.d1 + (k - first) * c.step2;
        EXPECT_EQ(got[k] & 0xFF, static_cast<uint32_t>(texel(su + at)))
            << "N " << c.n << " len " << c.len << " d " << c.d1 << "+" << c.d2 << " u, lane " << lane << " pixel " << k;
        EXPECT_EQ(got[k] >> 8, static_cast<uint32_t>(texel(sv + at)))
            << "N " << c.n << " len " << c.len << " d " << c.d1 << "+" << c.d2 << " v, lane " << lane << " pixel " << k;
      }
    }
  }
}

// The coordinate conversion at each place the walk makes one: a span's
// start (2 pixels from U to 0), its end (2 pixels from 0 to U) and a block
// point (32 pixels from 0 to 2U: pixel 16 sits on block point 1, at U). The
// columns by the conversion table, in both lanes: ties to even, coordinates
// counted double below 0, half from 2^23, four times below -2^22.
TEST_F(SpanWalk, CoordinateConversionAtStartEndAndBlockPoints) {
  struct Case {
    float u;
    uint32_t column;
  } cases[] = {
      {127.5f, 1},      // 128: up to even
      {126.5f, 0},      // 126: down to even
      {-64.25f, 0},     // -128.5 to -128
      {-100.0f, 255},   // -200
      {8389119.0f, 1},  // 2^22 + 4194560
      {8388863.0f, 1},  // 2^22 + 4194432, up to even
      {-4194400.0f, 255},  // 2^23 - 16777600
  };
  for (const Case& c : cases) {
    struct Row {
      int len;
      float from, to;
      int pixel;
    } rows[] = {{2, c.u, 0, 0}, {2, 0, c.u, 1}, {32, 0, 2 * c.u, 16}};
    for (const Row& r : rows) {
      EDGE_ENTRY L{0, 1, r.from, r.from}, R{r.len, 1, r.to, r.to};
      std::vector<uint32_t> got;
      span::WalkRow<16>(L, R, [&](int32_t, uint32_t t) { got.push_back(t); });
      ASSERT_EQ(got.size(), static_cast<size_t>(r.len));
      EXPECT_EQ(got[r.pixel], c.column | c.column << 8) << c.u << " pixel " << r.pixel << " of " << r.len;
    }
  }
}

// The tail's product is rounded to single precision before it is rounded to
// an integer. Row of 20 pixels, 1/z from 16 down to 1, U from -1575136 to
// 6300544: block point 1 (w = 16 - 12 = 4) lies at U = 0, so the 4-pixel
// tail covers 6300544 units. Times the table's 1/3 (a float a little above a
// third) that is 2100181.396, a single-precision 2100181.5 (steps of 0.25
// here), and 2100182 to even; rounded straight from the exact product it
// would be 2100181, and the tail's last pixel would fall a texel short.
TEST_F(SpanWalk, TailProductRoundedToSinglePrecisionFirst) {
  const float U0 = -1575136.0f, Ue = 6300544.0f, V = 100 * 256;
  EDGE_ENTRY L{0, 16, U0 * 16, V * 16}, R{20, 1, Ue, V};
  std::vector<uint32_t> got;
  span::WalkRow<16>(L, R, [&](int32_t, uint32_t t) { got.push_back(t); });
  ASSERT_EQ(got.size(), 20u);
  for (int k = 0; k < 4; ++k) {
    const int64_t at = int64_t{k} * 2100182;
    EXPECT_EQ(got[16 + k], ((at + 128) >> 8 & 0xFF) | 100u << 8) << k;
  }
  EXPECT_EQ(got[19] & 0xFF, 36u);
}

TEST_F(SpanWalk, TailStepRoundsToNearestEven) {
  EXPECT_EQ(span::TailStep(105, 100, 0.5f), 2);  // 2.5
  EXPECT_EQ(span::TailStep(107, 100, 0.5f), 4);  // 3.5
  EXPECT_EQ(span::TailStep(93, 100, 0.5f), -4);  // -3.5
  EXPECT_EQ(span::TailStep(0x80000000u, 0, 1.0f), INT32_MIN);
  // A difference of 31 bits: the exact product lies just above a float tie,
  // a product rounded to double first lands on the tie and goes to even.
  const float third = 1.0f / 3.0f;
  EXPECT_EQ(span::TailStep(0x5A000003u, 0, third), 503316512);
  EXPECT_EQ(span::TailStep(0, 0x5A000003u, third), -503316512);
  EXPECT_EQ(span::TailStep(0x20000003u, 3, third), 178956976);  // 2^29: still exact in a double
}

TEST_F(SpanWalk, ThirtyOnePixelsUseReciprocalFourteen) {
  // A tail of 15 steps through entry 14 only: zero it and the tail stands still.
  for (int k = 0; k < 32; ++k) QueltBSS.ReciprocalTable[k] = k == 14 ? 0.0f : NAN;
  auto c = WalkTexels(16, 0, 31, 0, 31);
  ASSERT_EQ(c.size(), 31u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(c[k], k);
  for (int k = 16; k < 31; ++k) EXPECT_EQ(c[k], 16) << k;
}

TEST_F(SpanWalk, FineFillerUsesBlocksOfFour) {
  // Perspective: 1/z halves along the span; block points every 4 pixels are exact.
  auto c = WalkTexels(4, 0, 8, 0, 64, 1.0f, 0.5f);
  ASSERT_EQ(c.size(), 8u);
  // Block point 1 at x = 4: w = 0.75, a = (0 + 64*256*0.5)/2 -> U = a/w.
  const float w = 0.75f, a = 64 * 256 * 0.5f * 0.5f;
  EXPECT_EQ(c[4], (Offset(a * (1.0f / w)) + 128) >> 8 & 0xFF);
}

TEST_F(SpanWalk, RightClampTakesEndAtLastColumn) {
  // Span from 300 to 340: drawn 300..318 (19 pixels), end values at 319.
  auto c = WalkTexels(16, 300, 340, 0, 40);
  ASSERT_EQ(c.size(), 19u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(c[k], k) << k;
  // The 3-pixel tail steps (19 - 16) * 256 / 2 = 384: its last pixel reaches
  // the end column's texel.
  EXPECT_EQ(c[16], 16);
  EXPECT_EQ(c[17], 18);
  EXPECT_EQ(c[18], 19);
}

// Whole fillers over a polygon.
class Fillers : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    page_ = static_cast<uint8_t*>(std::aligned_alloc(65536, 65536));
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) page_[r * 256 + c] = static_cast<uint8_t>(c);
    QueltBSS.CurrentPage = reinterpret_cast<uintptr_t>(page_);
  }
  void TearDown() override { std::free(page_); }
  // A square of u 0..1 across 100 pixels facing the viewer.
  void Square(float x0, float y0, float x1, float y1, float z = 1.0f) {
    Polygon({{x0, y0, z, 0, 0}, {x0, y1, z, 0, 1}, {x1, y1, z, 1, 1}, {x1, y0, z, 1, 0}});
  }
  uint8_t* page_;
};

TEST_F(Fillers, EveryMemberSkipsBackFacesAndOffscreenLeft) {
  void (*fillers[])() = {FillMapped, FillBlended, FillMappedFine, FillMasked, FillMappedZ};
  for (int i = 0; i < 256; ++i) page_[i] = 7;
  for (int f = 0; f < 5; ++f) {
    for (int i = 0; i < 256000; ++i) QueltBSS.ZBuffer[i] = kZClear;
    std::memset(QueltBSS.BlendTable, 5, sizeof QueltBSS.BlendTable);
    // Seen from behind.
    Polygon({{10, 10, 1, 0, 0}, {90, 10, 1, 1, 0}, {90, 90, 1, 1, 1}, {10, 90, 1, 0, 1}});
    fillers[f]();
    EXPECT_EQ(Drawn(), 0) << f;
    // Wholly left of the screen.
    Square(-200, 10, -100, 90);
    fillers[f]();
    EXPECT_EQ(Drawn(), 0) << f;
    // Facing: it draws.
    Square(10, 10, 110, 90);
    fillers[f]();
    EXPECT_GT(Drawn(), 0) << f;
    std::memset(QueltBSS.BackBuffer, 0, sizeof QueltBSS.BackBuffer);
  }
}

TEST_F(Fillers, MappedSquareShowsColumnsAndKeepsLastRowColumn) {
  Square(0, 0, 320, 200);
  FillMapped();
  for (int y = 0; y < 200; ++y) {
    EXPECT_EQ(Pixel(319, y), 0);
  }
  for (int x = 0; x < 320; ++x) EXPECT_EQ(Pixel(x, 199), 0);
  // Column x shows texel column round(x * 65280 / 320 / 256) near enough:
  // monotonic, from 0.
  EXPECT_EQ(Pixel(0, 0), 0);
  for (int x = 1; x < 319; ++x) EXPECT_GE(Pixel(x, 50), Pixel(x - 1, 50));
  EXPECT_GE(Pixel(318, 50), 250);
}

TEST_F(Fillers, MaskedAndBlended) {
  for (int i = 0; i < 65536; ++i) page_[i] = (i & 1) ? 0x88 : 0x11;
  std::memset(QueltBSS.BackBuffer, 0x33, sizeof QueltBSS.BackBuffer);
  Square(0, 0, 320, 200);
  FillMasked();
  int kept = 0, written = 0;
  for (int x = 0; x < 319; ++x) {
    kept += Pixel(x, 20) == 0x33;
    written += Pixel(x, 20) == 0x11;
  }
  EXPECT_EQ(kept + written, 319);
  EXPECT_GT(kept, 100);
  EXPECT_GT(written, 100);

  for (int i = 0; i < 65536; ++i) QueltBSS.BlendTable[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> before(QueltBSS.BackBuffer, QueltBSS.BackBuffer + 64000);
  FillBlended();
  for (int x = 0; x < 319; ++x) {
    // Texel at this pixel: 0x11 or 0x88 by the column the masked pass showed.
    const uint8_t t = before[20 * 320 + x] == 0x33 ? 0x88 : 0x11;
    EXPECT_EQ(Pixel(x, 20), QueltBSS.BlendTable[t << 8 | before[20 * 320 + x]]) << x;
  }
}

TEST_F(Fillers, DepthTestIsStrictAndClearValueBlocks) {
  for (int i = 0; i < 256000; ++i) QueltBSS.ZBuffer[i] = kZClear;
  // z = 16384: 2^30 in 16.16, below the clear value: drawn.
  Square(0, 0, 100, 10, 16384.0f);
  FillMappedZ();
  EXPECT_EQ(QueltBSS.ZBuffer[5 * 320 + 5], 1 << 30);
  EXPECT_NE(Drawn(), 0);
  // The same depth again draws nothing (strictly less), though the page differs.
  for (int i = 0; i < 65536; ++i) page_[i] = 0xEE;
  Square(0, 0, 100, 10, 16384.0f);
  FillMappedZ();
  EXPECT_NE(Pixel(5, 5), 0xEE);
  // z = 32768 overflows 16.16: -2^31, drawn over everything, then blocking.
  Square(0, 0, 50, 10, 32768.0f);
  FillMappedZ();
  EXPECT_EQ(QueltBSS.ZBuffer[5 * 320 + 5], INT32_MIN);
  EXPECT_EQ(Pixel(5, 5), 0xEE);
  for (int i = 0; i < 65536; ++i) page_[i] = 0x44;
  Square(0, 0, 50, 10, 1.0f);
  FillMappedZ();
  EXPECT_EQ(Pixel(5, 5), 0xEE);
}

// Against a cleared entry (the pattern of 20000.0f, 18076.25 units in 16.16)
// only a nearer depth is drawn.
TEST_F(Fillers, ClearedEntryTakesOnlyDepthsBelowItsValue) {
  struct Case {
    float z;
    bool drawn;
  } cases[] = {{18076.25f, false}, {18076.24f, true}, {18100.0f, false}, {20000.0f, false}, {100.0f, true}};
  for (const Case& c : cases) {
    for (int i = 0; i < 256000; ++i) QueltBSS.ZBuffer[i] = kZClear;
    std::memset(QueltBSS.BackBuffer, 0, 64000);
    Square(0, 0, 100, 10, c.z);
    FillMappedZ();
    EXPECT_EQ(QueltBSS.ZBuffer[5 * 320 + 5] != kZClear, c.drawn) << c.z;
    EXPECT_EQ(Pixel(5, 5) != 0, c.drawn) << c.z;
  }
}

TEST_F(Fillers, DepthKeepsFullWidthSlopeWhenClippedRight) {
  for (int i = 0; i < 256000; ++i) QueltBSS.ZBuffer[i] = kZClear;
  // One row, z from 1 at x = 200 to 2 at x = 400.
  Polygon({{200, 10, 1.0f}, {200, 12, 1.0f}, {400, 12, 2.0f}, {400, 10, 2.0f}});
  FillMappedZ();
  const int32_t d0 = fp::RoundToInt(1.0f * 65536.0f);
  const int32_t dD = fp::RoundToInt((2.0f - 1.0f) * (1.0f / 200.0f) * 65536.0f);
  EXPECT_EQ(QueltBSS.ZBuffer[10 * 320 + 200], d0);
  EXPECT_EQ(QueltBSS.ZBuffer[10 * 320 + 318], d0 + (318 - 200) * dD);
  EXPECT_EQ(QueltBSS.ZBuffer[10 * 320 + 319], kZClear);
}

TEST_F(Fillers, FailedPixelsStillAdvanceDepth) {
  for (int i = 0; i < 256000; ++i) QueltBSS.ZBuffer[i] = kZClear;
  QueltBSS.ZBuffer[10 * 320 + 5] = 0;  // blocks one pixel
  Polygon({{0, 10, 1.0f}, {0, 11, 1.0f}, {100, 11, 3.0f}, {100, 10, 3.0f}});
  FillMappedZ();
  EXPECT_EQ(QueltBSS.ZBuffer[10 * 320 + 5], 0);
  EXPECT_EQ(Pixel(5, 10), 0);
  const float zR = 1.0f / (1.0f / 3.0f);
  const int32_t dD = fp::RoundToInt((zR - 1.0f) * (1.0f / 100.0f) * 65536.0f);
  EXPECT_EQ(QueltBSS.ZBuffer[10 * 320 + 6], 65536 + 6 * dD);
}

TEST(Reciprocals, Table) {
  QueltBSS.ReciprocalTable[0] = 5;
  BuildReciprocals();
  EXPECT_EQ(QueltBSS.ReciprocalTable[0], 0.0f);
  for (int k = 1; k < 32; ++k) EXPECT_EQ(QueltBSS.ReciprocalTable[k], 1.0f / k);
}
