#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "intro_fixture.h"

namespace {

using intro_test::Prepared;

// The outline samples after a build of the given paths; the buffer holds
// what the last path wrote over what the earlier ones left.
std::vector<PemaxoCell> SamplesAfter(const std::vector<std::vector<intro_test::Pt>>& paths) {
  const std::vector<uint8_t> input = intro_test::Input(paths);
  std::memset(PaletteVaretumi, 0, kWorkAreaSize);
  Intro = IntroStatics{};
  InitMyBSS(PaletteVaretumi);
  ConvertPointers();
  for (int p = 0; p < kScreenPixels; ++p) IntroBuffers.PScreenDescriptor[p] = {0, uint32_t(p)};
  Intro.PathsAmount = static_cast<int32_t>(paths.size());
  Intro.PathRecords = input.data() + 8;
  Intro.VertexRecords = input.data() + 120;
  Intro.Polygon[0] = 4;
  BuildBeams();
  return {IntroBuffers.PSourcePath, IntroBuffers.PSourcePath + 256};
}

// Each path is sampled 61, 91, 256 and 146 times: built after the longest
// path and after the same path moved one column, the samples agree up to
// the count, and past it show what the moved path left. So 140,800 quads.
TEST(BeamPaths, SampleCountsAndQuads) {
  const auto& paths = intro_test::Paths();
  const int expected[4] = {61, 91, 256, 146};
  int quads = 0;
  for (int i = 0; i < 4; ++i) {
    std::vector<intro_test::Pt> longest = paths[i == 2 ? 0 : 2], moved = longest;
    for (intro_test::Pt& p : moved) p.x += 1;
    const std::vector<PemaxoCell> a = SamplesAfter({longest, paths[i]}), b = SamplesAfter({moved, paths[i]});
    int n = 0;
    while (n < 256 && a[n].x == b[n].x) ++n;
    EXPECT_EQ(n, expected[i]) << "path " << i;
    quads += (n - 1) * 256;
  }
  EXPECT_EQ(quads, 140800);
}

// The built-in beams leave edge-table rows -15 to 213 written and no other.
TEST(BeamLayers, EdgeTableRows) {
  Prepared();
  auto written = [](int y) { return Intro.EdgeA[y - kEdgeTableLow] != 0 || Intro.EdgeB[y - kEdgeTableLow] != 0; };
  EXPECT_TRUE(written(-15));
  EXPECT_TRUE(written(213));
  for (int y = kEdgeTableLow; y <= kEdgeTableHigh; ++y) {
    if (y < -15 || y > 213) {
      ASSERT_FALSE(written(y)) << y;
    }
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

// The asset generator's check of path data: the built-in paths pass, with 6
// bytes of program to spare; one more short outline needs more program than
// the buffer holds; records that leave the data are refused before a read.
TEST(BeamLayers, InputProblems) {
  auto withExtra = intro_test::Paths();
  withExtra.push_back({{150, 60}, {156, 64}, {162, 60}});
  std::vector<uint8_t> short_ = intro_test::Input();
  short_.resize(short_.size() - 1);
  std::vector<uint8_t> tooMany = intro_test::Input();
  intro_test::Put<uint32_t>(tooMany, 0, 33);
  std::vector<uint8_t> onePoint = intro_test::Input();
  intro_test::Put<uint32_t>(onePoint, 8 + 4, 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> input;
    const char* problem;  // a part of the message; null: none
  } cases[] = {
      {"built-in", intro_test::Input(), nullptr},
      {"a fifth outline", intro_test::Input(withExtra), "more than the 2177024 bytes of its code buffer"},
      {"last vertex cut", short_, "vertices of path 3 run past the end"},
      {"33 paths", tooMany, "33 paths"},
      {"head only", std::vector<uint8_t>(7, 0), "shorter than its 8-byte head"},
      {"one vertex", onePoint, "path 0 has fewer than two vertices"},
  };
  for (const Case& c : cases) {
    Intro = IntroStatics{};
    const std::string problem = BeamInputProblem(c.input.data(), c.input.size());
    if (!c.problem) {
      EXPECT_EQ(problem, "") << c.what;
      EXPECT_EQ(BeamProgramLength(IntroBuffers.PScreenDescriptor), 2177018u) << c.what;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
  }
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

TEST_F(DrawPolyFixture, HalfAPixelLeftOfZeroFloorsToMinusOne) {
  // The left edge runs from (0, 10) to (-1, 12): row 11 ends at -0.5, whose
  // floor -1 makes the span cross x = 0, so the row is skipped whole.
  Quad({0, 10, -1, 12, 40, 12, 40, 10}, 9);
  EXPECT_EQ(Intro.EdgeB[11 - kEdgeTableLow], -32768);
  EXPECT_EQ(Count(20, 10), 1);
  EXPECT_EQ(Count(20, 11), 0);
  EXPECT_EQ(Count(0, 11), 0);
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
