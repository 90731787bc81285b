/*
 * Checks the flat and mapped edge scanners and the flat fill on the fixture's 320x200 screen. Each
 * test builds a polygon with Polygon, which also sets QueltBSS.CurrentEntry, then reads LeftEdges,
 * the ScanTop/ScanBottom range or the back buffer. Corner rows and per-line x round half to even,
 * and the bottom line is not filled. A reversed winding draws nothing.
 */
#include "engine/edges.h"

#include "drawing_fixture.h"

using EdgeScan = DrawingTest;

TEST_F(EdgeScan, SlopedEdgeRoundsEachLineToEven) {
  Polygon({{0, 0}, {25, 10}, {0, 10}});
  ScanEdgesFlat();
  // The edge from (0,0) to (25,10) has x = 2.5 * y at line y, so halves round to even: 2.5 gives
  // 2, 7.5 gives 8 and 12.5 gives 12.
  const int32_t want[10] = {0, 2, 5, 8, 10, 12, 15, 18, 20, 22};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(QueltBSS.LeftEdges.Flat[y], want[y]) << "line " << y;
  EXPECT_EQ(QueltBSS.ScanTop, 0);
  EXPECT_EQ(QueltBSS.ScanBottom, 10);
}

TEST_F(EdgeScan, CornerRowsRoundToEven) {
  struct Case {
    float top, bottom;
    int32_t scanTop, scanBottom;
  } cases[] = {{2.5f, 20.0f, 2, 20}, {3.5f, 20.0f, 4, 20}, {0.0f, 2.5f, 0, 2}, {0.0f, 3.5f, 0, 4}};
  // 2.5 rounds to 2 and 3.5 to 4, for the top row and for the bottom row alike.
  for (const Case& c : cases) {
    Polygon({{5, c.top}, {30, c.bottom}, {5, c.bottom}});
    ScanEdgesFlat();
    EXPECT_EQ(QueltBSS.ScanTop, c.scanTop) << c.top;
    EXPECT_EQ(QueltBSS.ScanBottom, c.scanBottom) << c.bottom;
  }
}

TEST_F(EdgeScan, EdgesShorterThanALine) {
  // 0.4 to 1.2 covers line 0 with slope 0: x is the top end's.
  Polygon({{7.0f, 0.4f}, {50.0f, 1.2f}, {3.0f, 1.2f}});
  QueltBSS.LeftEdges.Flat[0] = -99;
  ScanEdgesFlat();
  EXPECT_EQ(QueltBSS.LeftEdges.Flat[0], 7);
  EXPECT_EQ(QueltBSS.ScanTop, 0);
  EXPECT_EQ(QueltBSS.ScanBottom, 1);
  // 0.6 to 1.4 rounds to one line: nothing.
  Polygon({{7.0f, 0.6f}, {50.0f, 1.4f}, {3.0f, 1.4f}});
  ScanEdgesFlat();
  // With no line covered, ScanTop and ScanBottom keep their empty values 100000 and -100000.
  EXPECT_EQ(QueltBSS.ScanTop, 100000);
  EXPECT_EQ(QueltBSS.ScanBottom, -100000);
}

TEST_F(EdgeScan, TriangleSpansAndReverseOrder) {
  QueltBSS.CurrentPage = 9;
  Polygon({{10, 10}, {10, 20}, {20, 20}});
  FillFlat();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Line 10 is [10, 10); line y of 11..19 is [10, y).
      const bool inside = y >= 11 && y <= 19 && x >= 10 && x < y;
      ASSERT_EQ(Pixel(x, y), inside ? 9 : 0) << x << "," << y;
    }
  }
  std::memset(QueltBSS.BackBuffer, 0, sizeof QueltBSS.BackBuffer);
  Polygon({{10, 10}, {20, 20}, {10, 20}});
  FillFlat();
  // The same corners in the opposite order fill no pixel.
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(EdgeScan, FullScreenLeavesLastRowAndColumn) {
  for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 400}}) {
    SetSize(w, h);
    std::memset(QueltBSS.BackBuffer, 0, sizeof QueltBSS.BackBuffer);
    QueltBSS.CurrentPage = 0x1A5;  // the low byte is the colour
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    Polygon({{-10, -30}, {-10, H + 30}, {W + 10, H + 30}, {W + 10, -30}});
    FillFlat();
    // All corners lie outside the screen, yet column w - 1 and row h - 1 stay 0 at both sizes.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Pixel(x, y), (x < w - 1 && y < h - 1) ? 0xA5 : 0) << x << "," << y;
    std::memset(QueltBSS.BackBuffer, 0, sizeof QueltBSS.BackBuffer);
    Polygon({{W + 10, -30}, {W + 10, H + 30}, {-10, H + 30}, {-10, -30}});
    FillFlat();
    EXPECT_EQ(Drawn(), 0);
  }
}

TEST_F(EdgeScan, MappedCarriesValuesOverZ) {
  // Top end at z 2 with u 0.5, v 0.25; scroll 0.25 moves the rows.
  QueltBSS.CurrentScroll = 0.25f;
  Polygon({{0, 0, 2.0f, 0.5f, 0.25f}, {0, 10, 4.0f, 1.0f, 0.0f}, {-5, 10, 4.0f, 0.0f, 0.0f}});
  ScanEdgesMapped();
  const EDGE_ENTRY& top = QueltBSS.LeftEdges.Mapped[0];
  EXPECT_EQ(top.x, 0);
  EXPECT_FLOAT_EQ(top.w, 0.5f);
  // w is 1 / z = 0.5 and a is u * 65280 * w = 16320; b is expected to be the same 16320, with v
  // 0.25 and the 0.25 scroll.
  EXPECT_FLOAT_EQ(top.a, 0.5f * 65280.0f * 0.5f);
  EXPECT_FLOAT_EQ(top.b, 0.5f * 65280.0f * 0.5f);
  // Line 5 is halfway in screen y: 1/z, U/z and V/z move linearly.
  const EDGE_ENTRY& mid = QueltBSS.LeftEdges.Mapped[5];
  // Halfway between w 0.5 and 0.25 is 0.375. Both ends have a = 16320 (the bottom's u 1 * 65280 *
  // 0.25), so the midpoint keeps that value.
  EXPECT_FLOAT_EQ(mid.w, 0.375f);
  EXPECT_FLOAT_EQ(mid.a, (16320.0f + 16320.0f) / 2);
}

TEST_F(EdgeScan, PolygonAboveTheScreenStartsAtLineZero) {
  // Left edge from (0,-10) to (20,10): at line 0 x is 10.
  QueltBSS.CurrentPage = 3;
  Polygon({{0, -10}, {20, 10}, {-40, 10}});
  ScanEdgesFlat();
  EXPECT_EQ(QueltBSS.ScanTop, -10);
  EXPECT_EQ(QueltBSS.LeftEdges.Flat[0], 10);
  EXPECT_EQ(QueltBSS.LeftEdges.Flat[9], 19);
}
