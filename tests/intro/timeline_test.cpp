/*
 * Checks the intro's timeline functions against fixed frame numbers: the palette fades, the spot's
 * sinking curve, the caption schedule, and what DrawIntroPass draws and returns in each window of
 * frames. The palette and pass tests read the shared prepared data. Each pass test draws into the
 * back buffer IntroBuffers.PLogic and then inspects it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "intro_fixture.h"

namespace {

using intro_test::Prepared;

// Fading in caps each component at frame * 64 / 70, truncated: frame 35 gives a cap of 32, and
// frame 70 gives the full palette.
TEST(Palettes, FadeInAndFadeToWhite) {
  const std::vector<uint8_t> palette = intro_test::Palette();
  std::vector<uint8_t> out(768);
  FadeInPalette(0, palette.data(), out.data());
  EXPECT_EQ(out, std::vector<uint8_t>(768, 0));
  FadeInPalette(70, palette.data(), out.data());
  EXPECT_EQ(out, palette);
  FadeInPalette(35, palette.data(), out.data());
  for (int c = 0; c < 768; ++c) EXPECT_EQ(out[c], std::min<int>(palette[c], 32)) << c;
  FadeInPalette(1, palette.data(), out.data());  // 64 / 70 truncates to 0
  EXPECT_EQ(out, std::vector<uint8_t>(768, 0));

  // Fading to white raises each component by (frame - 2205) * 64 / 35, truncated and held to 63,
  // so frame 2205 leaves the palette unchanged and frame 2240 is all 63.
  FadeToWhitePalette(2205, palette.data(), out.data());
  EXPECT_EQ(out, palette);
  FadeToWhitePalette(2240, palette.data(), out.data());
  EXPECT_EQ(out, std::vector<uint8_t>(768, 63));
  FadeToWhitePalette(2206, palette.data(), out.data());  // + 64 / 35 = 1.83
  for (int c = 0; c < 768; ++c) EXPECT_EQ(out[c], std::min<int>(palette[c] + 1, 63)) << c;
}

// The spot stays at 0 up to frame 1890, then reaches 195 at frame 1959; the loop checks that it
// never falls in between.
TEST(Spot, SinksAlongAQuarterCosine) {
  struct Case {
    int F, By;
  } cases[] = {{0, 0}, {1890, 0}, {1900, 5}, {1920, 43}, {1950, 155}, {1951, 159}, {1959, 195}};
  for (const Case& c : cases) EXPECT_EQ(SpotBy(c.F), c.By) << c.F;
  int last = 0;
  for (int F = 1891; F < 1960; ++F) {
    EXPECT_GE(SpotBy(F), last) << F;
    last = SpotBy(F);
  }
}

// Caption k fades in from frame 140 + 280k, its sub falling from 255 to 0 over 112 frames. It
// fades out from 420 + 280k, its sub rising back to 255 by the fade's 94th frame.
TEST(Captions, Schedule) {
  for (int k = 0; k < 6; ++k) {
    const int in = 140 + 280 * k, out = 420 + 280 * k;
    struct Probe {
      CaptionSlot slot;
      int number, sub;
    } probes[] = {
        {FadeInCaption(in), k, 255},       {FadeInCaption(in + 56), k, 127}, {FadeInCaption(in + 111), k, 2},
        {FadeInCaption(in + 112), k, 0},   {FadeInCaption(in + 279), k, 0},  {FadeOutCaption(out), k, 0},
        {FadeOutCaption(out + 93), k, 254}, {FadeOutCaption(out + 94), k, 255},
    };
    for (const Probe& p : probes) {
      EXPECT_EQ(p.slot.number, p.number) << k;
      EXPECT_EQ(p.slot.sub, p.sub) << k;
    }
  }
  // Outside the six windows the slot's number is -1: fade-ins cover frames 140 to 1819 and
  // fade-outs 420 to 2099.
  EXPECT_EQ(FadeInCaption(139).number, -1);
  EXPECT_EQ(FadeInCaption(1819).number, 5);
  EXPECT_EQ(FadeInCaption(1820).number, -1);
  EXPECT_EQ(FadeOutCaption(419).number, -1);
  EXPECT_EQ(FadeOutCaption(2099).number, 5);
  EXPECT_EQ(FadeOutCaption(2099).sub, 255);
  EXPECT_EQ(FadeOutCaption(2100).number, -1);
}

// What each window of frames draws and loads.
struct PassFixture : ::testing::Test {
  intro_test::Data* data = nullptr;
  void SetUp() override { data = &Prepared(); }
  static const uint8_t* Back() { return IntroBuffers.PLogic; }
  // Compares the 160 rows drawn from row 20 (offset 6400) with the 2010-wide image starting at
  // column X.
  bool BandIsView(int X) {
    for (int y = 0; y < 160; ++y)
      if (std::memcmp(Back() + 6400 + y * 320, data->fresque.data() + y * 2010 + X, 320) != 0) return false;
    return true;
  }
};

TEST_F(PassFixture, WindowsOfTheTimeline) {
  // Frames 0 to 70 return the work palette, which reaches the full palette at 70; from 71 on, the
  // data palette itself is returned.
  EXPECT_EQ(DrawIntroPass(0), IntroBuffers.PPaletteVaretumi);
  EXPECT_EQ(DrawIntroPass(70), IntroBuffers.PPaletteVaretumi);
  EXPECT_EQ(std::vector<uint8_t>(IntroBuffers.PPaletteVaretumi, IntroBuffers.PPaletteVaretumi + 768), data->palette);
  EXPECT_EQ(DrawIntroPass(71), data->palette.data());
  // The band's column is F * 1690 / 1960, which is 61 here.
  EXPECT_FALSE(BandIsView(71 * 1690 / 1960));  // lit by the spot

  // The spot has sunk out of view, and caption 5 at sub 255 changes nothing.
  EXPECT_EQ(DrawIntroPass(1959), data->palette.data());
  EXPECT_TRUE(BandIsView(1689));
  // From frame 1960 no palette is returned, and the band's column reaches 1690.
  EXPECT_EQ(DrawIntroPass(1960), nullptr);
  EXPECT_TRUE(BandIsView(1690));
  EXPECT_EQ(DrawIntroPass(1994), nullptr);

  EXPECT_EQ(DrawIntroPass(1995), nullptr);
  EXPECT_NE(Intro.FireFlip, 0u);
  EXPECT_EQ(DrawIntroPass(2205), IntroBuffers.PPaletteVaretumi);
  EXPECT_EQ(std::vector<uint8_t>(IntroBuffers.PPaletteVaretumi, IntroBuffers.PPaletteVaretumi + 768), data->palette);
  EXPECT_EQ(DrawIntroPass(2240), IntroBuffers.PPaletteVaretumi);
  EXPECT_EQ(std::vector<uint8_t>(IntroBuffers.PPaletteVaretumi, IntroBuffers.PPaletteVaretumi + 768),
            std::vector<uint8_t>(768, 63));
  // Rows 0 to 19 are never drawn.
  for (int p = 0; p < 6400; ++p) ASSERT_EQ(Back()[p], 0) << p;
}

TEST_F(PassFixture, BandBottomStaysBlackUntilTheBeams) {
  for (int F : {0, 300, 1000, 1900, 1970}) {
    DrawIntroPass(F);
    for (int p = 180 * 320; p < 64000; ++p) ASSERT_EQ(Back()[p], 0) << F;
  }
  // The beams redraw rows 20 to 199 over the background. Rows 180 on are
  // the background's black, and black stays black under a beam: the pass
  // writes black over whatever the rows held.
  std::memset(IntroBuffers.PLogic + 180 * 320, 0x55, 20 * 320);
  DrawIntroPass(2000);
  int beams = 0;
  for (int p = 180 * 320; p < 64000; ++p) {
    beams += IntroBuffers.PScreenDescriptor[p].Counter != 0;
    ASSERT_EQ(Back()[p], 0) << p;
  }
  EXPECT_GT(beams, 0);
}

}  // namespace
