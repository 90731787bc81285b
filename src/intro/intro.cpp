// The intro's entry points and its touches of the machine: the keyboard port,
// the DAC, the screen window and the frame clock.
#include <cstring>

#include "bundle.h"
#include "host/frame_clock.h"
#include "intro/intro.h"
#include "platform/pc.h"

namespace {

uint32_t FrameNow() {
  const uint32_t ticks = FrameCount.load() - uint32_t(Intro.StartFrame);
  return ticks * 70000u / RefreshRate;
}

bool EscDown() { return pc::inp(0x60) == 1; }

}  // namespace

void SetPalette(const uint8_t* palette) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::outp(0x3C9, palette[i]);
}

void SetColor(int index, uint8_t r, uint8_t g, uint8_t b) {
  pc::outp(0x3C8, uint8_t(index));
  pc::outp(0x3C9, r);
  pc::outp(0x3C9, g);
  pc::outp(0x3C9, b);
}

int InitPourrave() {
  IntroAssets assets;
  assets.Fresque = RequireAsset("Fresque").data;
  assets.Palette = RequireAsset("Palette").data;
  assets.HilitePalette = RequireAsset("HilitePalette").data;
  static constexpr const char* kCaptions[6] = {"Caption0", "Caption1", "Caption2",
                                               "Caption3", "Caption4", "Caption5"};
  for (int i = 0; i < 6; ++i) {
    const Asset caption = RequireAsset(kCaptions[i]);
    assets.TextTable[i] = {uint32_t(caption.size / 256), caption.data};
  }
  assets.SpotProfile = RequireAsset("SpotProfile").data;
  const Asset input = RequireAsset("Input");
  assets.Input = input.data;
  assets.InputSize = input.size;
  PrepareIntro(assets);
  return 0;
}

int Effect0() {
  Intro.Screen = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  Intro.StartFrame = int32_t(FrameCount.load());
  for (;;) {
    if (EscDown() || Intro.MyFrame >= kIntroEnd) return 0;
    MemCopy(IntroTimeline.PPLogic, Intro.Screen, kScreenPixels);
    Intro.MyFrame = int32_t(FrameNow());
    const uint8_t* palette = DrawIntroPass(Intro.MyFrame);
    if (palette) SetPalette(palette);
    if (Intro.MyFrame >= kIntroEnd) continue;
    // A pass takes far less than a tick today, and the fire steps once per
    // pass: the next pass waits, without spinning, for the next tick.
    while (FrameNow() <= uint32_t(Intro.MyFrame) && !EscDown()) pc::idle();
  }
}
