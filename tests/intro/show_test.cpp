// The intro on the headless machine with the built-in assets.
#include <gtest/gtest.h>
#include "common/png_write.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "host/frame_clock.h"
#include "intro/intro.h"
#include "platform/machine.h"

namespace {

void WritePng(const std::string& path, const pc::Screen& s) { WritePngRgb(path, s.width, s.height, s.rgb); }

struct ShowFixture : ::testing::Test {
  int hook = -1;
  void SetUp() override {
    pc::hl::start();
    pc::REGS r{};
    r.x.eax = 0x13;
    pc::int386(0x10, &r, &r);
    FrameCount = 0;
    RefreshRate = 70000;
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    InitPourrave();
    // The frame clock, as the sound library's timer runs it.
    hook = pc::add_retrace_hook([] { FrameCount.fetch_add(1); });
  }
  void TearDown() override {
    pc::remove_retrace_hook(hook);
    pc::hl::stop();
  }
};

TEST_F(ShowFixture, BuiltInDataGivesTheBeamLayersAndProgram) {
  int histogram[9] = {};
  for (int p = 6400; p < 64000; ++p) histogram[IntroBuffers.PScreenDescriptor[p].Counter] += 1;
  const int expected[9] = {10791, 2850, 24332, 4158, 11165, 1794, 2448, 62, 0};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(histogram[c], expected[c]) << c;
  EXPECT_EQ(Intro.GenCodeLength, 2177018);
  EXPECT_EQ(Intro.PathsAmount, 4);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(Intro.LightTable[c * 256], c) << c;
  // The captions' rows, from the sizes of their images.
  const uint32_t rows[6] = {51, 23, 25, 30, 29, 25};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Intro.Assets.TextTable[k].Rows, rows[k]) << k;
}

TEST_F(ShowFixture, EscBeforeTheFirstPass) {
  pc::hl::press(1, 0);
  EXPECT_EQ(Effect0(), 0);
  EXPECT_EQ(Intro.MyFrame, 0);
  const pc::Screen s = pc::hl::screen();
  for (size_t i = 0; i < s.rgb.size(); ++i) ASSERT_EQ(s.rgb[i], 0) << i;
  EXPECT_EQ(Intro.FireFlip, 0u);
}

TEST_F(ShowFixture, EscMidwayEndsAtTheTopOfAPass) {
  pc::hl::press(1, 500);
  EXPECT_EQ(Effect0(), 0);
  EXPECT_GE(Intro.MyFrame, 499);
  EXPECT_LE(Intro.MyFrame, 500);
}

// The whole intro at 70 Hz: one pass per tick, every tick from 0 to 2240.
TEST_F(ShowFixture, WholeIntroOnePassPerTick) {
  const char* dir = std::getenv("VARN_INTRO_PNG_DIR");
  std::set<int> frames;
  std::map<int, pc::Screen> shots;
  const std::set<int> wanted = {36, 72, 200, 330, 560, 700, 1000, 1400, 1700, 1900, 1930, 1970, 2000, 2060, 2150, 2220, 2239};
  const int watcher = pc::add_retrace_hook([&] {
    frames.insert(Intro.MyFrame);
    if (wanted.count(Intro.MyFrame) && !shots.count(Intro.MyFrame)) shots[Intro.MyFrame] = pc::hl::screen();
  });
  EXPECT_EQ(Effect0(), 0);
  pc::remove_retrace_hook(watcher);
  EXPECT_EQ(Intro.MyFrame, 2240);
  EXPECT_EQ(frames.size(), 2240u);
  EXPECT_EQ(*frames.begin(), 0);
  EXPECT_EQ(*frames.rbegin(), 2239);
  EXPECT_LE(pc::retraces(), 2242u);

  for (const auto& [F, s] : shots) {
    ASSERT_EQ(s.width, 320);
    // Rows 0 to 19 stay colour 0, and so do rows 180 to 199 until the beams.
    const uint32_t colour0 = s.pixel(0, 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(s.pixel(x, y), colour0) << F;
    if (F < 1995) {
      for (int y = 180; y < 200; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(s.pixel(x, y), colour0) << F;
    }
    if (dir) WritePng(std::string(dir) + "/intro_" + std::to_string(F) + ".png", s);
  }
  // The last palette is all white; the screen keeps the previous frame under it.
  const pc::Screen last = pc::hl::screen();
  for (size_t i = 0; i < last.rgb.size(); ++i) ASSERT_EQ(last.rgb[i], 255) << i;
}

TEST_F(ShowFixture, SixtyHertzStepsSevenSixthsAFrame) {
  RefreshRate = 60000;
  std::set<int> frames;
  const int watcher = pc::add_retrace_hook([&] { frames.insert(Intro.MyFrame); });
  EXPECT_EQ(Effect0(), 0);
  pc::remove_retrace_hook(watcher);
  EXPECT_EQ(Intro.MyFrame, 2240);
  // 2240 ticks take 1920 refreshes; each pass is one refresh.
  EXPECT_EQ(frames.size(), 1920u);
}

}  // namespace
