// Colour blend and antialiasing tables.
#include "engine/blend.h"

#include <cstring>

#include "common/fp.h"
#include "engine/state.h"
#include "platform/pc.h"

namespace {

// One channel of the mix, in single precision, rounded to nearest even.
inline int Mix(int d, int t) {
  const float back = static_cast<float>(d) * kBlendWeightBack;
  const float texel = static_cast<float>(t) * kBlendWeightTexel;
  return fp::RoundToInt(back + texel);
}

struct Rgb {
  int r, g, b;
};
inline Rgb Colour(const uint8_t* palette, int i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// NearestColor's search for a 6-bit palette: distances fit 16 bits (at most
// 3 * 63^2 = 11,907), so the three flat passes (distances, their minimum, its
// first index) vectorise eight or sixteen lanes wide. Each mix is searched
// once: equal mixes give equal answers.
struct NearestSearch {
  int16_t pr[256], pg[256], pb[256];
  int16_t known[64 * 64 * 64];  // answer per mix, -1 until searched
  void Init(const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
      pr[i] = palette[3 * i];
      pg[i] = palette[3 * i + 1];
      pb[i] = palette[3 * i + 2];
    }
    std::memset(known, 0xFF, sizeof known);
  }
  int Find(int r, int g, int b) {
    int16_t& answer = known[(r * 64 + g) * 64 + b];
    if (answer < 0) answer = static_cast<int16_t>(Search(r, g, b));
    return answer;
  }
  int Search(int r, int g, int b) const {
    int16_t dist[256];
    for (int i = 0; i < 256; ++i) {
      const int16_t dr = static_cast<int16_t>(pr[i] - r);
      const int16_t dg = static_cast<int16_t>(pg[i] - g);
      const int16_t db = static_cast<int16_t>(pb[i] - b);
      dist[i] = static_cast<int16_t>(dr * dr + dg * dg + db * db);
    }
    int16_t best = dist[0];
    for (int i = 1; i < 256; ++i) best = dist[i] < best ? dist[i] : best;
    for (int i = 0; i < 256; ++i)
      if (dist[i] == best) return i;
    return 0;
  }
};

bool SixBit(const uint8_t* palette) {
  for (int i = 0; i < 768; ++i)
    if (palette[i] > 63) return false;
  return true;
}

}  // namespace

int NearestColor(int d, int t, const uint8_t* palette) {
  const Rgb cd = Colour(palette, d), ct = Colour(palette, t);
  const int mr = Mix(cd.r, ct.r), mg = Mix(cd.g, ct.g), mb = Mix(cd.b, ct.b);
  int32_t* dist = QueltBSS.ColorDistances;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = Colour(palette, i);
    dist[i] = (c.r - mr) * (c.r - mr) + (c.g - mg) * (c.g - mg) + (c.b - mb) * (c.b - mb);
  }
  int32_t best = 50000;
  int result = 0;
  for (int i = 0; i < 256; ++i) {
    if (dist[i] < best) {
      best = dist[i];
      result = i;
    }
  }
  return result;
}

uint32_t BuildBlendEntries(const uint8_t* palette, uint8_t* table, uint8_t (*read_key)()) {
  const bool fast = SixBit(palette);
  // Every mix of two channel values, computed once.
  static int mix[64][64];
  for (int d = 0; d < 64; ++d)
    for (int t = 0; t < 64; ++t) mix[d][t] = Mix(d, t);
  static NearestSearch search;  // half a megabyte: kept off the stack
  if (fast) search.Init(palette);
  for (int t = 0; t < 256; ++t) {
    const Rgb ct = Colour(palette, t);
    for (int d = 0; d < 256; ++d) {
      const uint32_t index = static_cast<uint32_t>(t) << 8 | d;
      if (fast) {
        const Rgb cd = Colour(palette, d);
        table[index] = static_cast<uint8_t>(
            search.Find(mix[cd.r][ct.r], mix[cd.g][ct.g], mix[cd.b][ct.b]));
      } else {
        table[index] = static_cast<uint8_t>(NearestColor(d, t, palette));
      }
      if (read_key() == 0x2E) return index + 1;
    }
  }
  return 65536;
}

void BuildAATables(const uint8_t* palette) {
  // AAGreen, then AARedBlue.
  uint32_t* green = QueltBSS.AATables;
  uint32_t* redBlue = QueltBSS.AATables + 256;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = Colour(palette, i);
    redBlue[i] = static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.b) << 8;
    green[i] = static_cast<uint32_t>(c.g) << 8;
  }
}

void BuildBlendTable() {
  BuildBlendEntries(QueltBSS.PaletteSet[9], QueltBSS.BlendTable, [] { return pc::inp(0x60); });
}
