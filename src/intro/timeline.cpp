// The intro's timeline: the precalculation in its order, and what each pass
// draws by the window its frame number falls in.
#include <cmath>
#include <cstring>

#include "common/fp.h"
#include "intro/intro.h"

namespace {

// Rounds up to a multiple of 0x10000 and keeps an address that is already aligned: 0x12345 becomes
// 0x20000.
uint8_t* Next64K(uint8_t* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<uint8_t*>((a + 0xFFFF) & ~uintptr_t{0xFFFF});
}

}  // namespace

// Assets go in first for the passes to read. InitMyBSS carves the buffers that ConvertPointers
// copies into IntroTimeline, which the rest reads, and the layers come before the program built
// from them.
void PrepareIntro(const IntroAssets& assets) {
  Intro.Assets = assets;
  InitMyBSS(PaletteVaretumi);
  ConvertPointers();

  // The 196608-byte buffer still holds two 64K blocks from here on, even after skipping up to
  // 65535 bytes.
  Intro.LightTable = Next64K(IntroTimeline.PPOldLightTable);
  Intro.BumpLight = Intro.LightTable + 0x10000;

  BuildLightTable(Intro.LightTable, assets.Palette, assets.HilitePalette);
  BuildBumpStuff();

  BuildBackground(assets.Fresque + 1690, IntroTimeline.PPBackground);

  BuildBeamLayers(assets.Input);
  BuildBeamProgram();
}

void FadeInPalette(int32_t F, const uint8_t* palette, uint8_t* out) {
  // Caps each channel at F*64/70: at F = 35 a value of 50 becomes 32, and from F = 70 nothing is
  // capped.
  const float level = static_cast<float>(F) * 64.0f / 70.0f;
  for (int c = 0; c < 768; ++c) {
    const float p = static_cast<float>(palette[c]);
    out[c] = static_cast<uint8_t>(fp::TruncToInt(p < level ? p : level));
  }
}

void FadeToWhitePalette(int32_t F, const uint8_t* palette, uint8_t* out) {
  std::memcpy(out, palette, 768);
  // At F = 2222 the rise is 31.08, so a channel of 20 becomes 51; by F = 2240 every channel
  // reaches 63.
  const float rise = static_cast<float>(F - 2205) * 64.0f / 35.0f;
  for (int c = 0; c < 768; ++c) {
    const float v = static_cast<float>(out[c]) + rise;
    out[c] = static_cast<uint8_t>(fp::TruncToInt(v < 63.0f ? v : 63.0f));
  }
}

int32_t SpotBy(int32_t F) {
  if (F <= 1890) return 0;
  // Each step rounded to a float, as in single precision; the product of a
  // small integer and the double constant is exact in long double, so it is
  // rounded once, not twice.
  float a = static_cast<float>(static_cast<long double>(F - 1890) * static_cast<long double>(1.57079632675));
  // The angle reaches 1.5708 at F = 1960, where cos nears 0, so the result nears 200; at F = 1925
  // it is 58.
  a = a / 70.0f;
  const double c = std::cos(static_cast<double>(a));
  const float down = static_cast<float>(1.0L - static_cast<long double>(c));
  return fp::TruncToInt(down * 200.0f);
}

CaptionSlot FadeInCaption(int32_t F) {
  if (F >= 1820 || F < 140) return {-1, 0};
  // Slots 280 frames apart give k = 0..5; sub falls from 255, is 127 at F = 196, and is 0 from F =
  // 252.
  const int k = (F - 140) / 280;
  const int32_t s = 140 + 280 * k;
  float v = (1.0f - static_cast<float>(F - s) * 2.5f / 280.0f) * 255.0f;
  if (v < 0.0f) v = 0.0f;
  return {k, fp::TruncToInt(v)};
}

CaptionSlot FadeOutCaption(int32_t F) {
  if (F >= 2100 || F < 420) return {-1, 0};
  // Slot k opens as caption k+1 fades in; sub is 153 at F = 476 and 255 from F = 514.
  const int k = (F - 420) / 280;
  const int32_t s = 420 + 280 * k;
  float v = static_cast<float>(F - s) * 765.0f / 280.0f;
  if (v > 255.0f) v = 255.0f;
  return {k, fp::TruncToInt(v)};
}

const uint8_t* DrawIntroPass(int32_t F) {
  uint8_t* back = IntroTimeline.PPLogic;
  uint8_t* band = back + 6400;
  const uint8_t* fresque = Intro.Assets.Fresque;
  const uint8_t* palette = nullptr;
  if (F >= 2205) {
    FadeToWhitePalette(F, Intro.Assets.Palette, IntroTimeline.PPPaletteVaretumi);
    palette = IntroTimeline.PPPaletteVaretumi;
    FireTexture();
    DrawToo(Intro.LightTable);
  } else if (F >= 1995) {
    FireTexture();
    DrawToo(Intro.LightTable);
  } else if (F >= 1960) {
    ScrollFresque(fresque + 1690, band);
  } else if (F >= 0) {
    if (F <= 70) {
      FadeInPalette(F, Intro.Assets.Palette, IntroTimeline.PPPaletteVaretumi);
      palette = IntroTimeline.PPPaletteVaretumi;
    } else {
      palette = Intro.Assets.Palette;
    }
    // X reaches 845 at F = 980 and 1690 at F = 1960; the slopes take two bytes per column, hence X
    // * 2.
    const int32_t X = F * 1690 / 1960;
    ScrollFresque(fresque + X, band);
    BumpScreen(32, SpotBy(F), band, IntroTimeline.PPBumpFresque + X * 2);
  }

  uint8_t* at = back + 120 * 320 + 20;
  const CaptionSlot in = FadeInCaption(F);
  if (in.number >= 0) DrawText(in.number, at, in.sub);
  // Drawn after the fade-in caption, so where both windows overlap it lies on top.
  const CaptionSlot out = FadeOutCaption(F);
  if (out.number >= 0) DrawText(out.number, at, out.sub);
  return palette;
}
