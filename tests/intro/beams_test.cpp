#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "intro_fixture.h"

namespace {

using intro_test::Prepared;

TEST(BeamPaths, LengthsAndSampleCounts) {
  const auto input = intro_test::Input();
  const float expected[4] = {116.27044f, 171.11642f, 480.79562f, 275.21552f};
  for (int i = 0; i < 4; ++i) {
    float length;
    std::memcpy(&length, input.data() + 8 + i * 28 + 12, 4);
    EXPECT_NEAR(length, expected[i], 0.0001f) << "path " << i;
  }
  const int n[4] = {61, 91, 256, 146};
  for (int i = 0; i < 4; ++i) {
    float length;
    std::memcpy(&length, input.data() + 8 + i * 28 + 12, 4);
    float max = 0;
    std::memcpy(&max, input.data() + 8 + 2 * 28 + 12, 4);
    EXPECT_EQ(int(length * 256.0f / max), n[i]);
  }
}

// The layer counts of the built-in beams over rows 20 to 199.
TEST(BeamLayers, HistogramOfBuiltInPaths) {
  Prepared();
  std::array<int, 9> histogram{};
  for (int p = 6400; p < 64000; ++p) histogram[IntroBuffers.PScreenDescriptor[p].Counter] += 1;
  const std::array<int, 9> expected = {10791, 2850, 24332, 4158, 11165, 1794, 2448, 62, 0};
  EXPECT_EQ(histogram, expected);
}

TEST(BeamLayers, ProgramLength) {
  Prepared();
  EXPECT_EQ(Intro.GenCodeLength, 2177018);
}

struct DrawPolyFixture : ::testing::Test {
  void SetUp() override {
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    InitMyBSS(PaletteVaretumi);
    ConvertPointers();
    for (int p = 0; p < kScreenPixels; ++p) IntroBuffers.PScreenDescriptor[p] = {0, uint32_t(p)};
  }
  static void Quad(std::array<int, 8> corners, uint32_t value) {
    uint16_t poly[11] = {4};
    for (int i = 0; i < 8; ++i) poly[1 + i] = uint16_t(int16_t(corners[i]));
    DrawPoly(poly, IntroBuffers.PScreenDescriptor, value);
  }
  static int Count(int x, int y) { return IntroBuffers.PScreenDescriptor[y * 320 + x].Counter; }
  static uint32_t Layer(int x, int y, int k) { return IntroBuffers.POffsetTable[k * 64000 + y * 320 + x]; }
};

TEST_F(DrawPolyFixture, RefusesNearLayers) {
  const uint32_t base = 10 * 256 + 5;
  struct Case {
    uint32_t value;
    bool taken;
  } cases[] = {{11 * 256 + 40, false}, {200 * 256 + 6, false}, {12 * 256 + 7, true}, {138 * 256 + 100, false},
               {10 * 256 + 5, false},  {50 * 256 + 50, true},  {(1u << 16) + 10 * 256 + 5, true}};
  for (const Case& c : cases) {
    SetUp();
    Quad({100, 50, 100, 60, 110, 60, 110, 50}, base);
    ASSERT_EQ(Count(105, 55), 1);
    Quad({100, 50, 100, 60, 110, 60, 110, 50}, c.value);
    EXPECT_EQ(Count(105, 55), c.taken ? 2 : 1) << c.value;
    if (c.taken) {
      EXPECT_EQ(Layer(105, 55, 1), c.value);
    }
  }
}

TEST_F(DrawPolyFixture, SpansAcrossTheLeftEdgeAreSkippedAndTheRightEdgeClipped) {
  Quad({-3, 50, -3, 52, 40, 52, 40, 50}, 7);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(Count(x, 51), 0) << x;
  Quad({300, 80, 300, 82, 400, 82, 400, 80}, 7);
  for (int x = 0; x < 320; ++x) EXPECT_EQ(Count(x, 81), x >= 300 ? 1 : 0) << x;
}

TEST_F(DrawPolyFixture, SpanEndsAreFloorsAndRowsAreClipped) {
  // Rows -10 to 5 lie partly above the screen: only rows 0 to 5 are spanned,
  // but the edge table keeps the rows above.
  Quad({10, -10, 10, 5, 20, 5, 20, -10}, 3);
  EXPECT_EQ(Count(10, 0), 1);
  EXPECT_EQ(Count(20, 5), 1);
  EXPECT_EQ(Count(21, 5), 0);
  EXPECT_EQ(Intro.EdgeA[-10 - kEdgeTableLow], 20 << 16);
  // A quad wholly below the screen touches nothing, not even the edge table.
  const int32_t before = Intro.EdgeB[250 - kEdgeTableLow];
  Quad({10, 250, 10, 260, 20, 260, 20, 250}, 3);
  EXPECT_EQ(Intro.EdgeB[250 - kEdgeTableLow], before);
}

TEST_F(DrawPolyFixture, FlatQuadReusesTheEdgesOthersLeft) {
  Quad({30, 90, 30, 100, 40, 100, 40, 90}, 1);
  // Four corners on row 100: no edge is written, and row 100 spans 30..40
  // again with what the previous quad left there.
  Quad({0, 100, 5, 100, 6, 100, 7, 100}, 5 * 256 + 100);
  EXPECT_EQ(Count(35, 100), 2);
  EXPECT_EQ(Count(35, 99), 1);
}

}  // namespace
