#include <gtest/gtest.h>

#include <cstring>

#include "intro/intro.h"

namespace {

struct FireFixture : ::testing::Test {
  void SetUp() override {
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    InitMyBSS(PaletteVaretumi);
    ConvertPointers();
  }
  static uint8_t* First() { return IntroBuffers.PTextures; }
  static uint8_t* Second() { return IntroBuffers.PTextures + 81920; }
};

TEST_F(FireFixture, MyRandFromSeedOne) {
  EXPECT_EQ(MyRand(), 1103527590u);
  EXPECT_EQ(MyRand(), 2524885223u);
  EXPECT_EQ(MyRand(), 662824084u);
  Intro.Seed = 0;  // a zero seed restarts from 1
  EXPECT_EQ(MyRand(), 1103527590u);
}

TEST_F(FireFixture, FirstHotSpotAtRow63Column166) {
  Intro.Seed = 1;
  const uint32_t r = MyRand() & 0x3FFF;
  EXPECT_EQ(r & 255, 166u);
  EXPECT_EQ((r >> 8) + 1, 63u);
  Intro.Seed = 1;
  SeedHotSpots(First());
  for (int at : {63 * 256 + 166, 63 * 256 + 167, 64 * 256 + 166, 64 * 256 + 167}) EXPECT_EQ(First()[at], 255) << at;
  int hot = 0;
  for (int i = 0; i < 81920; ++i) hot += First()[i] == 255;
  EXPECT_LE(hot, 80);
  EXPECT_GE(hot, 4);
  for (int i = 65 * 256; i < 81920; ++i) ASSERT_EQ(First()[i], 0) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(First()[i], 0) << i;
}

TEST_F(FireFixture, LoneTexelSpreadsAsADiamond) {
  First()[150 * 256 + 100] = 255;
  FireTexture();
  EXPECT_NE(Intro.FireFlip, 0u);
  for (int r = 140; r < 160; ++r) {
    for (int c = 0; c < 256; ++c) {
      const bool diamond = (r == 150 && c == 100) || (r == 151 && (c == 99 || c == 101)) || (r == 152 && c == 100);
      ASSERT_EQ(Second()[r * 256 + c], diamond ? 63 : 0) << r << "," << c;
    }
  }
}

// Random heat in every row the step reads, odd and even sums, 0 and 255:
// each texel is the four neighbours' sum over four, rounded down.
TEST_F(FireFixture, StepAveragesExactlyOnRandomHeat) {
  uint32_t seed = 7;
  for (int step = 0; step < 4; ++step) {
    uint8_t* source = Intro.FireFlip == 0 ? First() : Second();
    uint8_t* destination = Intro.FireFlip == 0 ? Second() : First();
    for (int i = 0; i < 258 * 256; ++i) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t r = seed >> 16;
      source[i] = r % 8 == 0 ? 255 : r % 8 == 1 ? 0 : uint8_t(r >> 3);
    }
    FireTexture();
    for (int i = 256; i < 65536; ++i) {  // the texel one row above destination texel 256 + i
      const int expected = (source[i - 1] + source[i + 1] + source[i - 256] + source[i + 256]) >> 2;
      ASSERT_EQ(destination[256 + i], expected) << "step " << step << " texel " << i;
    }
  }
}

// The hot spots reach row 64; each step carries heat at most two rows down
// (its centre one row), so after step k nothing below row 64 + 2k is warm,
// and from the seed 1 the first step reaches row 66.
TEST_F(FireFixture, HeatSpreadsAtMostTwoRowsAStep) {
  for (int k = 1; k <= 40; ++k) {
    uint8_t* destination = Intro.FireFlip == 0 ? Second() : First();
    FireTexture();
    int deepest = -1;
    for (int i = 0; i < 81920; ++i)
      if (destination[i]) deepest = i / 256;
    ASSERT_LE(deepest, 64 + 2 * k) << "step " << k;
    if (k == 1) {
      EXPECT_EQ(deepest, 66);
    }
  }
}

TEST_F(FireFixture, StepsAlternateAndSpareRowsStayCold) {
  FireTexture();  // seeds the first buffer, writes the second
  EXPECT_GT(First()[63 * 256 + 166], 0);
  for (int step = 0; step < 400; ++step) FireTexture();
  EXPECT_NE(Intro.FireFlip, 0u);
  for (uint8_t* buffer : {First(), Second()}) {
    for (int i = 0; i < 256; ++i) ASSERT_EQ(buffer[i], 0);
    for (int i = 257 * 256; i < 81920; ++i) ASSERT_EQ(buffer[i], 0) << i;
  }
  int warm = 0;
  for (int i = 65 * 256; i < 257 * 256; ++i) warm += First()[i] != 0;
  EXPECT_GT(warm, 0);  // heat flows down below the hot spots' rows
}

}  // namespace
