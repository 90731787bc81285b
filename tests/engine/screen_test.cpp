#include <vector>

#include "tests/engine/engine_fixture.h"

namespace {

using fake::M;

class PresentTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetScreenSize(0);
    QueltBSS.DrawBuffer = QueltBSS.BackBuffer;
    QueltBSS.MailboxPtr = &mailbox;
    std::memset(ClearFlags, 1, sizeof ClearFlags);
    // Colour 1 white, 2 red, 3 (1, 2, 3); the rest black.
    uint8_t pal[768] = {};
    pal[3] = pal[4] = pal[5] = 63;
    pal[6] = 63;
    pal[9] = 1, pal[10] = 2, pal[11] = 3;
    fake::SetAAPalette(pal);

  }
  uint32_t Lfb32(size_t i) {
    uint32_t v;
    std::memcpy(&v, M.lfb.data() + 4 * i, 4);
    return v;
  }
  void Pattern(size_t n) {
    for (size_t i = 0; i < n; i++) QueltBSS.BackBuffer[i] = static_cast<uint8_t>(i * 7 + 3);
  }
};

TEST_F(EngineTest, ScreenSizes) {
  struct Case {
    int32_t size, w, h, maxX, maxY, shift, stride, step;
    float cx, cy;
  } cases[] = {
      {0, 320, 200, 319, 199, 6, 320, 2235, 160.0f, 82.0f},
      {1, 640, 400, 639, 399, 7, 640, 4475, 320.0f, 164.0f},
      {-3, 640, 400, 639, 399, 7, 640, 4475, 320.0f, 164.0f},
  };
  for (auto& c : cases) {
    BlurOffsets[3] = 0;
    SetScreenSize(c.size);
    const EngineState& s = QueltBSS;
    EXPECT_EQ(s.ScreenW, c.w);
    EXPECT_EQ(s.ScreenH, c.h);
    EXPECT_EQ(s.ScreenMaxX, c.maxX);
    EXPECT_EQ(s.ScreenMaxY, c.maxY);
    EXPECT_EQ(RowShift, c.shift);
    EXPECT_EQ((5 * 7) << RowShift, 7 * c.w);  // a row is (y * 5) << RowShift
    EXPECT_EQ(TextStride, c.stride);
    EXPECT_EQ(TextStep, c.step);
    EXPECT_EQ(s.CentreX, c.cx);
    EXPECT_EQ(s.CentreY, c.cy);
    EXPECT_EQ(BlurOffsets[3], c.w);  // PatchBlur ran
  }
  EXPECT_EQ(M.Log(), "");  // no video mode set
}

TEST_F(PresentTest, VgaWindowCopyClearsWhenAsked) {
  Pattern(64000);
  QueltBSS.AnimFrame = 5;
  ClearFlags[5] = 0;
  PresentFrame();
  for (size_t i = 0; i < 64000; i++) ASSERT_EQ(M.Vga()[i], static_cast<uint8_t>(i * 7 + 3));
  EXPECT_EQ(QueltBSS.BackBuffer[100], static_cast<uint8_t>(703));
  ClearFlags[5] = 1;
  PresentFrame();
  for (size_t i = 0; i < 64000; i++) ASSERT_EQ(QueltBSS.BackBuffer[i], 0);
  EXPECT_EQ(M.Vga()[100], static_cast<uint8_t>(703));
  EXPECT_EQ(M.Log(), "");  // no display start call
}

TEST_F(PresentTest, Video640CopiesThroughTheFrameBuffer) {
  mailbox.LFBAddy = static_cast<int32_t>(fake::kLfbAddress);
  Start(CMD_VIDEO_640X400, &mailbox);
  M.log.clear();
  Pattern(256000);
  PresentFrame();
  for (size_t i = 0; i < 256000; i++) ASSERT_EQ(M.lfb[i], static_cast<uint8_t>(i * 7 + 3));
  EXPECT_EQ(QueltBSS.BackBuffer[255999], 0);
  EXPECT_EQ(M.Log(), "int10 4F07");
  // Longer scan lines: each row starts on its own line.
  Pattern(256000);
  mailbox.ScreenOffset = 384;
  PresentFrame();
  EXPECT_EQ(M.lfb[1024 * 399 + 639], static_cast<uint8_t>((399 * 640 + 639) * 7 + 3));
  EXPECT_EQ(M.lfb[1024 + 5], static_cast<uint8_t>((640 + 5) * 7 + 3));
}

