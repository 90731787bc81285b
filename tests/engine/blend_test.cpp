// Blend table and antialiasing tables.
#include "engine/blend.h"

#include <random>

#include "drawing_fixture.h"

namespace {

// Colour i < 64 is (i, 0, 0); the rest repeat colour 0.
std::vector<uint8_t> RedRamp() {
  // Index i's red byte sits at 3 * i, so here an index below 64 equals its red level and an
  // expected mix reads directly as an index.
  std::vector<uint8_t> p(768, 0);
  for (int i = 0; i < 64; ++i) p[3 * i] = static_cast<uint8_t>(i);
  return p;
}

// Each of the 768 bytes is one of levels evenly spaced steps of 63 / (levels - 1): with 4 levels
// only 0, 21, 42 and 63 occur, and with 64 levels any of 0..63.
std::vector<uint8_t> RandomPalette(unsigned seed, int levels) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> p(768);
  for (auto& c : p) c = static_cast<uint8_t>(rng() % levels * (63 / (levels - 1)));
  return p;
}

// NoKey answers the same value on every read, while CAtFirst answers 0x2E only on the first read
// counted in keyReads, and 0 after it.
uint8_t NoKey() { return 0x1E; }
int keyReads = 0;
uint8_t CAtFirst() { return ++keyReads == 1 ? 0x2E : 0; }

}  // namespace

using Blend = DrawingTest;

TEST_F(Blend, ChannelMixesInSinglePrecision) {
  const auto pal = RedRamp();
  struct Case {
    int d, t, mix;
  } cases[] = {{0, 30, 20}, {10, 0, 4}, {2, 32, 22}, {63, 63, 63}, {0, 0, 0}};
  // Cases {0, 30, 20} and {10, 0, 4} recur as table entries in the diagonal test, tying
  // NearestColor(d, t) to the table's t * 256 + d layout.
  for (const Case& c : cases) EXPECT_EQ(NearestColor(c.d, c.t, pal.data()), c.mix) << c.d << "," << c.t;
}

TEST_F(Blend, DiagonalIsLowestEqualColour) {
  auto pal = RedRamp();
  // Colour 200 repeats colour 17; 240 is black like 0.
  pal[3 * 200] = 17;
  std::vector<uint8_t> table(65536);
  BuildBlendEntries(pal.data(), table.data(), NoKey);
  // A colour mixed with itself maps to the lowest index with equal RGB, so 200 gives 17 and 240
  // gives 0.
  EXPECT_EQ(table[17 * 256 + 17], 17);
  EXPECT_EQ(table[200 * 256 + 200], 17);
  EXPECT_EQ(table[240 * 256 + 240], 0);
  EXPECT_EQ(table[30 * 256 + 0], 20);
  EXPECT_EQ(table[0 * 256 + 10], 4);
}

TEST_F(Blend, CKeyStopsAfterFirstEntry) {
  const auto pal = RandomPalette(3, 64);
  std::vector<uint8_t> table(65536, 0);
  // keyReads is global and must be zeroed so that this build's first read gets 0x2E.
  keyReads = 0;
  // The return value counts written entries: only entry 0 is filled and all others keep their
  // zero.
  EXPECT_EQ(BuildBlendEntries(pal.data(), table.data(), CAtFirst), 1u);
  EXPECT_EQ(table[0], NearestColor(0, 0, pal.data()));
  for (int i = 1; i < 65536; ++i) ASSERT_EQ(table[i], 0) << i;
}

TEST_F(Blend, FastBuildMatchesThePlainLoop) {
  // A palette of few levels has many equal distances, so ties decide often.
  for (auto pal : {RandomPalette(1, 64), RandomPalette(2, 4)}) {
    std::vector<uint8_t> table(65536);
    // With NoKey the build runs to the end and writes all 256 * 256 entries.
    ASSERT_EQ(BuildBlendEntries(pal.data(), table.data(), NoKey), 65536u);
    for (int t = 0; t < 256; ++t)
      for (int d = 0; d < 256; ++d)
        ASSERT_EQ(table[t * 256 + d], NearestColor(d, t, pal.data())) << t << "," << d;
  }
}

TEST_F(Blend, AntialiasingPixels) {
  std::vector<uint8_t> pal(768, 0);
  pal[3] = pal[4] = pal[5] = 63;  // colour 1 white
  pal[6] = 63;                    // colour 2 red
  pal[9] = 10, pal[10] = 20, pal[11] = 30;
  BuildAATables(pal.data());
  const uint32_t* green = QueltBSS.AATables;
  const uint32_t* redBlue = QueltBSS.AATables + 256;
  auto pixel = [&](int a, int b, int c, int e) {
    // Red sits at bits 24-29 and blue at 8-13 of a redBlue entry, so after the sum and the shift
    // by 8 they land in bits 16-23 and 0-7. Four 6-bit values add to at most 252, so no channel
    // carries into the next.
    const uint32_t rb = redBlue[a] + redBlue[b] + redBlue[c] + redBlue[e];
    const uint32_t g = green[a] + green[b] + green[c] + green[e];
    return ((rb >> 8) & 0x00FF00FF) | (g & 0x0000FF00);
  };
  // Four whites give 4 * 63 = 252 = 0xFC per channel; one red among three blacks gives 0x3F red
  // only.
  EXPECT_EQ(pixel(1, 1, 1, 1), 0x00FCFCFCu);
  EXPECT_EQ(pixel(0, 0, 0, 0), 0u);
  EXPECT_EQ(pixel(2, 0, 0, 0), 0x003F0000u);
  EXPECT_EQ(redBlue[3], (10u << 24) | (30u << 8));
  EXPECT_EQ(green[3], 20u << 8);
}
