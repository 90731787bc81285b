/*
 * Checks the intro's lighting tables and the drawing that reads them, mostly on the full
 * precalculation from Prepared. The light table is indexed as colour × 256 + level, and level 0
 * must keep each colour. The spot map, the slope map built from the fresco, BumpScreen and
 * DrawText all end in lookups into that table. BuildLightTable is compared with
 * BuildLightTablePlain on the real palettes and on random ones with many ties.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "intro_fixture.h"

namespace {

using intro_test::Prepared;

TEST(LightTable, LevelZeroKeepsEveryColour) {
  Prepared();
  for (int c = 0; c < 256; ++c) EXPECT_EQ(Intro.LightTable[c * 256], c) << c;
  // LightTable starts on a 64 KiB boundary, with BumpLight directly after it. Both must fit in the
  // 196,608 bytes of POldLightTable.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Intro.LightTable) & 0xFFFF, 0u);
  EXPECT_EQ(Intro.BumpLight, Intro.LightTable + 65536);
  EXPECT_GE(Intro.LightTable, IntroBuffers.POldLightTable);
  EXPECT_LE(Intro.BumpLight + 65536, IntroBuffers.POldLightTable + 196608);
}

TEST(LightTable, FastSearchMatchesThePlainLoop) {
  intro_test::Data data;
  std::vector<uint8_t> fast(65536), plain(65536);
  InitMyBSS(PaletteVaretumi);
  std::mt19937 random(7);
  for (int round = 0; round < 4; ++round) {
    // Round 0 uses the fixture's palettes. Rounds 1 to 3 draw base colours from only 64, 4 and 2
    // values.
    std::vector<uint8_t> palette = data.palette, hilite = data.hilite;
    if (round >= 1) {
      // Few distinct values: many equal distances, so the tie rule decides.
      const int spread = round == 1 ? 64 : round == 2 ? 4 : 2;
      for (auto& v : palette) v = uint8_t(random() % spread);
      for (auto& v : hilite) v = uint8_t(random() % 64);
    }
    BuildLightTable(fast.data(), palette.data(), hilite.data());
    BuildLightTablePlain(plain.data(), palette.data(), hilite.data());
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}

TEST(LightTable, TiesGoToTheLowestIndex) {
  std::vector<uint8_t> palette(768, 0), hilite(768, 0);
  // Colour 3 at level 1 asks for (5,5,5) + (5,5,5) = (10,10,10). Colours 5 and 9 both lie at
  // squared distance 1, and every other colour has red 60 or lies at (5,5,5), so index 5 must win.
  for (int m = 0; m < 256; ++m) palette[m * 3] = 60;  // all far away
  // Colour 9 and colour 5 both lie at distance 1 from (10, 10, 10).
  palette[9 * 3] = 11, palette[9 * 3 + 1] = 10, palette[9 * 3 + 2] = 10;
  palette[5 * 3] = 10, palette[5 * 3 + 1] = 9, palette[5 * 3 + 2] = 10;
  palette[3 * 3] = 5, palette[3 * 3 + 1] = 5, palette[3 * 3 + 2] = 5;  // base colour 3
  hilite[1 * 3] = 5, hilite[1 * 3 + 1] = 5, hilite[1 * 3 + 2] = 5;      // level 1 adds (5, 5, 5)
  std::vector<uint8_t> fast(65536), plain(65536);
  InitMyBSS(PaletteVaretumi);
  BuildLightTable(fast.data(), palette.data(), hilite.data());
  BuildLightTablePlain(plain.data(), palette.data(), hilite.data());
  EXPECT_EQ(fast[3 * 256 + 1], 5);
  EXPECT_EQ(plain[3 * 256 + 1], 5);
}

TEST(SpotMap, RowsColumnsAndTheTieAtSixAndAHalf) {
  Prepared();
  const uint8_t* spot = Intro.BumpLight;
  // The centre (row 158, column 128) holds profile entry 0. Along the row, values fall one profile
  // entry per two columns: 13 columns is 6.5, giving entry 6 = 76, and 128 columns gives entry 64
  // = 1.
  EXPECT_EQ(spot[158 * 256 + 128], 78);
  EXPECT_EQ(spot[158 * 256 + 128 - 13], 76);  // 6.5 rounds to 6
  EXPECT_EQ(spot[158 * 256 + 128 + 13], 76);
  EXPECT_EQ(spot[158 * 256 + 0], 1);
  for (int j = 0; j < 256; ++j) EXPECT_EQ(spot[j], 0) << j;
  for (int k = 0; k < 256; ++k) EXPECT_EQ(spot[k * 256], (k >= 154 && k <= 162) ? 1 : 0) << k;
  for (int k = 0; k < 256; ++k) {
    const bool lit = spot[k * 256 + 128] != 0;
    // Down column 128 values fall two entries per row, so exactly the 32 rows either side of 158
    // (126 to 190) stay non-zero.
    EXPECT_EQ(lit, k >= 126 && k <= 190) << k;
  }
}

TEST(SlopeMap, BorderIsFlatAndStepsAreQuartersAndHalves) {
  intro_test::Data data;
  std::vector<uint8_t> fresque(size_t{kFresqueWidth} * kFresqueHeight, 50);
  auto at = [&](int y, int x) -> uint8_t& { return fresque[y * kFresqueWidth + x]; };
  // The slope map takes dx = (right − left) >> 2 and dy = (below − above) >> 1. The shifts floor
  // negative values, so −3 >> 1 gives −2, not −1.
  at(10, 99) = 8, at(10, 101) = 96;    // dx = 88 >> 2 = 22
  at(20, 99) = 96, at(20, 101) = 8;    // dx = -88 >> 2 = -22
  at(29, 300) = 47, at(31, 300) = 50;  // dy = 3 >> 1 = 1
  at(40, 300) = 50, at(42, 300) = 47;  // dy = -3 >> 1 = -2
  at(0, 5) = 0, at(0, 7) = 255;        // row 0 is border
  data.assets.Fresque = fresque.data();
  std::memset(PaletteVaretumi, 0, kWorkAreaSize);
  Intro = IntroStatics{};
  Intro.Assets = data.assets;
  InitMyBSS(PaletteVaretumi);
  BuildBumpStuff();
  // Slopes are stored as one (dx, dy) byte pair per fresco pixel.
  const int8_t* s = IntroBuffers.PBumpFresque;
  auto dx = [&](int y, int x) { return s[(y * kFresqueWidth + x) * 2]; };
  auto dy = [&](int y, int x) { return s[(y * kFresqueWidth + x) * 2 + 1]; };
  EXPECT_EQ(dx(10, 100), 22);
  EXPECT_EQ(dx(20, 100), -22);
  EXPECT_EQ(dy(30, 300), 1);
  EXPECT_EQ(dy(41, 300), -2);
  EXPECT_EQ(dx(0, 6), 0);
  at(159, 1000) = 0;
  for (int x = 0; x < kFresqueWidth; ++x) {
    EXPECT_EQ(dx(0, x) | dy(0, x) | dx(159, x) | dy(159, x), 0) << x;
  }
  // Rows 0 and 159 and columns 0 and 2009 are border and hold zero slopes whatever the fresco has
  // there.
  for (int y = 0; y < kFresqueHeight; ++y) {
    EXPECT_EQ(dx(y, 0) | dy(y, 0) | dx(y, 2009) | dy(y, 2009), 0) << y;
  }
}

struct BumpFixture : ::testing::Test {
  std::vector<uint8_t> band = std::vector<uint8_t>(320 * 160);
  std::vector<int8_t> flat = std::vector<int8_t>(size_t{kFresqueWidth} * kFresqueHeight * 2, 0);
  void SetUp() override {
    Prepared();
    // Filling the band with i % 251 gives each pixel a known value, so LitRows can find any pixel
    // a draw changed.
    for (size_t i = 0; i < band.size(); ++i) band[i] = uint8_t(i % 251);
  }
  std::vector<int> LitRows() {
    std::vector<int> rows;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 320; ++x)
        if (band[y * 320 + x] != uint8_t((y * 320 + x) % 251)) {
          rows.push_back(y);
          break;
        }
    return rows;
  }
};

TEST_F(BumpFixture, SpotLowerEdges) {
  // The map's top rows are dark; a dy byte of 158 (-98) brings its centre row up.
  for (size_t i = 1; i < flat.size(); i += 2) flat[i] = -98;
  // With every dy at −98, only band row 158 changes at y = 158. At y = 159 or 200, or at x = 319,
  // nothing changes.
  BumpScreen(32, 158, band.data(), flat.data());
  EXPECT_EQ(LitRows(), std::vector<int>{158});
  for (int y : {159, 200}) {
    SetUp();
    BumpScreen(32, y, band.data(), flat.data());
    EXPECT_TRUE(LitRows().empty()) << y;
  }
  SetUp();
  BumpScreen(319, 0, band.data(), flat.data());
  EXPECT_TRUE(LitRows().empty());
}

TEST_F(BumpFixture, LightsByTheSpotMapShiftedBySlopes) {
  std::vector<uint8_t> before = band;
  // Map row 20 at band row 0: band (138, 160) sits on the spot's centre.
  BumpScreen(32, -20, band.data(), flat.data());
  // With x = 32 and y = −20, band pixel (138, 160) reads spot row 158, column 128: the centre,
  // level 78.
  const int q = 138 * 320 + 160;
  EXPECT_EQ(band[q], Intro.LightTable[before[q] * 256 + 78]);
  // A slope pair of (+13, 0) at that pixel moves the lookup 13 columns right.
  SetUp();
  flat[(138 * kFresqueWidth + 160) * 2] = 13;
  BumpScreen(32, -20, band.data(), flat.data());
  EXPECT_EQ(band[q], Intro.LightTable[before[q] * 256 + 76]);
  // (-1, 0) moves it one column left and, by the carry, one row down.
  SetUp();
  flat[(138 * kFresqueWidth + 160) * 2] = -1;
  BumpScreen(32, -20, band.data(), flat.data());
  EXPECT_EQ(band[q], Intro.LightTable[before[q] * 256 + Intro.BumpLight[159 * 256 + 127]]);
}

TEST(Captions, SubtractedLevelsThroughTheLightTable) {
  Prepared();
  std::vector<uint8_t> before(320 * 200);
  // DrawText's level is the caption texel minus sub, clamped at 0, then looked up in the light
  // table.
  for (size_t i = 0; i < before.size(); ++i) before[i] = uint8_t(i * 13);
  std::vector<uint8_t> back(before);
  uint8_t* at = back.data() + 120 * 320 + 20;
  // Caption texels are below 253, so a sub of 255 gives level 0 everywhere, which keeps each
  // colour unchanged.
  DrawText(0, at, 255);
  EXPECT_EQ(back, before);
  const TextCell& caption = Intro.Assets.TextTable[0];
  for (int sub : {0, 100}) {
    std::memcpy(back.data(), before.data(), before.size());
    DrawText(0, at, sub);
    for (uint32_t r = 0; r < caption.Rows; ++r) {
      for (int c = 0; c < 256; ++c) {
        const int t = caption.Pixels[r * 256 + c];
        const int level = t >= sub ? t - sub : 0;
        const int i = (120 + r) * 320 + 20 + c;
        ASSERT_EQ(back[i], Intro.LightTable[before[i] * 256 + level]) << sub;
      }
    }
  }
}

}  // namespace
