// The light table, the light spot and the bump-lit fresco.
#include <cmath>
#include <cstring>

#include "common/fp.h"
#include "intro/intro.h"

namespace {

void ConvertPalettes(const uint8_t* palette, const uint8_t* hilite) {
  for (int i = 0; i < 768; ++i) {
    IntroBuffers.PNewPalette[i] = static_cast<float>(palette[i]);
    IntroBuffers.PNewHilitePalette[i] = static_cast<float>(hilite[i]);
  }
}

}  // namespace

namespace {

// Sixteen light levels at a time.
typedef int16_t Lanes __attribute__((vector_size(32)));
typedef uint16_t UnsignedLanes __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// An AVX2 clone where the processor has it. The clone is chosen by an ifunc
// resolver at load, which the thread sanitizer's runtime cannot stand.
#if !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
#endif
void SearchBaseColour(uint8_t* row, const int16_t* target, const uint8_t* palette) {
  UnsignedLanes tr[16], tg[16], tb[16];
  Lanes best[16], found[16];
  for (int b = 0; b < 16; ++b) {
    for (int l = 0; l < 16; ++l) {
      const int k = b * 16 + l;
      tr[b][l] = target[k * 3];
      tg[b][l] = target[k * 3 + 1];
      tb[b][l] = target[k * 3 + 2];
    }
    best[b] = Lanes{} + INT16_MAX;
    found[b] = Lanes{};
  }
  for (int m = 0; m < 256; ++m) {
    const uint16_t r = palette[m * 3], g = palette[m * 3 + 1], bl = palette[m * 3 + 2];
    for (int b = 0; b < 16; ++b) {
      // Differences wrap modulo 2^16 and their squares come out right;
      // distances reach 47,628, so they are flipped into signed order for
      // the compare.
      const UnsignedLanes dr = tr[b] - r, dg = tg[b] - g, db = tb[b] - bl;
      const Lanes d = (Lanes)((dr * dr + dg * dg + db * db) ^ 0x8000);
      const Lanes closer = d < best[b];
      best[b] = closer ? d : best[b];
      found[b] = closer ? Lanes{} + int16_t(m) : found[b];
    }
  }
  for (int b = 0; b < 16; ++b)
    for (int l = 0; l < 16; ++l) row[b * 16 + l] = uint8_t(found[b][l]);
}

}  // namespace

// Every component is a whole number below 127, so each squared distance is an
// exact integer below 48,387 whether summed in floats or in integers: the
// search keeps the float loop's rules (candidates in index order, replaced
// only on strictly smaller, so the lowest index wins a tie) and differs only
// in doing sixteen light levels at once in 16-bit lanes.
void BuildLightTable(uint8_t* table, const uint8_t* palette, const uint8_t* hilite) {
  ConvertPalettes(palette, hilite);
  int16_t target[768];
  for (int j = 0; j < 256; ++j) {
    for (int k = 0; k < 256; ++k)
      for (int c = 0; c < 3; ++c) target[k * 3 + c] = int16_t(palette[j * 3 + c] + hilite[k * 3 + c]);
    SearchBaseColour(table + j * 256, target, palette);
  }
}

void BuildLightTablePlain(uint8_t* table, const uint8_t* palette, const uint8_t* hilite) {
  ConvertPalettes(palette, hilite);
  const float* p = IntroBuffers.PNewPalette;
  const float* h = IntroBuffers.PNewHilitePalette;
  for (int j = 0; j < 256; ++j) {
    for (int k = 0; k < 256; ++k) {
      const float tr = p[j * 3] + h[k * 3];
      const float tg = p[j * 3 + 1] + h[k * 3 + 1];
      const float tb = p[j * 3 + 2] + h[k * 3 + 2];
      float best = 10000000.0f;
      int found = 0;
      for (int m = 0; m < 256; ++m) {
        const float dr = p[m * 3] - tr, dg = p[m * 3 + 1] - tg, db = p[m * 3 + 2] - tb;
        const float d = dr * dr + dg * dg + db * db;
        if (d < best) {
          best = d;
          found = m;
        }
      }
      table[j * 256 + k] = static_cast<uint8_t>(found);
    }
  }
}

