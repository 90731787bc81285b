// Both 3D parts drawn tick by tick on the headless machine, as the host
// drives them: every tick is a drawn frame. Under the sanitizers this checks
// that no frame writes outside its buffers; in every build, that the frames
// are pictures that move (the frame digests hold the pixels themselves), and
// that part two's space has depth: few of its frames are mostly pure black,
// and its sky leaves no pixel of any frame uncovered.
// With VARN_DRAWING_SHEET set to a
// file name, a contact sheet of sampled frames is written there as a PNG.
#include <gtest/gtest.h>
#include "common/png_write.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/entry.h"
#include "engine/state.h"
#include "platform/machine.h"

namespace {

struct Sheet {
  static constexpr int kColumns = 6, kW = 320, kH = 200;
  std::vector<pc::Screen> frames;

  void Add(const pc::Screen& s) {
    if (s.width == kW && s.height == kH) frames.push_back(s);
  }
  void Write(const char* path) const {
    if (frames.empty()) return;
    const int rows = (static_cast<int>(frames.size()) + kColumns - 1) / kColumns;
    const int w = kColumns * kW, h = rows * kH;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 0);
    for (size_t i = 0; i < frames.size(); ++i) {
      const int ox = static_cast<int>(i % kColumns) * kW, oy = static_cast<int>(i / kColumns) * kH;
      for (int y = 0; y < kH; ++y)
        std::memcpy(&rgb[(static_cast<size_t>(oy + y) * w + ox) * 3], &frames[i].rgb[static_cast<size_t>(y) * kW * 3],
                    kW * 3);
    }
    WritePngRgb(path, w, h, rgb);
  }
};

// What the frames drawn into the back buffer show: how many cover at least
// half the screen, how many repeat the frame before, and how many there are.
struct Frames {
  int count = 0, covering = 0, repeated = 0;
  std::vector<uint8_t> last;
  void Add() {
    const uint8_t* b = QueltBSS.BackBuffer;
    int drawn = 0;
    for (int i = 0; i < 64000; ++i) drawn += b[i] != 0;
    covering += drawn >= 32000;
    repeated += !last.empty() && std::memcmp(last.data(), b, 64000) == 0;
    last.assign(b, b + 64000);
    ++count;
  }
};

TEST(ShowDrawing, EveryTickOfBothParts) {
  pc::hl::start();
  VARN_INFOS mail{};
  mail.AntiAliasing = 1;
  mail.Mouse = 1;
  mail.Do_Blob = 1;
  const char* sheetPath = std::getenv("VARN_DRAWING_SHEET");
  Sheet sheet;
  Frames one, two;
  Start(CMD_INIT_PART1, &mail);
  int32_t pass = 0;
  do {
    mail.FrameNumber = pass;
    Start(CMD_RUN_PART1, &mail);
    one.Add();
    Start(CMD_SYNC, &mail);
    if (sheetPath && pass % 800 == 400) sheet.Add(pc::hl::screen());
    ++pass;
  } while (mail.Frame < 9648);
  EXPECT_GE(pass, 19000);
  // The station's rooms fill the view, and the camera moves on every tick.
  EXPECT_EQ(one.covering, one.count);
  EXPECT_EQ(one.repeated, 0);
  Start(CMD_INIT_PART2, &mail);
  pass = 0;
  int darkFrames = 0, openFrames = 0;
  do {
    mail.FrameNumber = pass;
    Start(CMD_RUN_PART2, &mail);
    two.Add();
    Start(CMD_SYNC, &mail);
    const pc::Screen screen = pc::hl::screen();
    size_t black = 0;
    for (size_t i = 0; i + 2 < screen.rgb.size(); i += 3)
      black += (screen.rgb[i] | screen.rgb[i + 1] | screen.rgb[i + 2]) == 0;
    darkFrames += black * 10 > screen.rgb.size() / 3 * 8;
    // The sky box closes every view: no pixel is left uncovered (colour 0 in
    // the back buffer) but in the last row and column, which are never drawn.
    const uint8_t* b = QueltBSS.BackBuffer;
    int open = 0;
    for (int y = 0; y < 199; ++y)
      for (int x = 0; x < 319; ++x) open += b[y * 320 + x] == 0;
    openFrames += open > 0;
    if (sheetPath && pass % 500 == 250) sheet.Add(screen);
    ++pass;
  } while (mail.Frame < 2999);
  EXPECT_GE(pass, 2999);
  // Frames more than 80% pure black: at most one in ten (the fade to black
  // at the end makes some).
  EXPECT_LE(darkFrames * 10, pass) << darkFrames << " of " << pass << " frames";
  EXPECT_EQ(openFrames, 0) << "frames of part two with uncovered pixels";
  // Mostly space: some frames fill the view, and nearly all move.
  EXPECT_GT(two.covering, 0);
  EXPECT_LT(two.repeated, two.count / 10);
  Start(CMD_CLOSE, &mail);
  if (sheetPath) sheet.Write(sheetPath);
  pc::hl::stop();
}

}  // namespace
