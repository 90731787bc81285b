/*
 * Tests the palette module: the 64-step fade tables toward white and black, the ten palettes and
 * AA tables that BuildPalettes composes, palette selection, and the paced fades of parts one and
 * two. Each fixture test wipes the engine state and sets the three wait counters before
 * rebuilding, because those counters live outside the state area and would otherwise carry over
 * between tests. The tests read the DAC back through ReadDAC. FillDAC first puts a distinct value
 * in the DAC, so a later read shows whether a call loaded anything.
 */
#include "engine/palette.h"

#include <gtest/gtest.h>

#include "bundle.h"
#include "engine/state.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

// One palette is 256 RGB triples, so every step of a fade table is 768 bytes.
std::vector<uint8_t> Bytes768(const uint8_t* p) { return std::vector<uint8_t>(p, p + 768); }

struct Palettes : ::testing::Test {
  void SetUp() override {
    std::memset(&S, 0, sizeof S);
    CurrentPalette = 0;
    Part1FadeWait = 3, Part2FadeInWait = 4, Part2FadeOutWait = 3;
    BuildPalettes();
  }
};

TEST(Fades, ComponentValuesAtTheListedSteps) {
  uint8_t source[768] = {0, 1, 62, 63};
  // Static keeps the two 48 KB tables off the stack.
  static uint8_t white[64 * 768], black[64 * 768];
  BuildFadeToWhite(source, white);
  BuildFadeToBlack(source, black);
  struct Case {
    int step;
    uint8_t white[4], black[4];
  };
  const Case cases[] = {
      {0, {0, 1, 62, 63}, {0, 1, 62, 63}},  {1, {1, 1, 62, 63}, {0, 0, 61, 62}},
      {61, {61, 61, 62, 63}, {0, 0, 1, 2}}, {62, {62, 62, 62, 63}, {0, 0, 0, 1}},
      {63, {63, 62, 62, 63}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(white[c.step * 768 + i], c.white[i]) << "step " << c.step << " c " << int(source[i]);
      EXPECT_EQ(black[c.step * 768 + i], c.black[i]) << "step " << c.step << " c " << int(source[i]);
    }
  // Toward black, a component drops by one per step and stops at 0; for the 63 source component,
  // step 62 leaves 1.
  for (int k = 0; k < 64; ++k) EXPECT_EQ(black[k * 768 + 3], k < 63 ? 63 - k : 0);
  // Every component of step 61 toward black lies in 0..2, every one of step 63 is 0.
  uint8_t all[768];
  for (int i = 0; i < 768; ++i) all[i] = i % 64;
  BuildFadeToBlack(all, black);
  for (int i = 0; i < 768; ++i) {
    EXPECT_LE(black[61 * 768 + i], 2);
    EXPECT_EQ(black[63 * 768 + i], 0);
  }
}

TEST_F(Palettes, SetIsComposedFromThePairs) {
  const uint8_t* base = RequireAsset("BasePalettes").data;
  const uint8_t* top = RequireAsset("TopPalettes").data;
  const int pairs[10][2] = {{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
  for (int k = 0; k < 10; ++k) {
    // Palette k takes its first 240 colours from base palette pairs[k][0] and its last 16 colours
    // from top palette pairs[k][1].
    EXPECT_EQ(std::memcmp(S.PaletteSet[k], base + 768 * pairs[k][0], 720), 0) << k;
    EXPECT_EQ(std::memcmp(S.PaletteSet[k] + 720, top + 768 * pairs[k][1], 48), 0) << k;
    // Bank entry k: AAGreen, then AARedBlue, of palette k.
    for (int i : {0, 17, 255}) {
      const uint8_t* rgb = S.PaletteSet[k] + 3 * i;
      EXPECT_EQ(S.AATableBank[k][i], rgb[1] * 256u);
      EXPECT_EQ(S.AATableBank[k][256 + i], rgb[0] * 16777216u + rgb[2] * 256u);
    }
  }
  // The last palette built is 9, and its AA tables are the ones left active.
  EXPECT_EQ(std::memcmp(S.AATables, S.AATableBank[9], sizeof S.AATables), 0);
  // Fade steps are byte offsets into their tables, so 62 * 768 points at step 62.
  EXPECT_EQ(S.Part1FadeStep, 62 * 768);
  EXPECT_EQ(Part2FadeInStep, 62 * 768);
  EXPECT_EQ(Part2FadeOutStep, 0);
  // Step 0 of a fade table is the unfaded source palette.
  EXPECT_EQ(Bytes768(S.Part1FadeTable), Bytes768(S.PaletteSet[0]));
  EXPECT_EQ(Bytes768(Part2FadeInTable), Bytes768(RequireAsset("Part2Palette").data));
  EXPECT_EQ(Bytes768(Part2FadeOutTable), Bytes768(RequireAsset("Part2Palette").data));
}

TEST_F(Palettes, SelectLoadsOnlyOnChange) {
  SelectPalette(3);
  EXPECT_EQ(ReadDAC(), Bytes768(S.PaletteSet[3]));
  EXPECT_EQ(CurrentPalette, 3);
  EXPECT_EQ(std::memcmp(S.AATables, S.AATableBank[3], sizeof S.AATables), 0);
  FillDAC(7);
  // Selecting the current index again does not reload, so the filled 7s stay.
  SelectPalette(3);
  EXPECT_EQ(ReadDAC(), std::vector<uint8_t>(768, 7));
  ResetPalette();
  EXPECT_EQ(CurrentPalette, -1);
  EXPECT_EQ(ReadDAC(), Bytes768(S.PaletteSet[0]));
  // ResetPalette leaves the AA tables alone.
  EXPECT_EQ(std::memcmp(S.AATables, S.AATableBank[3], sizeof S.AATables), 0);
  FillDAC(7);
  // After ResetPalette, CurrentPalette is -1, so selecting 0 counts as a change and loads.
  SelectPalette(0);
  EXPECT_EQ(ReadDAC(), Bytes768(S.PaletteSet[0]));
  // Outside 0-9 nothing happens.
  FillDAC(7);
  SelectPalette(10);
  SelectPalette(-2);
  EXPECT_EQ(ReadDAC(), std::vector<uint8_t>(768, 7));
  EXPECT_EQ(CurrentPalette, 0);
}

// Steps 62 down to 0, three calls each, then no more DAC loads.
TEST_F(Palettes, PartOneFadeFromWhite) {
  // 63 steps times 3 calls is 189 calls; for example, call 5 shows step 62 - 5 / 3 = 61. The value
  // 99 & 63 differs from every step's contents, so each load shows.
  for (int call = 0; call < 189; ++call) {
    FillDAC(99 & 63);
    FadeInPart1();
    int step = 62 - call / 3;
    ASSERT_EQ(ReadDAC(), Bytes768(S.Part1FadeTable + 768 * step)) << call;
  }
  // The step has gone one past 0, and from then on calls load nothing.
  EXPECT_EQ(S.Part1FadeStep, -768);
  FillDAC(5);
  FadeInPart1();
  EXPECT_EQ(ReadDAC(), std::vector<uint8_t>(768, 5));
}

// With antialiased output the fade neither loads nor advances; it resumes
// where it stood once that is off.
TEST_F(Palettes, PartOneFadeWaitsWhileAntialiased) {
  // Two calls use up two of the three waits of step 62 without advancing.
  FadeInPart1();
  FadeInPart1();
  S.AntiAliasOn = 1;
  FillDAC(5);
  for (int i = 0; i < 10; ++i) FadeInPart1();
  EXPECT_EQ(ReadDAC(), std::vector<uint8_t>(768, 5));
  EXPECT_EQ(S.Part1FadeStep, 62 * 768);
  // While antialiasing is on, the counter stays where the two calls left it.
  EXPECT_EQ(Part1FadeWait, 1);
  S.AntiAliasOn = 0;
  FadeInPart1();
  EXPECT_EQ(ReadDAC(), Bytes768(S.Part1FadeTable + 62 * 768));
  EXPECT_EQ(S.Part1FadeStep, 61 * 768);
  FadeOutPart2();
  S.AntiAliasOn = 1;
  // With antialiasing on, part two's counters are frozen as well.
  FadeInPart2();
  FadeOutPart2();
  EXPECT_EQ(Part2FadeInWait, 4);
  EXPECT_EQ(Part2FadeOutWait, 2);
}

// The fade loads step 62; the first palette event then finds CurrentPalette
// -1 and loads palette 0; later requests for palette 0 leave the fade's steps.
TEST_F(Palettes, FadeStepsDoNotChangeTheCurrentPalette) {
  ResetPalette();
  FadeInPart1();
  EXPECT_EQ(ReadDAC(), Bytes768(S.Part1FadeTable + 62 * 768));
  // Fade loads leave CurrentPalette alone, so the next SelectPalette(0) still loads.
  EXPECT_EQ(CurrentPalette, -1);
  SelectPalette(0);
  EXPECT_EQ(ReadDAC(), Bytes768(S.PaletteSet[0]));
  FadeInPart1();
  SelectPalette(0);
  // CurrentPalette is already 0, so this call keeps the fade's step 62 on the DAC.
  EXPECT_EQ(ReadDAC(), Bytes768(S.Part1FadeTable + 62 * 768));
}

TEST_F(Palettes, PartTwoFades) {
  // In from white: steps 62 to 0, four calls each.
  for (int call = 0; call < 252; ++call) {
    FadeInPart2();
    ASSERT_EQ(ReadDAC(), Bytes768(Part2FadeInTable + 768 * (62 - call / 4))) << call;
  }
  FillDAC(5);
  FadeInPart2();
  EXPECT_EQ(ReadDAC(), std::vector<uint8_t>(768, 5));
  // Out to black: steps 0 to 61, three calls each; step 61 stays.
  for (int call = 0; call < 186; ++call) {
    FadeOutPart2();
    ASSERT_EQ(ReadDAC(), Bytes768(Part2FadeOutTable + 768 * (call / 3))) << call;
  }
  EXPECT_EQ(Part2FadeOutStep, 62 * 768);
  // The out step has reached 62 * 768, yet these calls leave step 61 on the DAC.
  for (int i = 0; i < 5; ++i) FadeOutPart2();
  EXPECT_EQ(ReadDAC(), Bytes768(Part2FadeOutTable + 768 * 61));
}

// Part two's tables and every wait counter lie outside the state area.
TEST_F(Palettes, PartTwoFadesSurviveTheWipe) {
  FadeOutPart2();
  const std::vector<uint8_t> in = Bytes768(Part2FadeInTable + 768 * 30);
  // Only Part1FadeStep lives inside S, so only it returns to 0.
  std::memset(&S, 0, sizeof S);
  EXPECT_EQ(Bytes768(Part2FadeInTable + 768 * 30), in);
  EXPECT_EQ(Part2FadeInStep, 62 * 768);
  EXPECT_EQ(Part2FadeOutWait, 2);
  EXPECT_EQ(S.Part1FadeStep, 0);
}

}  // namespace
