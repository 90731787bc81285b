// Colour blend and antialiasing tables.
#include "engine/blend.h"

#include <cstring>

#include "common/fp.h"
#include "engine/state.h"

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

// NearestColor's search over precomputed channel arrays, as three flat passes
// that the compiler vectorises: the distances, their minimum, its first index.
struct NearestSearch {
  int16_t pr[256], pg[256], pb[256];
  explicit NearestSearch(const uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
      pr[i] = palette[3 * i];
      pg[i] = palette[3 * i + 1];
      pb[i] = palette[3 * i + 2];
    }
  }
  int Find(int r, int g, int b) const {
    int32_t dist[256];
    for (int i = 0; i < 256; ++i) {
      const int32_t dr = pr[i] - r, dg = pg[i] - g, db = pb[i] - b;
      dist[i] = dr * dr + dg * dg + db * db;
    }
    int32_t best = 50000;
    for (int i = 0; i < 256; ++i) best = dist[i] < best ? dist[i] : best;
    if (best == 50000) return 0;  // nothing below the start value
    for (int i = 0; i < 256; ++i)
      if (dist[i] == best) return i;
    return 0;
  }
};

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
  // Every mix of two channel values, computed once.
  static int mix[256][256];
  for (int d = 0; d < 256; ++d)
    for (int t = 0; t < 256; ++t) mix[d][t] = Mix(d, t);
  const NearestSearch search(palette);
  for (int t = 0; t < 256; ++t) {
    const Rgb ct = Colour(palette, t);
    for (int d = 0; d < 256; ++d) {
      const Rgb cd = Colour(palette, d);
      const uint32_t index = static_cast<uint32_t>(t) << 8 | d;
      table[index] = static_cast<uint8_t>(
          search.Find(mix[cd.r][ct.r], mix[cd.g][ct.g], mix[cd.b][ct.b]));
      if (read_key() == 0x2E) return index + 1;
    }
  }
  return 65536;
}

void BuildAATables(const uint8_t* palette) {
  AA_TABLES& aa = QueltBSS.AATables;
  for (int i = 0; i < 256; ++i) {
    const Rgb c = Colour(palette, i);
    aa.AARedBlue[i] = static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.b) << 8;
    aa.AAGreen[i] = static_cast<uint32_t>(c.g) << 8;
  }
}
