/*
 * Tests of the text printer, the decimal formatter, the banner and the Enter wait, all against the
 * fake machine's VGA memory, palette and call log. Every test starts from mode 0 and a screen
 * filled with 0x11, so any byte still 0x11 afterwards was never written. Glyphs sit in cells 5
 * pixels wide and 7 rows high. Ink is 255, and pixels without ink keep the colour beneath.
 */
#include <string>
#include <vector>

#include "engine/text.h"
#include "tests/engine/engine_fixture.h"

namespace {

using fake::M;

class TextTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetScreenSize(0);
    std::memset(M.Vga(), 0x11, 64000);
  }
};

// With the default font each non-space glyph inks only two pixels: its cell's column 0 on the top
// row and column 3 on row 6. Spaces ink nothing but still take a cell.
TEST_F(TextTest, ProgressLineInkStaysInItsCells) {
  const std::string text = "Computing palettes...";
  ASSERT_EQ(text.size(), 21u);
  PrintText(text.c_str(), M.Vga() + 16 * 320);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t want = 0x11;
      const int cell = x / 5, col = x % 5, row = y - 16;
      if (cell < 21 && text[cell] != ' ' && ((col == 0 && row == 0) || (col == 3 && row == 6))) want = 255;
      ASSERT_EQ(M.Vga()[320 * y + x], want) << x << "," << y;
    }
  }
}

// Character 129 inks only (2, 3), which lands at x = 5 + 2 = 7 on row 3. The last '#' fills x 10
// to 13 of every row, and column 14 stays 0x11.
TEST_F(TextTest, EveryGlyphPixelOfTheStrip) {
  // A strip with ink in every position of '#': all 28 tests draw.
  std::vector<std::pair<int, int>> all;
  for (int x = 0; x < 4; x++)
    for (int r = 0; r < 7; r++) all.push_back({x, r});
  M.assets["FontBitmap"] = fake::MakeFont({{'#', all}, {129, {{2, 3}}}});
  PrintText("#\x81#", M.Vga());
  for (int r = 0; r < 7; r++)
    for (int x = 0; x < 15; x++) {
      const bool ink = (x < 4) || (x >= 10 && x < 14) || (x == 7 && r == 3);
      ASSERT_EQ(M.Vga()[320 * r + x], ink ? 255 : 0x11) << x << "," << r;
    }
}

// Mode 1 gives rows 640 bytes apart. 'A' printed at row 2, x 7 inks (7, 2) and (10, 8), and 'B'
// inks the same two points 5 pixels further right.
TEST_F(TextTest, EmptyTextAndWideScreen) {
  PrintText("", M.Vga());
  for (int i = 0; i < 64000; i++) ASSERT_EQ(M.Vga()[i], 0x11);
  SetScreenSize(1);
  std::vector<uint8_t> picture(640 * 20, 0);
  PrintText("AB", picture.data() + 640 * 2 + 7);
  EXPECT_EQ(picture[640 * 2 + 7], 255);
  EXPECT_EQ(picture[640 * 8 + 10], 255);
  EXPECT_EQ(picture[640 * 2 + 12], 255);
  EXPECT_EQ(picture[640 * 8 + 15], 255);
  EXPECT_EQ(std::count(picture.begin(), picture.end(), 255), 4);
}

// Digits are of the value taken as unsigned, so -1 prints as 4294967295. Every call returns the
// one shared DecimalText buffer, ending in 10, 13 and 0.
TEST_F(TextTest, FormatDecimal) {
  struct Case {
    int32_t value;
    const char* digits;
  } cases[] = {{0, "0000000000"}, {7, "0000000007"}, {1234567890, "1234567890"},
               {-1, "4294967295"}, {INT32_MIN, "2147483648"}, {INT32_MAX, "2147483647"}};
  for (auto& c : cases) {
    char* text = FormatDecimal(c.value);
    EXPECT_EQ(text, DecimalText);
    EXPECT_EQ(std::string(text, 10), c.digits);
    EXPECT_EQ(text[10], 10);
    EXPECT_EQ(text[11], 13);
    EXPECT_EQ(text[12], 0);
  }
}

// Palette entry 0 is (0, 0, 10) and entry 255 is (50, 50, 50). The banner's 46 characters reach
// cell 45, at x = 225.
TEST_F(TextTest, Banner) {
  EXPECT_EQ(ShowBanner(), 0x4F6B2121u);
  EXPECT_EQ(M.Log(), "int10 0013 ResetPalette");
  EXPECT_EQ(M.dac[0] << 16 | M.dac[1] << 8 | M.dac[2], 10);
  EXPECT_EQ(M.dac[765] << 16 | M.dac[766] << 8 | M.dac[767], 50 << 16 | 50 << 8 | 50);
  const std::string banner = ">VARN - Vandrel II< V0.1 - ZIRM! - December 97";
  ASSERT_EQ(banner.size(), 46u);
  int ink = 0;
  for (int i = 0; i < 64000; i++) ink += M.Vga()[i] == 255;
  int glyphs = 0;
  for (char c : banner) glyphs += c != ' ';
  EXPECT_EQ(ink, 2 * glyphs);
  EXPECT_EQ(M.Vga()[5 * 45], 255);          // '7' at the end of the top row
  EXPECT_EQ(M.Vga()[320 * 6 + 5 * 45 + 3], 255);
}

// The press code comes at retrace 3 and its release code at retrace 5. The wait returns only after
// that release, 5 retraces in.
TEST_F(TextTest, WaitEnterWaitsForPressAndRelease) {
  M.keyTimeline = {{3, 0x1C}, {5, 0x9C}};
  EXPECT_NE(BannerStop(), 0x4F6B2121u);
  EXPECT_EQ(M.retrace, 5u);
}

}  // namespace