void BuildBumpStuff() {
  const uintptr_t old = reinterpret_cast<uintptr_t>(IntroBuffers.POldLightTable);
  uint8_t* bump = reinterpret_cast<uint8_t*>(((old + 0xFFFF) & ~uintptr_t{0xFFFF}) + 0x10000);
  const uint8_t* profile = Intro.Assets.SpotProfile;
  const float half = 0.5f;
  for (int k = 0; k < 256; ++k) {
    for (int j = 0; j < 256; ++j) {
      const float r = static_cast<float>(k - 158), c = static_cast<float>(j - 128);
      const float a = half * c, b = 2.0f * r;
      const float d = std::sqrt(a * a + b * b);
      bump[k * 256 + j] = profile[fp::RoundToInt(d)];
    }
  }

  // Slopes of the fresco's index ramps; the border pairs stay flat.
  const uint8_t* f = Intro.Assets.Fresque;
  int8_t* s = IntroBuffers.PBumpFresque;
  std::memset(s, 0, size_t{kFresqueWidth} * kFresqueHeight * 2);
  for (int y = 1; y < kFresqueHeight - 1; ++y) {
    for (int x = 1; x < kFresqueWidth - 1; ++x) {
      const int at = y * kFresqueWidth + x;
      const int dx = (f[at + 1] - f[at - 1]) >> 2;
      const int dy = (f[at + kFresqueWidth] - f[at - kFresqueWidth]) >> 1;
      s[at * 2] = static_cast<int8_t>(dx);
      s[at * 2 + 1] = static_cast<int8_t>(dy);
    }
  }
}

void BuildBackground(const uint8_t* source, uint8_t* destination) {
  std::memset(destination, 0, kScreenPixels);
  for (int row = 0; row < kFresqueHeight; ++row)
    std::memcpy(destination + (20 + row) * 320, source + row * kFresqueWidth, 320);
}

void ScrollFresque(const uint8_t* source, uint8_t* destination) {
  for (int row = 0; row < kFresqueHeight; ++row) {
    std::memcpy(destination, source, 320);
    source += kFresqueWidth;
    destination += 320;
  }
}

void BumpScreen(int x, int y, uint8_t* destination, const int8_t* slopes) {
  int w = 256, h = 256, sc = 0, sr = 0;
  if (x < 0) {
    w += x;
    if (w <= 0) return;
    sc = -x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    if (h <= 0) return;
    sr = -y;
    y = 0;
  }
  // 319 and 159: the band's last column and row are never lit.
  if (x + w > 319) {
    w = 319 - x;
    if (w <= 0) return;
  }
  if (y + h > 159) {
    h = 159 - y;
    if (h <= 0) return;
  }
  const uint8_t* light = Intro.LightTable;
  const uint8_t* spot = Intro.BumpLight;
  const uint8_t* pairs = reinterpret_cast<const uint8_t*>(slopes);
  for (int i = 0; i < h; ++i) {
    uint8_t* out = destination + (y + i) * 320 + x;
    const uint8_t* pair = pairs + (size_t((y + i) * kFresqueWidth + x)) * 2;
    const uint32_t base = uint32_t((sr + i) * 256 + sc);
    for (int j = 0; j < w; ++j) {
      // dx low, dy high: a negative dx borrows one row down through its carry.
      const uint32_t s = pair[j * 2] | (uint32_t(pair[j * 2 + 1]) << 8);
      const uint8_t level = spot[(base + j + s) & 0xFFFF];
      out[j] = light[out[j] * 256 + level];
    }
  }
}

void DrawText(int number, uint8_t* destination, int32_t sub) {
  const TextCell& caption = Intro.Assets.TextTable[number];
  const uint8_t* light = Intro.LightTable;
  const uint8_t* src = caption.Pixels;
  for (uint32_t row = 0; row < caption.Rows; ++row) {
    for (int col = 0; col < 256; ++col) {
      const int32_t t = src[col];
      const int32_t level = t >= sub ? t - sub : 0;
      destination[col] = light[destination[col] * 256 + level];
    }
    destination += 320;
    src += 256;
  }
}
