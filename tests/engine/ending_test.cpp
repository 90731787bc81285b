/*
 * Runs CMD_RUN_ENDING through Start with a FrameNumber in the mailbox, then checks which picture
 * is on the screen and what the DAC holds. Shown recognises picture k by its first and last
 * columns, where row y holds the byte k * 16 + 199 - y. The cases pick the picture as FrameNumber
 * / 70. Numbers outside the pictures leave the screen as it was and set only colour 0 to red 60.
 */
#include "engine/ending.h"
#include "tests/engine/engine_fixture.h"

namespace {

using fake::M;

class EndingTest : public EngineTest {
 protected:
  // Which picture is on the screen: -1 when the screen is not one.
  int Shown() {
    for (int k = 0; k < 8; k++) {
      bool all = true;
      for (int y = 0; y < 200 && all; y++)
        all = M.Vga()[320 * y] == static_cast<uint8_t>(k * 16 + 199 - y) &&
              M.Vga()[320 * y + 319] == static_cast<uint8_t>(k * 16 + 199 - y);
      if (all) return k;
    }
    return -1;
  }
  void Run(int32_t frameNumber) {
    mailbox.FrameNumber = frameNumber;
    Start(CMD_RUN_ENDING, &mailbox);
  }
};

TEST_F(EndingTest, PictureByFrameNumber) {
  struct Case {
    int32_t frameNumber;
    int picture;
  } cases[] = {{0, 0}, {69, 0}, {70, 1}, {139, 1}, {140, 2}, {489, 6}, {490, 7}, {559, 7}, {-1, 0}, {-69, 0}};
  // Division truncates toward zero, so 69 and -69 both give picture 0, 70 gives 1 and 559 gives 7.
  for (auto& c : cases) {
    // SetUp runs again so that each case starts from a fresh fake machine and state area.
    SetUp();
    Run(c.frameNumber);
    EXPECT_EQ(Shown(), c.picture) << c.frameNumber;
    // The picture's palette, 8 to 6 bits; its colour 0 replaces the red.
    for (int i = 0; i < 256; i++) {
      ASSERT_EQ(M.dac[3 * i], i == 0 ? 0 : (i >> 2)) << i;
      ASSERT_EQ(M.dac[3 * i + 1], i == 0 ? 0 : ((2 * i) & 0xFF) >> 2) << i;
      ASSERT_EQ(M.dac[3 * i + 2], i == 0 ? 0 : ((3 * i + c.picture) & 0xFF) >> 2) << i;
    }
  }
}

TEST_F(EndingTest, AfterTheLastPictureOnlyColourZeroTurnsRed) {
  Run(559);
  std::vector<uint8_t> screen(M.Vga(), M.Vga() + 64000);
  // -70 gives picture -1, so it is out of range like 560 and the two extremes.
  for (int32_t fn : {560, 561, 100000, INT32_MAX, -70, INT32_MIN}) {
    std::vector<uint8_t> dac(M.dac, M.dac + 768);
    Run(fn);
    EXPECT_EQ(std::vector<uint8_t>(M.Vga(), M.Vga() + 64000), screen) << fn;
    EXPECT_EQ(M.dac[0], 60);
    EXPECT_EQ(M.dac[1], 0);
    EXPECT_EQ(M.dac[2], 0);
    EXPECT_TRUE(std::equal(dac.begin() + 3, dac.end(), M.dac + 3)) << fn;
  }
}

TEST_F(EndingTest, EveryCallRedrawsAndTouchesNoState) {
  Start(CMD_INIT_PART2, &mailbox);
  // A bytewise snapshot of the whole state area, compared after MailboxPtr is cleared.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&QueltBSS), reinterpret_cast<uint8_t*>(&QueltBSS + 1));
  Run(3);
  M.Vga()[500] = 0xEE;
  Run(4);
  EXPECT_EQ(Shown(), 0);
  QueltBSS.MailboxPtr = nullptr;  // stored by every call
  EXPECT_EQ(std::memcmp(before.data(), &QueltBSS, before.size()), 0);
  EXPECT_EQ(mailbox.Frame, 0);
}

TEST_F(EndingTest, MissingPicturesDrawNothing) {
  // Cut to 3 * 65078 bytes, picture 2 still draws. Frame 210, picture 3, leaves picture 2 on the
  // screen and only sets the red.
  M.assets["EndPictures"].resize(3 * 65078);
  Run(2 * 70);
  EXPECT_EQ(Shown(), 2);
  Run(3 * 70);
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(M.dac[0], 60);
}

}  // namespace