TEST_F(PresentTest, AntialiasedSumsFourNeighbours) {
  mailbox.LFBAddy = static_cast<int32_t>(fake::kLfbAddress);
  Start(CMD_ANTIALIAS_ON, &mailbox);
  std::memset(QueltBSS.BackBuffer, 1, 64000);
  QueltBSS.BackBuffer[320 * 10 + 319] = 2;  // red, at the end of row 10
  PresentFrame();
  EXPECT_EQ(Lfb32(320 * 50 + 50), 0x00FCFCFCu);  // four white neighbours
  // The top row's upper neighbours are the zero rows before the buffer.
  EXPECT_EQ(Lfb32(5), 0x00BDBDBDu);
  // The first pixel of row 11 takes its left neighbour from row 10's end.
  EXPECT_EQ(Lfb32(320 * 11), 0x00FCBDBDu);
  EXPECT_EQ(M.Log(), "");
  for (size_t i = 0; i < 64000; i++) ASSERT_EQ(QueltBSS.BackBuffer[i], 0);

  // One red neighbour among black ones.
  std::memset(QueltBSS.BackBuffer, 0, 64000);
  QueltBSS.BackBuffer[320 * 20 + 21] = 2;
  QueltBSS.BackBuffer[320 * 40 + 40] = 3;
  QueltBSS.AnimFrame = 9;
  ClearFlags[9] = 0;
  PresentFrame();
  EXPECT_EQ(Lfb32(320 * 20 + 20), 0x003F0000u);
  EXPECT_EQ(Lfb32(320 * 20 + 21), 0u);  // the pixel itself does not count
  EXPECT_EQ(Lfb32(320 * 41 + 40), 0x00010203u);
  EXPECT_EQ(QueltBSS.BackBuffer[320 * 20 + 21], 2);  // kept: ClearFlags 0
}

TEST_F(PresentTest, AntialiasedAtWideDistancesStaysInsideTheBuffers) {
  mailbox.LFBAddy = static_cast<int32_t>(fake::kLfbAddress);
  Start(CMD_VIDEO_640X400, &mailbox);
  Start(CMD_ANTIALIAS_ON, &mailbox);
  for (int i = 0; i < 30; i++) Start(CMD_BLUR_WIDER, &mailbox);
  std::memset(QueltBSS.BackBuffer, 1, 256000);
  PresentFrame();
  // Neighbours beyond the zero rows before the buffer and past its end read
  // as colour 0.
  EXPECT_EQ(Lfb32(0), 0x007E7E7Eu);
  EXPECT_EQ(Lfb32(256000 - 1), 0x007E7E7Eu);
  EXPECT_EQ(Lfb32(640 * 200), 0x00FCFCFCu);
  // A neighbour just past the buffer reads as colour 0 whatever lies there
  // (here the frame counter's low byte, colour 1).
  std::memset(QueltBSS.BackBuffer, 1, 256000);
  QueltBSS.AnimFrame = 0x0101;
  PresentFrame();
  EXPECT_EQ(Lfb32(256000 - 640 * 31), 0x00BDBDBDu);
  EXPECT_EQ(Lfb32(256000 - 640 * 31 - 1), 0x00FCFCFCu);  // its lower neighbour is the buffer's last byte
}

// Every pixel of both sizes against the four-neighbour sum, at distances
// inside and beyond the ring's reach and with tables whose entries carry
// stray bits (the sums then wrap, and the pixel is whatever the two tables
// give).
TEST_F(PresentTest, AntialiasedEveryPixelIsTheFourNeighbourSum) {
  mailbox.LFBAddy = static_cast<int32_t>(fake::kLfbAddress);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int wide = 0; wide < 2; wide++) {
    if (wide) Start(CMD_VIDEO_640X400, &mailbox);
    Start(CMD_ANTIALIAS_ON, &mailbox);
    const int64_t w = wide ? 640 : 320, h = wide ? 400 : 200;
    for (int distance : {1, 2, 8, 9}) {
      for (bool stray : {false, true}) {
        while (BlurDistance > 1) Start(CMD_BLUR_NARROWER, &mailbox);
        for (int i = 1; i < distance; i++) Start(CMD_BLUR_WIDER, &mailbox);
        uint8_t pal[768];
        for (uint8_t& c : pal) c = static_cast<uint8_t>(next() >> 26);
        fake::SetAAPalette(pal);
        if (stray) QueltBSS.AATables[256 + 7] = 0xFFFFFFFFu;
        for (int64_t i = 0; i < w * h; i++) QueltBSS.BackBuffer[i] = static_cast<uint8_t>(next() >> 24);
        QueltBSS.BackBuffer[0] = QueltBSS.BackBuffer[w * h - 1] = 7;
        const std::vector<uint8_t> frame(QueltBSS.BackBuffer, QueltBSS.BackBuffer + w * h);
        // At 640x400 nothing of the buffer follows the frame; at 320x200 its
        // zero bytes do.
        auto colour = [&](int64_t i) -> uint32_t { return i >= 0 && i < w * h ? frame[i] : 0; };
        PresentFrame();
        const uint32_t* g = QueltBSS.AATables;
        const uint32_t* rb = QueltBSS.AATables + 256;
        const int64_t n = distance;
        for (int64_t i = 0; i < w * h; i++) {
          const uint32_t a = colour(i - n), b = colour(i + n), c = colour(i - n * w), e = colour(i + n * w);
          const uint32_t sumRB = rb[a] + rb[b] + rb[c] + rb[e], sumG = g[a] + g[b] + g[c] + g[e];
          ASSERT_EQ(Lfb32(i), ((sumRB >> 8) & 0x00FF00FFu) | (sumG & 0x0000FF00u))
              << "pixel " << i << " width " << w << " distance " << n << (stray ? " stray bits" : "");
        }
      }
    }
  }
}

}  // namespace
