// The engine's textures: 256 x 256 indices in the shared ramp layout
// (palettes.h), so that each reads right under every mood. Most tile
// seamlessly; the single pictures (posters, paintings, signs) need not.
#include <functional>

#include "assets.h"
#include "palettes.h"
#include "typeface.h"

namespace gen {
namespace {

constexpr float kPi = 3.14159265f;

// A texture being drawn: per texel a ramp, a shade 0..1 and a height that
// the relief lighting turns into shading.
struct Tex {
  std::vector<float> v, h;
  std::vector<uint8_t> ramp;
  std::vector<bool> hole;  // the masked filler's transparent texel
  Tex() : v(65536, 0.5f), h(65536, 0.f), ramp(65536, kGrey), hole(65536, false) {}
  static int I(int x, int y) { return (y & 255) * 256 + (x & 255); }
  float& V(int x, int y) { return v[I(x, y)]; }
  float& H(int x, int y) { return h[I(x, y)]; }
  uint8_t& R(int x, int y) { return ramp[I(x, y)]; }
  template <class F>
  void Each(F f) {
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) f(x, y, (x + 0.5f) / 256.f, (y + 0.5f) / 256.f);
  }
  // Shades by the height field's slope, lit from the upper left; flat
  // ground keeps its shade. Emissive ramps are left alone.
  void Relief(float strength, float amount = 0.6f) {
    std::vector<float> out(65536);
    const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        float dx = (H(x + 1, y) - H(x - 1, y)) * strength, dy = (H(x, y + 1) - H(x, y - 1)) * strength;
        float nx = -dx, ny = -dy, nz = 1.f, l = std::sqrt(nx * nx + ny * ny + nz * nz);
        float d = std::max(0.f, (nx * lx + ny * ly + nz * lz) / l);
        float f = (1 - amount) + amount * d / lz;
        int r = R(x, y);
        out[I(x, y)] = (r == kFire || r == kEnergy || r == kAccent) ? V(x, y) : V(x, y) * f;
      }
    v = out;
  }
  Bytes Out() const {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    Bytes b(65536);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        float d = (bayer[y & 3][x & 3] - 7.5f) / 16.f * 0.7f;
        int s = int(std::floor(Clamp01(v[I(x, y)]) * 15.f + 0.5f + d));
        b[I(x, y)] = hole[I(x, y)] ? uint8_t(0x88) : Idx(ramp[I(x, y)], std::clamp(s, 0, 15));
      }
    return b;
  }
};

// Shortest wrapped distance on the 256 ring.
float WrapD(float a) {
  a = std::fmod(std::fabs(a), 256.f);
  return std::min(a, 256.f - a);
}

// Stone blocks: rows x cols per texture, odd rows offset by half.
struct BlockHit {
  int id;
  float edge;  // distance in texels to the block's edge (0 in the mortar)
};
BlockHit Blocks(int x, int y, int rows, int cols, float mortar, bool stagger = true) {
  float bh = 256.f / rows, bw = 256.f / cols;
  int r = int(y / bh);
  float ox = stagger && (r & 1) ? bw * 0.5f : 0.f;
  float xs = std::fmod(x + 0.5f + ox, 256.f);
  int c = int(xs / bw);
  float ex = std::min(xs - c * bw, (c + 1) * bw - xs), ey = std::min(y + 0.5f - r * bh, (r + 1) * bh - y - 0.5f);
  return {r * 64 + c, std::max(0.f, std::min(ex, ey) - mortar)};
}

void StoneBlocks(Tex& t, int ramp, int rows, int cols, float base, float var, uint32_t seed, float mortar = 1.5f,
                 int mortarRamp = -1) {
  t.Each([&](int x, int y, float u, float v) {
    BlockHit b = Blocks(x, y, rows, cols, mortar);
    float tone = HashUnit(b.id, 7, seed) - 0.5f;
    float grain = Fbm(u, v, 8, 5, seed) - 0.5f;
    float pit = Fbm(u, v, 32, 2, seed + 9);
    bool inMortar = b.edge <= 0.f;
    t.R(x, y) = uint8_t(inMortar && mortarRamp >= 0 ? mortarRamp : ramp);
    t.V(x, y) = inMortar ? base * 0.55f : base + tone * var + grain * 0.16f - (pit > 0.78f ? 0.12f : 0.f);
    t.H(x, y) = inMortar ? 0.f : std::min(1.f, b.edge / 3.f) + grain * 0.3f;
  });
  t.Relief(1.2f, 0.5f);
}

// Dark basalt blocks; the bed joints glow faintly in the chapter's accent.
void BasaltWall(Tex& t) {
  StoneBlocks(t, kSlate, 4, 4, 0.28f, 0.1f, 201, 1.5f);
  t.Each([&](int x, int y, float, float) {
    float bed = std::abs(std::fmod(y + 0.5f + 32.f, 64.f) - 32.f);
    if (Blocks(x, y, 4, 4, 1.5f).edge <= 0.f && bed < 1.6f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.55f;
    }
  });
}

// Aqueduct sandstone; one block in four bears a water mark (a ring over a
// wave line) that glows in the chapter's accent.
void AqueductStone(Tex& t) {
  StoneBlocks(t, kSand, 2, 2, 0.62f, 0.12f, 691, 2.f);
  t.Each([&](int x, int y, float, float) {
    float dx = x + 0.5f - 64, dy = y + 0.5f - 56;
    float ring = std::abs(std::hypot(dx, dy) - 14);
    float wave = std::abs(y + 0.5f - 88 - 4 * std::sin(dx * 0.25f));
    if ((ring < 1.8f) || (wave < 1.6f && std::abs(dx) < 22)) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.6f;
    }
  });
}

void Marble(Tex& t, int ramp, int veinRamp, float base, uint32_t seed, float veinAmt = 1.f) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 4, 5, seed);
    float vein = std::abs(std::sin((u * 2 + v * 1 + n * 3.f) * kPi * 2));
    float vein2 = std::abs(std::sin((u * 1 - v * 3 + n * 4.f) * kPi * 2 + 1));
    float dark = std::pow(1 - vein, 12.f) * veinAmt + std::pow(1 - vein2, 20.f) * 0.6f * veinAmt;
    t.R(x, y) = uint8_t(dark > 0.35f ? veinRamp : ramp);
    t.V(x, y) = base + (n - 0.5f) * 0.2f - dark * 0.35f;
  });
}

void Noise(Tex& t, int ramp, float base, float amp, int cells, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + (Fbm(u, v, cells, 6, seed) - 0.5f) * amp;
  });
}

// Square panels with bevelled frames; returns nothing, fills h and v.
void Panels(Tex& t, int ramp, int n, float base, float bevel, uint32_t seed, bool rivets) {
  float cell = 256.f / n;
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, cell), py = std::fmod(y + 0.5f, cell);
    float e = std::min({px, cell - px, py, cell - py});
    int id = int(x / cell) + 16 * int(y / cell);
    float streak = Fbm2(u, v, 64, 4, 3, seed) - 0.5f;
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + (HashUnit(id, 1, seed) - 0.5f) * 0.1f + streak * 0.12f;
    t.H(x, y) = e < 1.f ? 0.f : SmoothStep(0, bevel, e);
    if (rivets) {
      float rx = std::min(px, cell - px) - 5, ry = std::min(py, cell - py) - 5;
      float ax = std::fmod(px, cell / 4) - cell / 8;
      float d1 = std::hypot(rx, ax), d2 = std::hypot(ry, std::fmod(py, cell / 4) - cell / 8);
      float d = std::min(std::hypot(rx, ry) + 0.f, std::min(d1, d2));
      if (d < 2.6f) t.H(x, y) = 1.0f + std::sqrt(1 - d * d / 6.76f) * 1.5f;
    }
  });
  t.Relief(1.5f, 0.6f);
}

// Text onto the texture in ramp at shade, by coverage.
void Ink(Tex& t, const Coverage& c, int ramp, float shade, float heightAdd = 0.f) {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      float a = c.a[size_t(y) * 256 + x];
      if (a <= 0.02f) continue;
      if (a > 0.5f) t.R(x, y) = uint8_t(ramp);
      t.V(x, y) = Lerp(t.V(x, y), shade, a);
      t.H(x, y) += a * heightAdd;
    }
}

// A glow: emissive ramp, shade falling off with distance.
void Glow(Tex& t, float cx, float cy, float r, int ramp, float peak) {
  t.Each([&](int x, int y, float, float) {
    float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
    if (d >= 1.f) return;
    float g = peak * std::pow(1 - d, 1.6f);
    if (g > 0.12f || t.R(x, y) == ramp) {
      if (t.R(x, y) != ramp) {
        t.R(x, y) = uint8_t(ramp);
        t.V(x, y) = g;
      } else {
        t.V(x, y) = std::max(t.V(x, y), g);
      }
    }
  });
}

void Frame(Tex& t, int ramp, float width, float base) {
  t.Each([&](int x, int y, float, float) {
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    if (e < width) {
      t.R(x, y) = uint8_t(ramp);
      float prof = std::sin(e / width * kPi);
      t.V(x, y) = base * (0.6f + 0.5f * prof);
      t.H(x, y) = prof;
    }
  });
}

// ---- Part one ----

// Pale limestone blocks; one bed joint in four is a glowing inlay in the
// chapter's accent. The inlay lies a block up from the texture's edge, where
// rooms put their floors and ceilings: there it would be cut to a sliver
// that reads as a crack. It is a dozen texels high, so that it stays a solid
// line across the hall.
void LimestoneWall(Tex& t) {
  StoneBlocks(t, kIvory, 4, 2, 0.78f, 0.14f, 100);
  t.Each([&](int x, int y, float, float) {
    float d = std::fabs(y + 0.5f - 64.f);
    if (d < 6.f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.95f - d * 0.07f;
    }
  });
}

void MarbleFloor(Tex& t) {
  Tex a, b;
  Marble(a, kIvory, kSlate, 0.82f, 201);
  Marble(b, kSlate, kViolet, 0.45f, 202);
  t.Each([&](int x, int y, float, float) {
    bool dark = ((x >> 7) ^ (y >> 7)) & 1;
    float e = std::min({WrapD(x + 0.5f), WrapD(x + 0.5f - 128), WrapD(y + 0.5f), WrapD(y + 0.5f - 128)});
    Tex& s = dark ? b : a;
    t.R(x, y) = s.R(x, y);
    t.V(x, y) = e < 1.5f ? 0.25f : s.V(x, y) + (e < 3 ? 0.05f : 0.f);
    if (e < 1.5f) t.R(x, y) = kSlate;
    // A glowing lozenge in a dark ring at the heart of each dark tile, in the
    // chapter's accent. (At the tiles' corners the walls cut it in half, along
    // every joint with the floor.)
    if (dark) {
      float c = std::fabs(std::fmod(x + 0.5f, 128.f) - 64) + std::fabs(std::fmod(y + 0.5f, 128.f) - 64);
      if (c < 14.f) {
        t.R(x, y) = uint8_t(c < 11.f ? kAccent : kSlate);
        t.V(x, y) = c < 11.f ? 0.98f - c / 25 : 0.15f;
      }
    }
  });
}

void Coffers(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 128.f), py = std::fmod(y + 0.5f, 128.f);
    float e = std::min({px, 128 - px, py, 128 - py});
    float h = e < 10 ? 1.f : e < 16 ? 0.7f : e < 22 ? 0.45f : 0.25f;
    float d = std::hypot(px - 64, py - 64);
    t.R(x, y) = kIvory;
    t.V(x, y) = 0.75f + (Fbm(u, v, 8, 3, 31) - 0.5f) * 0.1f;
    t.H(x, y) = h;
    if (e >= 22 && e < 25) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.7f;
    }
    if (d < 16) {  // rosette
      float a = std::atan2(py - 64, px - 64);
      float petal = 0.5f + 0.5f * std::cos(a * 8);
      if (d < 6 + 9 * petal) {
        t.R(x, y) = kGold;
        t.V(x, y) = 0.8f;
        t.H(x, y) = 0.25f + 0.3f * (1 - d / 16);
      }
    }
  });
  t.Relief(0.9f, 0.7f);
}

void Grille(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    // Vertical bars every 32, two rails, and a ring between bars.
    float bx = WrapD(std::fmod(x + 0.5f, 32.f) - 16 + 16) ;
    bx = std::min(std::fmod(x + 0.5f, 32.f), 32 - std::fmod(x + 0.5f, 32.f));
    float ry = std::min(WrapD(y + 0.5f - 20), WrapD(y + 0.5f - 236));
    float cx = std::fmod(x + 0.5f, 32.f) - 16, cy = std::fmod(y + 0.5f, 64.f) - 32;
    float ring = std::abs(std::hypot(cx, cy * 1.4f) - 11);
    float d = std::min({bx - 0.f, ry, ring});
    float w = bx == d ? 2.6f : (ry == d ? 5.f : 2.f);
    if (d < w) {
      t.R(x, y) = kGrey;
      t.V(x, y) = 0.25f + 0.45f * std::sqrt(1 - (d / w) * (d / w));
    } else {
      t.hole[Tex::I(x, y)] = true;
    }
  });
}

void Fluted(Tex& t, int ramp, float base, int flutes, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    // A smooth hollow per flute: the sharp fillet edges of a round profile
    // lit as lines finer than a pixel that flickered on the shafts.
    float f = std::fmod(u * flutes, 1.f);
    float prof = 0.5f + 0.5f * std::cos(2 * 3.14159265f * f);
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + (Fbm(u, v, 8, 4, seed) - 0.5f) * 0.12f;
    t.H(x, y) = prof * 4.f;
  });
  t.Relief(1.0f, 0.6f);
  // A glowing ring inlaid round the shaft, in the chapter's accent.
  t.Each([&](int x, int y, float, float) {
    if (WrapD(y + 0.5f) < 2.f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.8f;
    }
  });
}

// Riveted steel plates, each with a small indicator lamp in the chapter's
// accent.
void RivetPlate(Tex& t) {
  Panels(t, kGrey, 2, 0.55f, 3.f, 51, true);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) Glow(t, 104.f + 128 * i, 24.f + 128 * j, 10.f, kAccent, 0.95f);
}

// Floor grating. The halls show it from far off and at grazing angles, so
// its slots are broad and the bars between them only moderately lighter,
// which keeps it from shimmering when it is seen small.
void Grating(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 32.f), py = std::fmod(y + 0.5f, 64.f);
    bool slot = px > 6 && px < 26 && py > 6 && py < 58;
    t.R(x, y) = kGrey;
    t.V(x, y) = slot ? 0.16f : 0.4f + (Fbm(u, v, 16, 3, 61) - 0.5f) * 0.1f;
    // Light from below shows through every other row of slots, in the
    // chapter's accent.
    if (slot && px > 9.5f && px < 22.5f && (int(y / 64) & 1)) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.25f + 0.2f * Fbm(u, v, 4, 2, 62);
    }
    t.H(x, y) = slot ? 0.f : 1.f;
  });
  t.Relief(0.6f, 0.5f);
}

void BrassTrim(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    // A moulding profile down the rows; repeats every 64 rows.
    float p = std::fmod(y + 0.5f, 64.f) / 64.f;
    float h = p < 0.15f ? 0.2f : p < 0.45f ? 0.2f + std::sin((p - 0.15f) / 0.3f * kPi) * 0.8f
              : p < 0.55f ? 0.5f : p < 0.85f ? 0.5f + 0.4f * std::sin((p - 0.55f) / 0.3f * kPi) : 0.2f;
    float bead = (p > 0.47f && p < 0.53f) ? 0.3f * std::abs(std::sin(u * kPi * 32)) : 0.f;
    t.R(x, y) = kGold;
    t.V(x, y) = 0.62f + (Fbm2(u, v, 32, 4, 2, 71) - 0.5f) * 0.12f;
    t.H(x, y) = (h + bead) * 10.f;
  });
  t.Relief(1.0f, 0.75f);
}

void WoodPanels(Tex& t, int ramp, float base, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    float grain = Fbm2(u, v, 4, 32, 4, seed);
    float ring = std::sin((u * 16 + grain * 6) * kPi * 2) * 0.5f + 0.5f;
    float px = std::fmod(x + 0.5f, 128.f), py = std::fmod(y + 0.5f, 128.f);
    float e = std::min({px, 128 - px, py, 128 - py});
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + ring * 0.12f + (grain - 0.5f) * 0.2f;
    t.H(x, y) = e < 6 ? e / 6.f * 2 : e < 14 ? 2.f - (e - 6) / 8.f : 1.f;
  });
  t.Relief(1.0f, 0.6f);
}

void Carpet(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float e = std::min(x + 0.5f, 255.5f - x);
    float pile = (Fbm(u, v, 64, 2, 91) - 0.5f) * 0.1f;
    t.R(x, y) = kCrimson;
    t.V(x, y) = 0.5f + pile;
    if (e < 30 && e > 8) {
      t.R(x, y) = kGold;
      float zig = std::abs(std::fmod(y + 0.5f, 24.f) - 12) / 12.f;
      t.V(x, y) = std::abs((e - 8) / 22.f - zig) < 0.18f ? 0.85f : 0.45f + pile;
    }
    // Diamond medallions down the middle.
    float dy = std::fmod(y + 0.5f, 128.f) - 64, dx = x + 0.5f - 128;
    float dia = std::abs(dx) / 60 + std::abs(dy) / 56;
    if (dia < 1 && dia > 0.85f) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.75f;
    } else if (dia < 0.5f) {
      t.V(x, y) = 0.3f + pile;
    }
  });
}

// Stylised clouds: a union of round puffs along a line, fbm edge.
float CloudMask(float x, float y, float cx, float cy, float w, uint32_t seed) {
  float m = 0;
  for (int i = 0; i < 6; ++i) {
    float px = cx - w / 2 + w * i / 5.f, py = cy - (i == 2 || i == 3 ? w * 0.14f : i == 1 || i == 4 ? w * 0.07f : 0);
    float r = w * (i == 2 || i == 3 ? 0.2f : 0.14f);
    m = std::max(m, 1 - std::hypot(x - px, (y - py) * 1.2f) / r);
  }
  if (y > cy + w * 0.06f) m = std::min(m, 0.f);
  (void)seed;
  return m;
}

void Tapestry(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float weave = ((x + y) & 1) ? 0.03f : -0.03f;
    t.R(x, y) = kBlue;
    t.V(x, y) = 0.25f + v * 0.35f + weave;
    // Sun.
    float d = std::hypot(x + 0.5f - 128, y + 0.5f - 100);
    float a = std::atan2(y + 0.5f - 100, x + 0.5f - 128);
    if (d < 40) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.85f - d / 200 + weave;
    } else if (d < 90 && std::cos(a * 12) > 0.6f && y < 150) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.6f + weave;
    }
    float c = std::max(CloudMask(x, y, 70, 175, 110, 1), CloudMask(x, y, 180, 190, 120, 2));
    if (c > 0) {
      t.R(x, y) = kCloud;
      t.V(x, y) = 0.65f + c * 0.3f + weave;
    }
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    if (e < 12) {
      t.R(x, y) = kCrimson;
      t.V(x, y) = e > 4 && e < 8 ? 0.75f : 0.45f + weave;
      if (e > 4 && e < 8) t.R(x, y) = kGold;
    }
    (void)u;
  });
}

// The sun emblem, single: mapped once over a 24 x 20 mosaic, so it is
// centred and its u axis is squeezed by 20/24 to come out round on the wall.
void SunEmblem(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    float dx = (x + 0.5f - 128) * 1.2f, dy = y + 0.5f - 128;
    float d = std::hypot(dx, dy), a = std::atan2(dy, dx);
    float tess = ((x / 4 + y / 4) & 1) ? 0.04f : -0.04f;
    bool grout = (x & 3) == 0 || (y & 3) == 0;
    t.R(x, y) = kBlue;
    t.V(x, y) = 0.35f + tess;
    if (d < 30) {
      // The glowing heart of the sun, in the chapter's accent.
      t.R(x, y) = kAccent;
      t.V(x, y) = 1.0f - d / 60;
    } else if (d < 46) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.95f - (d - 30) / 60;
    } else if (d < 54) {
      // A ring of light round the sun, in the accent too.
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.8f - std::abs(d - 50) / 20;
    } else if (d < 116 && std::cos(a * 16) > 0.2f + (d - 54) / 90) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.72f - (d - 54) / 300;
    } else if (std::abs(d - 122) < 3) {
      t.R(x, y) = kIvory;
      t.V(x, y) = 0.8f;
    } else if (d > 126 && std::abs(std::abs(dx) - std::abs(dy)) < 3) {
      // Gold rays out to the mosaic's corners.
      t.R(x, y) = kGold;
      t.V(x, y) = 0.6f;
    } else if (HashUnit(x / 4, y / 4, 11) > 0.9f) {
      t.R(x, y) = kIvory;
      t.V(x, y) = 0.7f;
    }
    if (grout) t.V(x, y) *= 0.55f;
  });
}

void BronzeDoor(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 128.f), py = std::fmod(y + 0.5f, 128.f);
    float e = std::min({px, 128 - px, py, 128 - py});
    float d = std::hypot(px - 64, py - 64);
    t.R(x, y) = kCopper;
    t.V(x, y) = 0.5f + (Fbm(u, v, 16, 4, 121) - 0.5f) * 0.2f;
    t.H(x, y) = e < 8 ? 2.f : e < 12 ? 2.f - (e - 8) / 4 : 0.5f;
    // A relief medallion: a ring, a disc and rays.
    float a = std::atan2(py - 64, px - 64);
    if (std::abs(d - 40) < 4) t.H(x, y) = 1.5f + std::cos((d - 40) / 4 * kPi / 2);
    else if (d < 16) t.H(x, y) = 1.f + std::sqrt(1 - d * d / 256) * 1.5f;
    else if (d < 36 && std::cos(a * 8) > 0.7f) t.H(x, y) = 1.2f;
    // Studs at the frame corners.
    float sx = std::min(px, 128 - px) - 6, sy = std::min(py, 128 - py) - 6;
    if (std::hypot(sx, sy) < 4) {
      t.R(x, y) = kGold;
      t.H(x, y) = 3.f;
    }
    if (d < 16 || (e >= 8 && e < 12)) t.R(x, y) = kGold;
    // A glowing gem in each boss, in the chapter's accent.
    if (d < 10) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 1.f - d / 16;
    }
  });
  t.Relief(1.4f, 0.7f);
}

// A band of the temple frieze: meander above, egg-and-dart below.
void FriezeBand(Tex& t, int ramp) {
  static const char* key[8] = {"########", "#......#", "#.####.#", "#.#..#.#", "#.#.##.#", "#.#....#", "#.######", "#......."};
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = 0.72f + (Fbm(u, v, 8, 4, 131) - 0.5f) * 0.12f;
    int yy = y % 128;
    if (yy < 12 || (yy >= 60 && yy < 68) || yy >= 120) {
      t.H(x, y) = 2.f;
    } else if (yy < 60) {
      int gx = (x / 6) % 8, gy = std::min(7, (yy - 12) / 6);
      t.H(x, y) = key[gy][gx] == '#' ? 1.6f : 0.3f;
    } else {
      float cx = std::fmod(x + 0.5f, 32.f) - 16, cy = yy + 0.5f - 94;
      float egg = std::hypot(cx / 10, cy / 22);
      float dart = std::abs(std::fmod(x + 0.5f + 16, 32.f) - 16);
      t.H(x, y) = egg < 1 ? 0.5f + std::sqrt(1 - egg * egg) * 1.5f : (dart < 2 && cy > -14) ? 1.2f : 0.3f;
    }
  });
  t.Relief(1.0f, 0.7f);
}

void Stairs(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float p = std::fmod(y + 0.5f, 64.f);
    t.R(x, y) = kSand;
    t.V(x, y) = 0.68f + (Fbm(u, v, 8, 5, 141) - 0.5f) * 0.15f - (p > 56 ? 0.3f : 0.f) + (p < 4 ? 0.12f : 0.f);
    t.H(x, y) = p < 4 ? 1.f : 0.5f;
  });
  t.Relief(1.0f, 0.4f);
}

void FloorMosaic(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    float dx = x + 0.5f - 128, dy = y + 0.5f - 128, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
    int ring = int(d / 12);
    static const int ramps[] = {kGold, kIvory, kBlue, kIvory, kCrimson, kGold, kIvory, kBlue, kIvory, kSlate, kIvory};
    int rr = ring < 11 ? ramps[ring] : kIvory;
    float s = 0.7f;
    if (ring == 2 || ring == 7) s = std::cos(a * (ring * 3)) > 0 ? 0.75f : 0.45f;
    if (ring == 4 && std::cos(a * 16) > 0.3f) {
      rr = kAccent;
      s = 0.75f;
    }
    if (d < 10) {
      // The centre glows in the chapter's accent.
      rr = kAccent;
      s = 0.95f - d / 25;
    }
    // Tesserae of 8 texels with light grout: at 4 the grout lines were finer
    // than a pixel across the hall and sparkled as the camera moved.
    bool grout = ((x & 7) == 0) || ((y & 7) == 0);
    t.R(x, y) = uint8_t(rr);
    t.V(x, y) = (s + (HashUnit(x / 8, y / 8, 151) - 0.5f) * 0.08f) * (grout ? 0.85f : 1.f);
  });
}

void CopperPipe(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float across = std::sin((y + 0.5f) / 256.f * kPi);  // the pipe's round side
    float band = std::fmod(x + 0.5f, 64.f);
    bool isBand = band < 8;
    t.R(x, y) = isBand ? kGold : kCopper;
    t.V(x, y) = (0.2f + 0.7f * across) + (Fbm2(u, v, 4, 16, 3, 161) - 0.5f) * 0.12f + (isBand ? 0.05f : 0);
    if (across > 0.93f && !isBand) t.V(x, y) += 0.15f;
  });
}

void GlassBlocks(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 64.f), py = std::fmod(y + 0.5f, 64.f);
    float e = std::min({px, 64 - px, py, 64 - py});
    float swirl = Fbm(u, v, 16, 3, 171);
    t.R(x, y) = e < 3 ? kGrey : kTeal;
    t.V(x, y) = e < 3 ? 0.5f : 0.55f + 0.3f * (1 - std::hypot(px - 32, py - 32) / 45) + (swirl - 0.5f) * 0.2f;
  });
}

void Plaster(Tex& t) {
  Noise(t, kIvory, 0.78f, 0.3f, 16, 181);
}

void WeatheredStone(Tex& t, int ramp, float base, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 8, 6, seed);
    float streak = Fbm2(u, v, 32, 2, 3, seed + 5);
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + (n - 0.5f) * 0.35f - std::max(0.f, streak - 0.6f) * 0.6f;
    t.H(x, y) = n * 6;
  });
  t.Relief(0.8f, 0.5f);
}

void GoldOrnament(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    float px = std::fmod(x + 0.5f, 64.f) - 32, py = std::fmod(y + 0.5f, 64.f) - 32;
    float d = std::hypot(px, py), a = std::atan2(py, px);
    float spiral = std::abs(std::fmod(d - a / kPi * 6 + 60, 12.f) - 6);
    bool gold = (d < 26 && spiral < 2.2f) || std::abs(std::abs(px) + std::abs(py) - 30) < 2;
    t.R(x, y) = gold ? kGold : kCrimson;
    t.V(x, y) = gold ? 0.8f : 0.3f;
    t.H(x, y) = gold ? 1.f : 0.f;
    if (d < 4.5f) {
      // A gem at the heart of each spiral, in the chapter's accent.
      t.R(x, y) = kAccent;
      t.V(x, y) = 1.f - d / 9;
    }
  });
  t.Relief(1.5f, 0.6f);
}

// Yellow and black hazard stripes over the whole texture on the stripe
// walls; the machine housings are yellow in a plain dark frame, with a lamp
// in the chapter's accent in the middle. Both are seen from afar and at
// grazing angles down the shaft, so the stripes are wide (one pair per
// texture), soft-edged and of moderate contrast, to keep them from
// shimmering; along the housings' edges even wide stripes were squeezed
// finer than a pixel, so they carry none.
void HazardEdge(Tex& t, float edgeWidth, bool full) {
  const float period = 256.f, soft = 8.f;
  t.Each([&](int x, int y, float u, float v) {
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    // Distance to the nearest stripe edge, signed: > 0 inside a dark stripe.
    float p = std::fmod(x + y + 1.f + 1024.f, period);
    float d = std::min(p, period * 0.5f - p);
    float dark = full ? (p < period * 0.5f ? SmoothStep(-soft, soft, d) : 0.f) : (e < edgeWidth ? 1.f : 0.f);
    float grime = (Fbm(u, v, 16, 4, 221) - 0.5f) * 0.12f;
    t.R(x, y) = dark > 0.5f ? kGrey : kGold;
    float lo = full ? 0.26f : 0.12f, hi = full ? 0.7f : 0.78f;
    t.V(x, y) = Lerp(hi, lo, dark) + grime;
    t.H(x, y) = full ? 0.f : (e < edgeWidth ? 0.f : 1.f);
    if (!full) {
      float d = std::hypot(x + 0.5f - 128, y + 0.5f - 128);
      if (d < 30) {  // the lamp's dark bezel
        t.R(x, y) = kGrey;
        t.V(x, y) = 0.18f;
        t.H(x, y) = d < 24 ? 0.5f : 2.f;
      }
    }
  });
  if (!full) {
    t.Relief(1.0f, 0.5f);
    Glow(t, 128, 128, 24, kAccent, 1.0f);
  }
}

void Gear(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float dx = x + 0.5f - 128, dy = y + 0.5f - 128, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
    float tooth = std::fmod(a / (2 * kPi) * 24 + 24, 1.f);
    float outer = 110 + (tooth > 0.25f && tooth < 0.75f ? 14 : 0);
    t.R(x, y) = kGrey;
    t.V(x, y) = 0.3f + (Fbm(u, v, 16, 3, 231) - 0.5f) * 0.1f;
    t.H(x, y) = 0;
    if (d < outer) {
      t.V(x, y) = 0.62f;
      t.H(x, y) = 2.f;
      bool hole = false;
      for (int k = 0; k < 6; ++k) {
        float ha = k * kPi / 3;
        if (std::hypot(dx - std::cos(ha) * 66, dy - std::sin(ha) * 66) < 20) hole = true;
      }
      if (hole) {
        t.V(x, y) = 0.2f;
        t.H(x, y) = 0.f;
      }
      if (d < 30) {
        t.R(x, y) = kGold;
        t.H(x, y) = 3.f;
        t.V(x, y) = 0.65f;
      }
      if (d < 10) {
        t.V(x, y) = 0.1f;
        t.H(x, y) = 0;
      }
    }
  });
  t.Relief(1.0f, 0.6f);
}

void Streaked(Tex& t, int ramp, float base, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    float s = Fbm2(u, v, 64, 2, 4, seed);
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = base + (s - 0.5f) * 0.45f + std::sin(u * kPi * 2) * 0.05f;
  });
}

void Girder(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 128.f);
    float chord = std::min(y + 0.5f, 255.5f - y);
    float diag = std::min(std::abs(std::fmod(px + y, 128.f) - 64), std::abs(std::fmod(px - y + 512, 128.f) - 64));
    bool steel = chord < 20 || diag < 8 || px < 6 || px > 122;
    t.R(x, y) = steel ? kCopper : kGrey;
    t.V(x, y) = steel ? 0.55f + (Fbm(u, v, 16, 3, 251) - 0.5f) * 0.2f : 0.08f;
    t.H(x, y) = steel ? 1.f : 0.f;
    if (steel && chord < 20 && std::hypot(std::fmod(x + 0.5f, 16.f) - 8, chord - 10) < 2.5f) t.H(x, y) = 2.f;
  });
  t.Relief(1.5f, 0.5f);
}

void Conveyor(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float p = std::fmod(y + 0.5f, 16.f);
    t.R(x, y) = kGrey;
    t.V(x, y) = 0.22f + (p < 4 ? 0.12f : 0.f) + (Fbm(u, v, 32, 3, 261) - 0.5f) * 0.08f;
    t.H(x, y) = p < 4 ? 1.f : 0.f;
  });
  t.Relief(1.0f, 0.4f);
}

void Cables(Tex& t) {
  static const int ramps[8] = {kCrimson, kGrey, kBlue, kGold, kGrey, kMoss, kCrimson, kGrey};
  t.Each([&](int x, int y, float u, float v) {
    int c = x / 32;
    float p = std::fmod(x + 0.5f, 32.f) / 32.f;
    float round = std::sin(p * kPi);
    t.R(x, y) = uint8_t(ramps[c]);
    t.V(x, y) = 0.1f + 0.65f * round + (Fbm2(u, v, 8, 4, 2, 271) - 0.5f) * 0.1f;
    if (std::fmod(y + 0.5f + c * 37, 96.f) < 6) {  // clamps
      t.R(x, y) = kGrey;
      t.V(x, y) = 0.5f + 0.3f * round;
    }
  });
}

// Iron plates gone to rust: dark metal, rust in patches and in runs down
// the plates. Not gathered at the seams: they lie on the walls' cell edges,
// where the engine's texture slides a little along edges level on the
// screen, and a rust band there showed it as a flickering strip.
void Rust(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 8, 6, 281), m = Fbm(u, v, 4, 4, 282);
    float px = std::fmod(x + 0.5f, 128.f), py = std::fmod(y + 0.5f, 64.f);
    float seam = std::min({px, 128 - px, py, 64 - py});
    float run = Fbm2(u, v, 32, 2, 3, 283);
    float rust = SmoothStep(0.55f, 0.7f, m + (run - 0.5f) * 0.4f);
    t.R(x, y) = rust > 0.5f ? kCopper : kGrey;
    t.V(x, y) = rust > 0.5f ? 0.36f + n * 0.35f : 0.4f + n * 0.18f;
    // Seams as soft grooves some four texels wide: a sharp one-texel seam
    // lit into a line finer than a pixel, which sparkled across the walls.
    t.H(x, y) = SmoothStep(0.f, 4.f, seam) * (1.f + n);
  });
  t.Relief(0.8f, 0.5f);
}

void Concrete(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 16, 6, 291);
    bool pore = HashUnit(x, y, 292) > 0.985f;
    bool seam = std::fmod(y + 0.5f, 128.f) < 2;
    t.R(x, y) = kGrey;
    t.V(x, y) = 0.55f + (n - 0.5f) * 0.25f - (pore ? 0.2f : 0) - (seam ? 0.15f : 0);
  });
}

void LampGlow(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    t.R(x, y) = kAccent;
    float d = std::hypot(x + 0.5f - 128, y + 0.5f - 128) / 128;
    t.V(x, y) = std::clamp(1.05f - d * 0.95f, 0.f, 1.f) * (d < 0.25f ? 1.f : 0.95f);
    t.V(x, y) = std::pow(t.V(x, y), 1.4f);
  });
}

void WindowFrame(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    float cross = std::min(std::abs(x + 0.5f - 128), std::abs(y + 0.5f - 128));
    bool frame = e < 14 || cross < 5;
    t.R(x, y) = frame ? kSlate : kTeal;
    t.V(x, y) = frame ? 0.45f : 0.55f + (v - 0.5f) * -0.3f + (Fbm(u, v, 4, 2, 321) - 0.5f) * 0.1f;
    t.H(x, y) = frame ? 1.f : 0.f;
  });
  t.Relief(1.5f, 0.5f);
}

void ClockFace(Tex& t) {
  Noise(t, kWood, 0.3f, 0.1f, 8, 331);
  Coverage ink(256, 256);
  t.Each([&](int x, int y, float, float) {
    float dx = x + 0.5f - 128, dy = y + 0.5f - 128, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
    if (d < 120) {
      t.R(x, y) = d > 110 ? kGold : kIvory;
      t.V(x, y) = d > 110 ? 0.75f : 0.85f - d / 800;
      float tick = std::fmod(a / (2 * kPi) * 12 + 12.5f, 1.f) - 0.5f;
      if (d > 92 && d < 106 && std::abs(tick) * d * 0.52f < (std::fmod(a / (2 * kPi) * 12 + 12.5f, 3.f) < 1 ? 3.f : 1.6f)) {
        t.R(x, y) = kGrey;
        t.V(x, y) = 0.1f;
      }
    }
  });
  auto hand = [&](float ang, float len, float w) {
    float ex = 128 + std::cos(ang) * len, ey = 128 + std::sin(ang) * len;
    t.Each([&](int x, int y, float, float) {
      float px = x + 0.5f - 128, py = y + 0.5f - 128, dx = ex - 128, dy = ey - 128;
      float l2 = dx * dx + dy * dy, s = Clamp01((px * dx + py * dy) / l2);
      float d = std::hypot(px - s * dx, py - s * dy);
      if (d < w) {
        t.R(x, y) = kGrey;
        t.V(x, y) = 0.1f;
      }
    });
  };
  hand(-kPi / 2 + 2 * kPi * 10.f / 12.f, 60, 4.5f);
  hand(-kPi / 2 + 2 * kPi * 8.f / 60.f, 90, 3.f);
  Glow(t, 128, 128, 8, kGold, 0.8f);
}

void Poster(Tex& t, const char* word, int bg, int fg, bool sun) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = uint8_t(bg);
    t.V(x, y) = 0.3f + (1 - v) * 0.25f + (Fbm(u, v, 8, 3, 341) - 0.5f) * 0.06f;
  });
  if (sun) {
    t.Each([&](int x, int y, float, float) {
      float d = std::hypot(x + 0.5f - 128, y + 0.5f - 110), a = std::atan2(y + 0.5f - 110, x + 0.5f - 128);
      if (d < 36) {
        t.R(x, y) = kFire;
        t.V(x, y) = 0.85f - d / 120;
      } else if (d < 80 && std::cos(a * 14) > 0.55f) {
        t.R(x, y) = kGold;
        t.V(x, y) = 0.7f - d / 300;
      }
    });
  }
  Frame(t, kGold, 8, 0.8f);
  Coverage c(256, 256);
  float cap = 30, pen = 5;
  float w = TextWidth(word, cap, pen);
  if (w > 220) {
    cap *= 220 / w;
    pen *= 220 / w;
  }
  DrawTextCentred(c, word, 128, sun ? 212 : 148, cap, pen);
  Ink(t, c, fg, 0.9f);
}

// A sign: a dark panel and lettering, lit or dark.
void Sign(Tex& t, const char* word, bool lit) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kSlate;
    t.V(x, y) = 0.16f + (Fbm(u, v, 8, 3, 351) - 0.5f) * 0.05f;
  });
  Frame(t, kGrey, 10, 0.6f);
  Coverage c(256, 256);
  float cap = 70, pen = 11;
  float w = TextWidth(word, cap, pen);
  if (w > 210) {
    cap *= 210 / w;
    pen *= 210 / w;
  }
  DrawTextCentred(c, word, 128, 128 + cap / 2, cap, pen);
  if (lit) {
    // A halo around the tubes (their ink spread over a few texels), then
    // the tubes at full glow.
    const int r = 9;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        float g = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx > 255 || yy > 255) continue;
            float d = std::sqrt(float(dx * dx + dy * dy));
            if (d <= r) g = std::max(g, c.a[size_t(yy) * 256 + xx] * (1 - d / r));
          }
        if (g > 0.08f) {
          t.R(x, y) = kAccent;
          t.V(x, y) = 0.12f + 0.4f * g * g;
        }
      }
    Ink(t, c, kAccent, 1.0f);
  } else {
    Ink(t, c, kGrey, 0.45f);
  }
}

void Tiles(Tex& t, int ramp, int n, float base, uint32_t seed) {
  float cell = 256.f / n;
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, cell), py = std::fmod(y + 0.5f, cell);
    float e = std::min({px, cell - px, py, cell - py});
    int id = int(x / cell) + 64 * int(y / cell);
    t.R(x, y) = uint8_t(e < 1.5f ? int(kGrey) : ramp);
    t.V(x, y) = e < 1.5f ? 0.5f : base + (HashUnit(id, 3, seed) - 0.5f) * 0.12f + (px + py < cell * 0.5f ? 0.06f : 0);
    t.H(x, y) = e < 1.5f ? 0.f : std::min(1.f, e / 2);
    (void)u;
    (void)v;
  });
  t.Relief(1.0f, 0.4f);
}

// A mosaic band for pillars: calm ivory ground, gold fillets at the sides
// and a chain of blue lozenges with glowing centres. Large shapes and soft
// grout, so that it reads as a pattern, not as confetti, from afar.
void MosaicBand(Tex& t) {
  t.Each([&](int x, int y, float, float) {
    float cx = std::abs(x + 0.5f - 128), cy = std::abs(std::fmod(y + 0.5f, 128.f) - 64);
    float dia = cx / 84 + cy / 60;
    int r = kIvory;
    float s = 0.74f;
    if (cx > 108 && cx < 118) {
      r = kGold;
      s = 0.72f;
    } else if (dia < 1.f && dia > 0.86f) {
      r = kGold;
      s = 0.78f;
    } else if (dia <= 0.86f && dia > 0.3f) {
      r = kBlue;
      s = 0.48f + 0.08f * (dia < 0.5f);
    } else if (dia <= 0.3f) {
      r = kAccent;
      s = 0.95f - dia;
    }
    bool grout = (x & 3) == 0 || (y & 3) == 0;
    t.R(x, y) = uint8_t(r);
    t.V(x, y) = (s + (HashUnit(x / 4, y / 4, 391) - 0.5f) * 0.06f) * (grout && r != kAccent ? 0.88f : 1.f);
  });
}

void CeilingLight(Tex& t, bool lit) {
  t.Each([&](int x, int y, float u, float v) {
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    float grid = std::min(std::fmod(x + 0.5f, 64.f), std::fmod(y + 0.5f, 64.f));
    if (e < 16) {
      t.R(x, y) = kGrey;
      t.V(x, y) = 0.5f;
      t.H(x, y) = 1.f;
    } else if (grid < 3) {
      t.R(x, y) = kGrey;
      t.V(x, y) = lit ? 0.6f : 0.35f;
    } else {
      t.R(x, y) = lit ? kAccent : kCloud;
      float c = 1 - std::hypot(u - 0.5f, v - 0.5f) * 0.8f;
      t.V(x, y) = lit ? 0.75f + 0.25f * c : 0.32f + 0.08f * c;
    }
  });
}

void Balustrade(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float px = std::fmod(x + 0.5f, 64.f) - 32;
    float p = (y + 0.5f - 30) / 196.f;  // 0 top of the baluster .. 1 its foot
    // A vase: cap, thin neck, full belly low down, foot.
    float r = 8 + 12 * std::exp(-std::pow((p - 0.64f) / 0.17f, 2.f)) + 9 * std::exp(-std::pow((p - 0.06f) / 0.05f, 2.f)) +
              9 * std::exp(-std::pow((p - 0.95f) / 0.05f, 2.f));
    bool rail = y < 30 || y > 226;
    bool bal = std::abs(px) < r;
    t.R(x, y) = kSand;
    if (rail) {
      t.V(x, y) = (y < 30 ? 0.85f - y / 120.f : 0.7f) + (Fbm(u, v, 8, 3, 411) - 0.5f) * 0.1f;
    } else if (bal) {
      float q = px / r;
      t.V(x, y) = 0.3f + 0.6f * std::sqrt(std::max(0.f, 1 - q * q)) * (0.75f - 0.25f * q) + (Fbm(u, v, 8, 3, 412) - 0.5f) * 0.08f;
    } else {
      t.R(x, y) = kSlate;
      t.V(x, y) = 0.12f;
    }
    // Glowing trims under the hand rail and over the plinth, in the
    // chapter's accent.
    // Eight rows each, brightest in the middle, so that they hold steady
    // when seen small.
    float trim = std::min(std::abs(y + 0.5f - 34), std::abs(y + 0.5f - 222));
    if (trim < 4.f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.85f - trim * 0.08f;
    }
  });
}

void Plaque(Tex& t) {
  Noise(t, kCopper, 0.45f, 0.2f, 8, 421);
  Frame(t, kGold, 14, 0.8f);
  Coverage c(256, 256);
  const char* lines[] = {"VANDREL II", "SKY TEMPLE", "OF ZIRM", "ANNO 1997"};
  for (int i = 0; i < 4; ++i) DrawTextCentred(c, lines[i], 128, 70 + i * 44, i == 0 ? 24 : 18, i == 0 ? 4 : 3);
  for (int i = 0; i < 65536; ++i) {
    t.h[i] = -c.a[i];
    if (c.a[i] > 0.5f) t.ramp[i] = kGold;
  }
  t.Relief(3.f, 0.7f);
  // The engraving's floor is darker, so the lines read from a distance.
  for (int i = 0; i < 65536; ++i) t.v[i] = Lerp(t.v[i], 0.18f, c.a[i] * 0.55f);
}

void Runes(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kSlate;
    t.V(x, y) = 0.22f + (Fbm(u, v, 8, 4, 471) - 0.5f) * 0.1f;
  });
  Rng rng(472);
  for (int g = 0; g < 8; ++g) {
    float gx = 16 + g * 32;
    // Each rune: three to five strokes on a 3 x 4 grid.
    int n = 3 + rng.Int(3);
    for (int s = 0; s < n; ++s) {
      float x0 = gx - 9 + 9 * rng.Int(3), y0 = 104 + 16 * rng.Int(4), x1 = gx - 9 + 9 * rng.Int(3), y1 = 104 + 16 * rng.Int(4);
      if (x0 == x1 && y0 == y1) y1 += 16;
      t.Each([&](int x, int y, float, float) {
        float px = x + 0.5f, py = y + 0.5f, dx = x1 - x0, dy = y1 - y0;
        float l2 = dx * dx + dy * dy, k = Clamp01(((px - x0) * dx + (py - y0) * dy) / l2);
        float d = std::hypot(x0 + k * dx - px, y0 + k * dy - py);
        if (d < 7) {
          float g2 = d < 2.5f ? 1.f : 0.8f * (1 - (d - 2.5f) / 4.5f);
          if (t.R(x, y) != kEnergy) {
            t.R(x, y) = kEnergy;
            t.V(x, y) = g2;
          } else {
            t.V(x, y) = std::max(t.V(x, y), g2);
          }
        }
      });
    }
  }
  // Bands above and below.
  t.Each([&](int x, int y, float, float) {
    if (y < 80 || y > 176) {
      t.R(x, y) = kSlate;
      t.V(x, y) = (y < 72 || y > 184) ? 0.4f : 0.3f;
    }
  });
}

void StainedGlass(Tex& t) {
  // Voronoi cells with lead between them.
  float px[24], py[24];
  int pr[24];
  static const int ramps[6] = {kCrimson, kBlue, kGold, kMoss, kViolet, kTeal};
  Rng rng(481);
  for (int i = 0; i < 24; ++i) {
    px[i] = rng.Range(0, 256);
    py[i] = rng.Range(0, 256);
    pr[i] = ramps[rng.Int(6)];
  }
  t.Each([&](int x, int y, float u, float v) {
    float d1 = 1e9f, d2 = 1e9f;
    int best = 0;
    for (int i = 0; i < 24; ++i) {
      float dx = WrapD(x + 0.5f - px[i]), dy = WrapD(y + 0.5f - py[i]), d = std::hypot(dx, dy);
      if (d < d1) {
        d2 = d1;
        d1 = d;
        best = i;
      } else if (d < d2) {
        d2 = d;
      }
    }
    bool lead = d2 - d1 < 3.f;
    t.R(x, y) = uint8_t(lead ? int(kGrey) : pr[best]);
    t.V(x, y) = lead ? 0.1f : 0.6f + (Fbm(u, v, 8, 3, 482) - 0.5f) * 0.3f - d1 / 300;
  });
}

void Books(Tex& t) {
  static const int ramps[6] = {kCrimson, kMoss, kBlue, kWood, kGold, kViolet};
  t.Each([&](int x, int y, float, float) {
    int shelf = y / 64;
    float py = std::fmod(y + 0.5f, 64.f);
    if (py < 6) {
      t.R(x, y) = kWood;
      t.V(x, y) = 0.45f;
      return;
    }
    // Books: varying widths from a hash.
    int bx = 0, id = 0, w = 0;
    for (id = 0; bx <= x; ++id) {
      w = 8 + int(HashUnit(id, shelf, 491) * 10);
      bx += w;
    }
    --id;
    float local = (x - (bx - w) + 0.5f) / w;
    float top = 10 + HashUnit(id, shelf, 492) * 14;
    if (py < top) {
      t.R(x, y) = kWood;
      t.V(x, y) = 0.08f;
      return;
    }
    t.R(x, y) = uint8_t(ramps[int(HashUnit(id, shelf, 493) * 6)]);
    t.V(x, y) = 0.25f + 0.4f * std::sin(local * kPi);
    float py2 = py - top;
    if (std::abs(py2 - 8) < 1.5f || std::abs(py2 - 30) < 1.5f) {
      t.R(x, y) = kGold;
      t.V(x, y) = 0.7f;
    }
  });
}

void PictureFrame(Tex& t) { Frame(t, kGold, 14, 0.75f); }

void Painting(Tex& t, int kind) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 8, 5, 501 + kind);
    float brush = (Fbm(u * 2, v * 0.5f, 16, 2, 502) - 0.5f) * 0.08f;
    if (kind == 0) {  // mountains
      float saw = std::abs(std::fmod(u * 3.3f + 0.2f, 1.f) - 0.5f) * 2;  // peaks at the seams
      float ridge = 60 + 80 * saw + 30 * (Fbm(u, 0, 8, 4, 503) - 0.5f);
      float ridge2 = 175 - 30 * std::abs(std::sin(u * 9.3f)) - 15 * n;
      if (y < ridge) {
        t.R(x, y) = kBlue;
        t.V(x, y) = 0.75f - v * 0.4f + brush;
      } else if (y < ridge2) {
        t.R(x, y) = y < ridge + 14 ? kIvory : kSlate;
        t.V(x, y) = 0.45f + n * 0.3f + brush;
      } else {
        t.R(x, y) = kMoss;
        t.V(x, y) = 0.3f + n * 0.25f + brush;
      }
    } else if (kind == 1) {  // sea
      float horizon = 120;
      if (y < horizon) {
        t.R(x, y) = kCloud;
        t.V(x, y) = 0.45f + v * 0.5f + brush;
        float sd = std::hypot(x + 0.5f - 170, y + 0.5f - 80);
        if (sd < 22) {
          t.R(x, y) = kFire;
          t.V(x, y) = 0.9f;
        }
      } else {
        t.R(x, y) = kTeal;
        float wave = std::sin(u * 40 + std::sin(v * 30) * 2 + v * 60);
        t.V(x, y) = 0.25f + (v - 0.47f) * 0.4f + wave * 0.08f + brush;
        if (std::abs(x + 0.5f - 170) < 12 * (1 - (y - horizon) / 140) && wave > 0.3f) {
          t.R(x, y) = kGold;
          t.V(x, y) = 0.8f;
        }
      }
    } else if (kind == 2) {  // portrait
      t.R(x, y) = kWood;
      t.V(x, y) = 0.18f + n * 0.12f + brush;
      float px = x + 0.5f - 128, py = y + 0.5f;
      float shoulders = px * px / (92.f * 92.f) + (py - 262) * (py - 262) / (86.f * 86.f);
      if (shoulders < 1) {
        t.R(x, y) = kCrimson;
        t.V(x, y) = 0.3f + (1 - shoulders) * 0.25f - px / 600 + brush;
      }
      float neck = std::abs(px) < 16 && py > 140 && py < 185 ? 1.f : 0.f;
      float fx = px / 36, fy = (py - 108) / 48;
      bool face = fx * fx + fy * fy < 1;
      if (neck > 0 || face) {
        t.R(x, y) = kSand;
        t.V(x, y) = 0.72f - fx * 0.18f - (face ? 0.f : 0.15f) + brush;
        // Eyes, brows, nose shadow, mouth.
        if (face && std::abs(fy + 0.12f) < 0.06f && std::abs(std::abs(fx) - 0.38f) < 0.13f) {
          t.R(x, y) = kWood;
          t.V(x, y) = 0.12f;
        }
        if (face && std::abs(fy - 0.42f) < 0.04f && std::abs(fx) < 0.3f) {
          t.R(x, y) = kCrimson;
          t.V(x, y) = 0.4f;
        }
        if (face && fx > 0.02f && fx < 0.12f && fy > -0.05f && fy < 0.25f) t.V(x, y) -= 0.12f;
      }
      // Hair: a cap over the top of the head, falling to the shoulders.
      float hx = px / 44, hy = (py - 96) / 56;
      if (hx * hx + hy * hy < 1 && (fy < -0.45f + 0.15f * std::abs(fx) || (!face && py < 170))) {
        t.R(x, y) = kWood;
        t.V(x, y) = 0.22f + 0.15f * std::sin(px * 0.4f) * 0.5f + brush;
      }
    } else {  // city at dusk
      t.R(x, y) = kViolet;
      t.V(x, y) = 0.25f + v * 0.45f + brush;
      int b = x / 16;
      float hgt = 60 + HashUnit(b, 0, 504) * 110;
      if (y > 256 - hgt) {
        t.R(x, y) = kSlate;
        t.V(x, y) = 0.12f;
        if ((x % 16) > 3 && (x % 16) < 13 && (y % 10) < 5 && (x % 4) < 2 && HashUnit(x / 4, y / 10, 505) > 0.45f) {
          t.R(x, y) = kFire;
          t.V(x, y) = 0.7f;
        }
      }
    }
  });
  PictureFrame(t);
}

void TramBody(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float p = y + 0.5f;
    bool stripe = std::abs(p - 150) < 10;
    bool seam = std::fmod(x + 0.5f, 128.f) < 2;
    t.R(x, y) = stripe ? kIvory : kCrimson;
    t.V(x, y) = (stripe ? 0.85f : 0.55f) + (Fbm(u, v, 8, 2, 541) - 0.5f) * 0.06f - (seam ? 0.25f : 0.f) + (p < 40 ? 0.1f : 0);
  });
}

void TramFront(Tex& t) {
  TramBody(t);
  t.Each([&](int x, int y, float, float v) {
    if (y > 30 && y < 120 && x > 30 && x < 226) {
      t.R(x, y) = kTeal;
      t.V(x, y) = 0.2f + (1 - v) * 0.25f + (x - y > 40 && x - y < 60 ? 0.25f : 0);
    }
  });
  Glow(t, 60, 200, 26, kAccent, 1.0f);
  Glow(t, 196, 200, 26, kAccent, 1.0f);
}

void Rails(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float py = std::fmod(y + 0.5f, 64.f);
    bool sleeper = py > 8 && py < 40;
    bool rail = std::abs(x + 0.5f - 64) < 8 || std::abs(x + 0.5f - 192) < 8;
    t.R(x, y) = rail ? kGrey : sleeper ? kWood : kSand;
    float n = Fbm(u, v, 16, 4, 561);
    t.V(x, y) = rail ? 0.5f + 0.35f * (1 - std::min(std::abs(x + 0.5f - 64), std::abs(x + 0.5f - 192)) / 8) : sleeper ? 0.35f + n * 0.2f : 0.3f + n * 0.3f;
  });
}

void HexTiles(Tex& t) {
  // Hexagons in a 256-periodic layout: 8 columns of width 32, rows of 256/9.
  t.Each([&](int x, int y, float u, float v) {
    const float s = 16.f;  // hex radius
    const float w = s * std::sqrt(3.f);
    float best = 1e9f, second = 1e9f;
    int id = 0;
    for (int j = -1; j <= 10; ++j)
      for (int i = -1; i <= 9; ++i) {
        float cx = i * 256.f / 8 + (j & 1 ? 16 : 0), cy = j * 256.f / 10;
        float d = std::hypot(WrapD(x + 0.5f - cx), WrapD(y + 0.5f - cy));
        if (d < best) {
          second = best;
          best = d;
          id = (i & 7) + 8 * ((j + 10) % 10);
        } else if (d < second) {
          second = d;
        }
      }
    (void)w;
    bool grout = second - best < 2.f;
    float pick = HashUnit(id, 0, 571);
    t.R(x, y) = grout ? kGrey : (pick > 0.8f ? kSlate : kIvory);
    t.V(x, y) = grout ? 0.35f : 0.7f + (Fbm(u, v, 8, 3, 572) - 0.5f) * 0.1f;
    // Some slate hexes carry a glowing inlay in the chapter's accent.
    if (!grout && pick > 0.9f && best < 7.f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.95f - best / 14.f;
    }
  });
}

void DomeGores(Tex& t) {
  t.Each([&](int x, int y, float, float v) {
    float p = std::fmod(x + 0.5f, 64.f);
    bool gold = p < 10;
    t.R(x, y) = gold ? kGold : kBlue;
    t.V(x, y) = gold ? 0.7f + 0.2f * std::sin(p / 10 * kPi) : 0.3f + v * 0.2f;
    if (!gold && HashUnit(x / 6, y / 6, 581) > 0.93f && std::hypot(std::fmod(x + 0.5f, 6.f) - 3, std::fmod(y + 0.5f, 6.f) - 3) < 1.6f) {
      t.R(x, y) = HashUnit(x / 6, y / 6, 582) > 0.4f ? kAccent : kGold;
      t.V(x, y) = 0.9f;
    }
  });
}

void CloudMural(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kBlue;
    t.V(x, y) = 0.45f + v * 0.2f;
    float c = 0;
    for (int k = 0; k < 3; ++k) {
      float cx = std::fmod(40.f + k * 90, 256.f), cy = 60.f + k * 70;
      float dx = WrapD(x + 0.5f - cx);
      c = std::max(c, CloudMask(128 + dx * (x + 0.5f < cx ? -1 : 1), y, 128, cy, 120, 0));
    }
    if (c > 0) {
      t.R(x, y) = kCloud;
      t.V(x, y) = 0.6f + c * 0.35f;
      if (c < 0.12f) t.V(x, y) = 0.45f;
    }
    (void)u;
  });
}

// Control screens: one display in three variants, cycled every drawn frame.
// The tube glows in the chapter's accent, the bars in cyan. Only shades
// move between the variants (scan lines, the trace's glow, the cursor, the
// status lamp), never a shape, so that the cycle reads as a live readout
// and no detail shows for one frame and goes.
void Screen(Tex& t, int frame) {
  t.Each([&](int x, int y, float, float) {
    bool scan = ((y + frame) & 1) == 0;
    t.R(x, y) = kAccent;
    t.V(x, y) = scan ? 0.12f : 0.07f;
    if (x < 150 && ((x - 16) % 32 == 0 || (y - 16) % 32 == 0)) t.V(x, y) = 0.2f;
  });
  // The trace, upper left.
  const float glow = 0.9f + 0.05f * frame;
  for (int x = 16; x < 148; ++x) {
    float fy = 64 + 30 * std::sin(x * 0.075f) * std::cos(x * 0.017f) + 7 * std::sin(x * 0.29f);
    for (int y = 20; y < 110; ++y) {
      float d = std::abs(y - fy);
      if (d < 4) t.V(x, y) = std::max(t.V(x, y), glow * (1.f - d / 5));
    }
  }
  // The bars, lower left, side by side, plain with a bright cap: striped
  // row by row or with gaps between them, they were finer than a pixel on
  // the far screens and shimmered as the camera moved.
  for (int b = 0; b < 6; ++b) {
    int h = 30 + int(HashUnit(b, 0, 601) * 70);
    for (int y = 236 - h; y < 236; ++y)
      for (int x = 20 + b * 21; x < 41 + b * 21; ++x) {
        t.R(x, y) = kEnergy;
        t.V(x, y) = y < 240 - h ? 0.8f : 0.62f;
      }
  }
  // The log, right, its last line waiting at the cursor.
  for (int line = 0; line < 15; ++line) {
    int len = 3 + int(HashUnit(line, 0, 604) * 8);
    if (line == 14) len = 5;
    for (int ch = 0; ch < len; ++ch) {
      if (HashUnit(line, ch, 603) < 0.15f) continue;
      int code = 'A' + int(HashUnit(line, ch, 605) * 26);
      for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 4; ++k)
          if (FontInk(code, r, k))
            for (int dx = 0; dx < 2; ++dx) t.V(160 + ch * 8 + k * 2 + dx, 24 + line * 14 + r) = 0.8f;
    }
    if (line == 14)
      for (int y = 24 + line * 14; y < 31 + line * 14; ++y)
        for (int x = 160 + len * 8; x < 166 + len * 8; ++x) t.V(x, y) = 0.8f + 0.05f * frame;
  }
  // The status lamp, top right, pulsing.
  Glow(t, 224, 16, 11.f, kAccent, 0.8f + 0.06f * frame);
  Frame(t, kGrey, 10, 0.45f);
}

void ControlPanel(Tex& t) {
  Panels(t, kGrey, 2, 0.45f, 3.f, 611, false);
  static const int ramps[4] = {kCrimson, kMoss, kGold, kAccent};
  t.Each([&](int x, int y, float, float) {
    float px = std::fmod(x + 0.5f, 32.f) - 16, py = std::fmod(y + 0.5f, 32.f) - 16;
    int id = x / 32 + 8 * (y / 32);
    float d = std::hypot(px, py);
    if (d < 9 && HashUnit(id, 0, 612) > 0.3f) {
      int r = ramps[int(HashUnit(id, 1, 613) * 4)];
      t.R(x, y) = uint8_t(r);
      t.V(x, y) = r == kAccent ? 0.9f - d / 20 : 0.75f - (px + py) / 40;
    } else if (d < 11 && HashUnit(id, 0, 612) > 0.3f) {
      t.R(x, y) = kGrey;
      t.V(x, y) = 0.15f;
    }
  });
}

// Dial gauges, four to a panel: backlit faces in the chapter's accent, dark
// ticks and a red needle.
void Gauges(Tex& t) {
  Panels(t, kGrey, 2, 0.4f, 3.f, 621, false);
  t.Each([&](int x, int y, float, float) {
    float px = std::fmod(x + 0.5f, 128.f) - 64, py = std::fmod(y + 0.5f, 128.f) - 64;
    int id = x / 128 + 2 * (y / 128);
    float d = std::hypot(px, py), a = std::atan2(py, px);
    if (d < 50) {
      t.R(x, y) = d > 46 ? kGold : kAccent;
      t.V(x, y) = d > 46 ? 0.75f : 0.62f;
      float tick = std::fmod((a + kPi) / (2 * kPi) * 20, 1.f);
      if (d > 36 && d < 44 && std::abs(tick - 0.5f) * d * 0.3f < 1.f && py < 20) {
        t.R(x, y) = kGrey;
        t.V(x, y) = 0.1f;
      }
      float na = -kPi * 0.85f + HashUnit(id, 0, 622) * kPi * 0.7f;
      float nx = std::cos(na), ny = std::sin(na), along = px * nx + py * ny, off = std::abs(-px * ny + py * nx);
      if (along > 0 && along < 40 && off < 2.2f - along / 30) {
        t.R(x, y) = kCrimson;
        t.V(x, y) = 0.6f;
      }
    }
  });
}

void MetalStairs(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float p = std::fmod(y + 0.5f, 64.f);
    bool grip = std::fmod(x + 0.5f + (int(p) / 4 % 2) * 4, 8.f) < 3 && p > 6 && p < 58;
    t.R(x, y) = kGrey;
    t.V(x, y) = 0.45f + (p < 6 ? 0.2f : 0) + (grip ? 0.12f : 0) + (Fbm(u, v, 16, 3, 631) - 0.5f) * 0.1f - (p > 58 ? 0.3f : 0);
  });
}

void Glass(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kTeal;
    t.V(x, y) = 0.5f + (1 - v) * 0.3f + (Fbm(u, v, 4, 2, 641) - 0.5f) * 0.1f;
  });
}

// The panorama: sky above, a sea of clouds below the horizon (row 128);
// wraps horizontally.
void Panorama(Tex& t) {
  const float hz = 128;
  t.Each([&](int x, int y, float u, float v) {
    if (y < hz) {
      float k = (y + 0.5f) / hz;  // 0 zenith .. 1 horizon
      t.R(x, y) = kBlue;
      t.V(x, y) = 0.34f + 0.5f * std::pow(k, 1.8f);
      // Streaks of high cloud, thicker toward the horizon, up to a few rows
      // under the top: a 640x400 view shows 100 rows more above the same
      // look than a 320x200 one, and above row 0 only the top row's one
      // colour, so the clouds must reach up close to it.
      float c = Fbm2(u, v * 0.6f + 0.3f / (1.05f - k), 6, 8, 5, 651);
      float a = SmoothStep(0.52f, 0.75f, c) * (0.35f + 0.65f * SmoothStep(0.06f, 0.7f, k)) * SmoothStep(0.01f, 0.08f, k);
      if (a > 0.15f) {
        t.R(x, y) = kCloud;
        t.V(x, y) = 0.55f + 0.4f * a + 0.1f * k;
      }
      if (k > 0.93f) {  // haze at the horizon
        t.R(x, y) = kCloud;
        t.V(x, y) = 0.8f + (k - 0.93f) * 2.5f;
      }
    } else {
      float k = (y + 0.5f - hz) / (256 - hz);  // 0 horizon .. 1 straight down
      float w = 0.6f / (k + 0.08f);  // distance into the cloud sea
      float n = Fbm2(u, w, 12, 12, 5, 652);
      float n2 = Fbm2(u, w + 0.006f, 12, 12, 5, 652);
      float puff = SmoothStep(0.2f, 0.6f, n);
      float lit = Clamp01(0.5f + (n - n2) * 14.f);  // tops facing the sky are brighter
      float haze = std::exp(-k * 7.f);
      float val = 0.5f + 0.35f * puff + 0.2f * (lit - 0.5f) * puff;
      // Straight down the sea closes into one even cloud colour: the rows
      // below the image repeat the last one, so it must hold no streaks.
      const float closed = SmoothStep(0.78f, 0.97f, k);
      t.R(x, y) = kCloud;
      t.V(x, y) = Lerp(Lerp(val, 0.9f, haze), 0.62f, closed);
      if (puff < 0.12f && haze < 0.5f && closed < 0.5f) {  // gaps: the depths below, blue
        t.R(x, y) = kBlue;
        t.V(x, y) = 0.5f + puff;
      }
    }
  });
  // Distant floating islands on the horizon.
  for (int i = 0; i < 3; ++i) {
    float cx = 40 + i * 95, w = 10 + i * 4;
    t.Each([&](int x, int y, float, float) {
      float dx = WrapD(x + 0.5f - cx);
      float top = 118 - (i == 1 ? 6 : 0), bot = top + 8 * (1 - dx / w);
      if (dx < w && y >= top && y < bot) {
        t.R(x, y) = kSlate;
        t.V(x, y) = 0.45f;
      }
      if (dx < w * 0.5f && y >= top - 6 && y < top && (int(dx) % 4) < 2) {
        t.R(x, y) = kIvory;
        t.V(x, y) = 0.75f;
      }
    });
  }
}

void Obsidian(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float n = Fbm(u, v, 4, 5, 661);
    t.R(x, y) = kViolet;
    t.V(x, y) = 0.08f + n * 0.12f + std::pow(std::max(0.f, std::sin((u + v + n * 0.3f) * kPi * 4)), 30.f) * 0.5f;
  });
}

void MossStone(Tex& t) {
  StoneBlocks(t, kSlate, 4, 2, 0.5f, 0.12f, 671);
  t.Each([&](int x, int y, float u, float v) {
    float m = Fbm(u, v, 8, 5, 672) + (1 - v) * 0.1f;
    if (m > 0.55f) {
      t.R(x, y) = kMoss;
      t.V(x, y) = 0.3f + (m - 0.55f) * 1.5f + (Fbm(u, v, 64, 2, 673) - 0.5f) * 0.2f;
    }
    // The thickest cushions glow faintly, in the chapter's accent.
    if (m > 0.7f && Fbm(u, v, 32, 2, 674) > 0.55f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.35f + (m - 0.7f) * 2.f;
    }
  });
}

void DarkTrim(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float p = std::fmod(y + 0.5f, 128.f) / 128.f;
    t.R(x, y) = kSlate;
    t.V(x, y) = 0.3f + (Fbm(u, v, 8, 3, 681) - 0.5f) * 0.1f;
    t.H(x, y) = (p < 0.2f ? 1.f : p < 0.3f ? 1.f - (p - 0.2f) * 5 : p < 0.7f ? 0.3f + 0.3f * std::sin((p - 0.3f) / 0.4f * kPi) : p < 0.8f ? 0.3f : 1.f) * 8;
  });
  t.Relief(1.f, 0.7f);
}

// Flowing water and its cascade. The engine scrolls them along v in steps
// of about 45 rows, so they are made of fine streaks along v (thin across
// the flow, long along it) that read as moving water at every step; no round
// blobs that would jump.
void Water(Tex& t, bool foam) {
  t.Each([&](int x, int y, float u, float v) {
    // Fine streaks: narrow in u, long in v; seamless both ways. The cascade
    // falls fast: its streaks and glints are longer than two steps, so no
    // spot of spray shows on one tick only.
    float streak = Fbm2(u, v, 64, foam ? 1 : 2, 3, foam ? 702u : 701u);
    float slow = Fbm2(u, v, 8, 1, 2, foam ? 704u : 705u);
    // Thin glints that wander a little across the flow.
    float wander = Fbm2(u, v, 4, 2, 2, foam ? 706u : 707u);
    // The cascade's glints are sharper: seen close as the eye swings past
    // it, softer ones spread over whole pixels that flipped from one tick
    // to the next.
    float ripple = std::pow(std::sin((u * 40 + wander * 3) * kPi * 2) * 0.5f + 0.5f, foam ? 24.f : 12.f);
    float glint = ripple * SmoothStep(0.5f, 0.7f, Fbm2(u, v, 16, foam ? 1 : 3, 2, foam ? 708u : 709u));
    if (foam) {
      float white = streak * 0.9f + slow * 0.25f + glint * 0.4f;
      // Spray on the brightest streaks only: with more of them, a streak
      // of spray at the screen's edge came and went as the eye swung past.
      bool spray = white > 0.60f;
      t.R(x, y) = spray ? kCloud : kTeal;
      t.V(x, y) = spray ? 0.55f + (white - 0.60f) * 1.2f : 0.4f + white * 0.35f;
    } else {
      t.R(x, y) = glint > 0.5f ? kCloud : kTeal;
      t.V(x, y) = glint > 0.5f ? 0.5f + glint * 0.3f : 0.28f + streak * 0.22f + slow * 0.12f + glint * 0.35f;
    }
  });
}

void Pedestal(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float d = std::hypot(WrapD(x + 0.5f - 128), WrapD(y + 0.5f - 128));
    float ring = std::fmod(d, 24.f);
    t.R(x, y) = kGrey;
    t.V(x, y) = 0.5f + (Fbm(u, v, 16, 3, 731) - 0.5f) * 0.1f;
    t.H(x, y) = ring < 3 ? 0.f : 1.f;
    if (ring > 10 && ring < 13 && d < 120) {
      t.R(x, y) = kEnergy;
      t.V(x, y) = 0.75f;
    }
  });
  t.Relief(1.5f, 0.5f);
}

// The emitter's top, mapped once as a disc: a plate glowing from the centre
// out, where the molten object is born. Smooth throughout: its fan of
// triangles is seen close and from moving eyes, where any sharp feature
// showed the triangles' seams.
void EmitterPlate(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float d = std::hypot(x + 0.5f - 128, y + 0.5f - 128) / 128;
    t.R(x, y) = kFire;
    t.V(x, y) = 0.12f + 0.8f * std::pow(Clamp01(1 - d), 1.6f) + (Fbm(u, v, 4, 2, 731) - 0.5f) * 0.06f;
  });
}

// A slice of the intro's frieze motifs, for carved bands with figures.
void FigureFrieze(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kSand;
    t.V(x, y) = 0.7f + (Fbm(u, v, 8, 4, 741) - 0.5f) * 0.12f;
    float h = 0.f;
    int yy = y % 128;
    if (yy < 10 || yy > 118) h = 1.f;
    else {
      // A procession of robed figures, every 64 columns: staff bearers
      // and bowl bearers in turn.
      int fig = (x / 64) & 1;
      float cx = std::fmod(x + 0.5f, 64.f) - 28, cy = yy + 0.5f;
      auto tube = [](float px, float py, float ax, float ay, float bx, float by, float r) {
        float dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        float k = Clamp01(((px - ax) * dx + (py - ay) * dy) / l2);
        float d = std::hypot(ax + k * dx - px, ay + k * dy - py) / r;
        return d < 1 ? std::sqrt(1 - d * d) : -1.f;
      };
      h = 0.05f;
      float head = std::hypot(cx - 1, cy - 24) / 7.5f;
      if (head < 1) h = std::max(h, 0.5f + 0.5f * std::sqrt(1 - head * head));
      if (cy > 32 && cy < 110) {
        float k = (cy - 32) / 78.f, hw = 8 + 10 * k;
        float q = cx / hw;
        if (std::abs(q) < 1) {
          float fold = 0.08f * std::sin(cx * 0.9f + k * 2);
          h = std::max(h, 0.35f + 0.45f * std::sqrt(1 - q * q) + fold);
        }
      }
      float arm = tube(cx, cy, 3, 40, 15, 58, 3.5f);
      if (arm > 0) h = std::max(h, 0.65f + 0.3f * arm);
      if (fig == 0) {
        float staff = tube(cx, cy, 17, 20, 17, 112, 2.2f);
        if (staff > 0) h = std::max(h, 0.6f + 0.3f * staff);
        float top = std::hypot(cx - 17, cy - 18) / 5;
        if (top < 1) h = std::max(h, 0.7f + 0.3f * std::sqrt(1 - top * top));
      } else {
        float bx = cx - 19, by = cy - 54;
        if (by < 0 && by > -8 && std::abs(bx) < 9 * std::sqrt(1 - (by / 8) * (by / 8)))
          h = std::max(h, 0.75f);
        float flame = std::hypot(bx / 4, (by + 14) / 7);
        if (flame < 1) h = std::max(h, 0.6f + 0.3f * (1 - flame));
      }
    }
    t.H(x, y) = h * 6;
  });
  t.Relief(1.0f, 0.75f);
}

void Lacquer(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kCrimson;
    t.V(x, y) = 0.07f + (Fbm(u, v, 4, 3, 751) - 0.5f) * 0.05f + std::pow(std::max(0.f, std::sin((v * 2 + u * 0.5f) * kPi * 2)), 40.f) * 0.3f;
    // Two inlaid trims that glow in the chapter's accent.
    float trim = std::min(std::abs(y + 0.5f - 64), std::abs(y + 0.5f - 192));
    if (trim < 3.f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 0.9f - trim * 0.15f;
    }
  });
}

void SandFloor(Tex& t) { StoneBlocks(t, kSand, 2, 2, 0.72f, 0.08f, 761, 1.f); }

// Sphere maps: u, v = (normal x + 1) / 2, (normal y + 1) / 2 in camera
// space (y down). The environment: sky above, clouds below, a warm light.
void EnvMap(Tex& t, int metal) {
  t.Each([&](int x, int y, float u, float v) {
    // The fillers turn v over (v = 1 is row 0), so row 0 holds normals
    // facing down the screen and the last row normals facing up.
    float nx = u * 2 - 1, ny = 1 - v * 2, r2 = nx * nx + ny * ny;
    float nz = std::sqrt(std::max(0.f, 1 - r2));
    // Reflect the view (0, 0, 1) about n: r = 2 n nz - (0,0,1).
    float ry = 2 * ny * nz;  // y down: negative is up
    float rz = 2 * nz * nz - 1;
    float fres = std::pow(1 - nz, 3.f);
    t.R(x, y) = uint8_t(metal);
    float sky = Clamp01(0.5f - ry * 0.5f);  // 1 looking up
    float v0 = 0.25f + 0.55f * sky + (ry > 0 ? (Fbm(u, v, 8, 3, 771) - 0.5f) * 0.3f : 0);
    if (std::abs(ry) < 0.08f) v0 += 0.2f;  // horizon line
    // Key light highlight up-left.
    float spec = std::pow(Clamp01(-(nx * 0.5f) - ny * 0.6f + nz * 0.62f), 24.f);
    v0 += spec * 0.7f + fres * 0.2f;
    (void)rz;
    if (r2 >= 1.f) v0 = 0.3f;
    t.V(x, y) = v0;
    if (r2 < 1.f) {
      // A coloured lamp low on the right, in the chapter's accent.
      float lamp = std::pow(Clamp01(nx * 0.62f + ny * 0.35f + nz * 0.70f), 40.f);
      if (lamp > 0.4f) {
        t.R(x, y) = kAccent;
        t.V(x, y) = 0.55f + 0.45f * lamp;
      }
    }
  });
}

// The metaball's sphere map: a melt glowing from within, white-hot where
// it faces up into the light, a dark crust where it faces the floor, and
// brighter toward the rim. Warm against the hall's dark stone, it is the
// brightest thing in the room. Everything in it is broad and smooth: the
// mesh is built anew every tick and its normals wander a little, so a fine
// or sharp feature would flicker from tick to tick.
void MoltenMap(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float nx = u * 2 - 1, ny = 1 - v * 2, r2 = nx * nx + ny * ny;
    float nz = std::sqrt(std::max(0.f, 1 - r2));
    float ry = 2 * ny * nz;  // y down: negative is up
    float up = Clamp01(0.5f - ry * 0.5f);
    float fres = std::pow(1 - nz, 3.f);
    // Slow swirls of cooler crust drifting over the melt.
    float swirl = Fbm(u, v, 3, 2, 913) - 0.5f;
    float flow = std::sin(nx * 3 + ny * 2 + swirl * 4) * 0.5f + 0.5f;
    float heat = 0.24f + 0.48f * up + 0.1f * flow + fres * 0.15f;
    heat += std::pow(Clamp01(-(nx * 0.5f) - ny * 0.6f + nz * 0.62f), 8.f) * 0.25f;
    t.R(x, y) = kFire;
    t.V(x, y) = r2 < 1.f ? heat : 0.5f;
  });
}

// ---- Part two ----

// Part two's bodies are mapped as the disc the camera sees (the scene maps
// them along their viewing axis): texel (x, y) is the sphere point under
// it. Lit from the upper left, with a dim night side that is never black.
struct DiscPoint {
  float px, py, pz, rho;
  float qx, qy;  // azimuthal equidistant: distances on the surface from the disc's centre
  float light;   // 0 night .. 1 full sun
};
DiscPoint Disc(float u, float v) {
  DiscPoint d;
  d.px = (u - 0.5f) / 0.49f, d.py = (0.5f - v) / 0.49f;
  d.rho = std::min(1.f, std::sqrt(d.px * d.px + d.py * d.py));
  d.pz = std::sqrt(std::max(0.f, 1 - d.rho * d.rho));
  float k = d.rho > 1e-4f ? std::asin(d.rho) / (kPi / 2) / d.rho : 1.f / (kPi / 2);
  d.qx = d.px * k, d.qy = d.py * k;
  const float lx = -0.55f, ly = 0.45f, lz = 0.70f;
  d.light = Clamp01(d.px * lx + d.py * ly + d.pz * lz);
  return d;
}

// The planet's own frame: its north pole leans toward the viewer and the
// upper left, so the cap sits near the top of the disc, where a viewer
// expects it, and not in the middle.
void Planet(Tex& t) {
  const float nx = -0.22f, ny = 0.80f, nz = 0.56f;
  const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
  const float Nx = nx / nl, Ny = ny / nl, Nz = nz / nl;
  // A = N x viewer axis, B = N x A: the equator's plane.
  float ax = Ny, ay = -Nx, az = 0.f;
  const float al = std::sqrt(ax * ax + ay * ay);
  ax /= al, ay /= al;
  const float bx = Ny * az - Nz * ay, by = Nz * ax - Nx * az, bz = Nx * ay - Ny * ax;
  t.Each([&](int x, int y, float u, float v) {
    DiscPoint d = Disc(u, v);
    float s = d.px * Nx + d.py * Ny + d.pz * Nz;
    float lat = std::asin(std::clamp(s, -1.f, 1.f));
    float lon = std::atan2(d.px * bx + d.py * by + d.pz * bz, d.px * ax + d.py * ay);
    float su = lon / (2 * kPi) + 0.5f, sv = lat / kPi + 0.5f;
    // Fine octaves give the coasts, ridges and cloud streaks that the
    // close views show a texel or two across.
    float n = Fbm2(su, sv, 6, 3, 8, 801, 0.55f);
    float fine = Fbm2(su, sv, 48, 24, 3, 804);
    // Clouds in swirls drawn out along the latitudes.
    float cl = Fbm2(su + 0.04f * std::sin(sv * 40.f), sv, 12, 7, 7, 802, 0.6f);
    float val;
    if (n > 0.55f) {
      const bool high = n > 0.63f + (fine - 0.5f) * 0.06f;
      t.R(x, y) = high ? kSand : kMoss;
      val = high ? 0.54f + (n - 0.63f) * 1.5f + (fine - 0.5f) * 0.35f : 0.40f + (n - 0.55f) * 2.f + (fine - 0.5f) * 0.3f;
    } else if (n > 0.52f) {
      t.R(x, y) = kTeal;  // shallows along the coasts
      val = 0.46f + (n - 0.52f) * 3.f;
    } else {
      t.R(x, y) = kBlue;
      val = 0.36f + (n - 0.35f) * 0.5f + (fine - 0.5f) * 0.06f;
    }
    if (cl > 0.60f) {
      t.R(x, y) = kCloud;
      val = 0.60f + (cl - 0.60f) * 2.2f + (fine - 0.5f) * 0.2f;
    } else if (cl > 0.56f && fine > 0.55f) {
      t.R(x, y) = kCloud;  // thin streaks at the clouds' edges
      val = 0.48f;
    }
    float capLat = 1.26f + (n - 0.5f) * 0.4f;
    if (std::abs(lat) > capLat) {
      t.R(x, y) = kIvory;
      val = 0.86f + (n - 0.5f) * 0.2f;
    }
    val *= 0.16f + 0.9f * d.light;
    // Atmosphere: a blue haze thickening toward the outline.
    float haze = SmoothStep(0.72f, 1.0f, d.rho) + (d.rho >= 1.f ? 1.f : 0.f);
    if (haze > 0.45f + 0.2f * HashUnit(x, y, 803)) {
      t.R(x, y) = kBlue;
      val = (0.45f + 0.35f * haze) * (0.3f + 0.7f * d.light);
    }
    t.V(x, y) = std::max(val, 0.1f);
  });
}

// Deep space for the sky box: a dark blue ground (never colour 0), a
// violet and teal nebula that fades out toward the texture's edges (the
// box's faces meet there in different orientations) and stars, most faint,
// a few bright with a cross of glow.
void StarField(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float win = std::pow(std::sin(kPi * u) * std::sin(kPi * v), 0.6f);
    float n = Fbm(u, v, 4, 5, 901), m = Fbm(u, v, 8, 4, 902);
    // Filaments: the nebula's fine octaves, sharpened.
    float neb = Clamp01((n - 0.42f) * 2.6f + (Fbm(u, v, 32, 3, 904) - 0.5f) * 1.2f) * win;
    t.R(x, y) = kBlue;
    t.V(x, y) = 0.11f + 0.05f * m;
    if (neb > 0.1f) {
      t.R(x, y) = m > 0.56f ? kTeal : kViolet;
      t.V(x, y) = 0.12f + neb * 0.42f * (0.7f + 0.6f * m);
    }
  });
  Rng rng(903);
  for (int k = 0; k < 1600; ++k) {
    int x = rng.Int(256), y = rng.Int(256);
    float b = std::pow(rng.Unit(), 7.f), pick = rng.Unit();
    int ramp = pick < 0.6f ? kCloud : (pick < 0.85f ? kBlue : kSand);
    float val = 0.3f + 0.7f * b;
    if (t.V(x, y) > val) continue;
    t.R(x, y) = uint8_t(ramp);
    t.V(x, y) = val;
    // Only the brightest have a cross: a field of blobs would twinkle as the
    // camera turns.
    if (b > 0.75f)
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        t.R(x + dx, y + dy) = uint8_t(ramp);
        t.V(x + dx, y + dy) = std::max(t.V(x + dx, y + dy), val * 0.6f);
      }
  }
}

void Craters(Tex& t, int ramp, float base, uint32_t seed) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = uint8_t(ramp);
    float n = Fbm(u, v, 8, 6, seed);
    t.V(x, y) = base + (n - 0.5f) * 0.3f;
    t.H(x, y) = n * 4;
  });
  Rng rng(seed + 1);
  for (int k = 0; k < 26; ++k) {
    float cx = rng.Range(0, 256), cy = rng.Range(0, 256), r = 4 + std::pow(rng.Unit(), 2.f) * 26;
    for (int y = int(cy - r * 1.3f); y <= int(cy + r * 1.3f); ++y)
      for (int x = int(cx - r * 1.3f); x <= int(cx + r * 1.3f); ++x) {
        float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / r;
        float depth = r * 0.1f;
        if (d < 1) t.H(x, y) -= (1 - d * d) * depth;
        if (d < 1.3f) t.H(x, y) += depth * 0.35f * std::exp(-std::pow((d - 1) / 0.12f, 2.f));
      }
  }
  t.Relief(1.0f, 0.7f);
}

// The moon: craters mapped onto the disc so that they crowd toward the
// outline as on a sphere, and shaded by the same sun.
void MoonDisc(Tex& t) {
  Tex flat;
  Craters(flat, kGrey, 0.55f, 821);
  t.Each([&](int x, int y, float u, float v) {
    DiscPoint d = Disc(u, v);
    int sx = int(std::floor((0.5f + 0.5f * d.qx) * 255.f)), sy = int(std::floor((0.5f - 0.5f * d.qy) * 255.f));
    t.R(x, y) = kGrey;
    t.V(x, y) = std::max(0.1f, flat.V(sx, sy) * (0.25f + 0.85f * d.light));
  });
}

void Hull(Tex& t, int ramp, float base, uint32_t seed) {
  Panels(t, ramp, 4, base, 2.f, seed, false);
  t.Each([&](int x, int y, float, float) {
    if (HashUnit(x / 64, y / 64, seed + 1) > 0.75f && std::fmod(x + 0.5f, 64.f) > 10 && std::fmod(x + 0.5f, 64.f) < 54 &&
        std::fmod(y + 0.5f, 64.f) > 24 && std::fmod(y + 0.5f, 64.f) < 40) {
      t.R(x, y) = kGrey;
      t.V(x, y) = 0.3f;
    }
  });
}

// The craft's paint: four bands of 64 rows, from the shadowed side (row 0)
// to the sunlit one: the scene maps each face into the band its slope calls
// for. Within a band: hull plates with dark seams, a few darker hatches,
// a red stripe, and small blue lights, broad enough to stay whole when the
// craft is small and to read as panel work when it passes close.
void CraftHull(Tex& t) {
  static const float kBand[4] = {0.34f, 0.50f, 0.66f, 0.82f};
  t.Each([&](int x, int y, float u, float v) {
    const int band = y / 64, ry = y % 64;
    const int cx = x / 32, cy = ry / 16;
    const float px = std::fmod(x + 0.5f, 32.f), py = std::fmod(ry + 0.5f, 16.f);
    const float ex = std::min(px, 32.f - px), ey = std::min(py, 16.f - py);
    float val = kBand[band] + (HashUnit(cx, cy + 4 * band, 881) - 0.5f) * 0.08f + (Fbm(u, v, 8, 3, 882) - 0.5f) * 0.05f;
    t.R(x, y) = kIvory;
    if (HashUnit(cx, cy + 4 * band, 883) > 0.82f && ex > 4 && ey > 3) val -= 0.08f;  // a hatch
    if (ry >= 40 && ry < 46) {
      t.R(x, y) = kCrimson;
      val = 0.30f + 0.35f * kBand[band];
    }
    // Seams and rivets faint enough not to shimmer as the craft sweeps by.
    if (ex < 1.2f || ey < 1.0f) val -= 0.09f;
    else if (ex < 2.2f && std::fmod(py, 4.f) < 1.f) val -= 0.04f;
    t.V(x, y) = val;
  });
  // Lights: a few per band, a bright core and a soft rim.
  Rng rng(884);
  for (int k = 0; k < 24; ++k) {
    int x = 4 + rng.Int(248), y = (k % 4) * 64 + 6 + rng.Int(28);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        t.R(x + dx, y + dy) = kAccent;
        t.V(x + dx, y + dy) = dx == 0 && dy == 0 ? 1.0f : 0.7f;
      }
  }
}

void SolarPanels(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    bool grid = std::fmod(x + 0.5f, 32.f) < 2 || std::fmod(y + 0.5f, 32.f) < 2;
    t.R(x, y) = grid ? kGold : kBlue;
    t.V(x, y) = grid ? 0.6f : 0.28f + (u + v) * 0.12f + (Fbm(u, v, 16, 2, 831) - 0.5f) * 0.06f;
  });
}

void EngineGlow(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    float d = std::hypot(x + 0.5f - 128, y + 0.5f - 128) / 128;
    t.R(x, y) = kFire;
    t.V(x, y) = Clamp01(1.1f - d) + (Fbm(u, v, 8, 3, 841) - 0.5f) * 0.2f;
    if (d < 0.3f) {
      t.R(x, y) = kAccent;
      t.V(x, y) = 1.f - d;
    }
  });
}

void Canopy(Tex& t) {
  t.Each([&](int x, int y, float u, float v) {
    t.R(x, y) = kTeal;
    t.V(x, y) = 0.15f + (1 - v) * 0.35f + (std::abs(x - y) < 20 ? 0.3f : 0.f) + (Fbm(u, v, 4, 2, 851) - 0.5f) * 0.05f;
  });
}

void RingLights(Tex& t) {
  Panels(t, kGrey, 4, 0.35f, 2.f, 861, false);
  for (int i = 0; i < 8; ++i) Glow(t, 16 + i * 32, 128, 14, kAccent, 1.0f);
  for (int i = 0; i < 8; ++i) Glow(t, 16 + i * 32, 32, 10, kFire, 0.9f);
}

void DockingBay(Tex& t) {
  HazardEdge(t, 26, false);
  t.Each([&](int x, int y, float, float v) {
    float e = std::min({x + 0.5f, 255.5f - x, y + 0.5f, 255.5f - y});
    if (e > 30) {
      t.R(x, y) = kSlate;
      t.V(x, y) = 0.1f + v * 0.1f;
    }
  });
  for (int i = 0; i < 5; ++i) Glow(t, 48 + i * 40, 220, 10, kAccent, 1.0f);
}

using Recipe = std::function<void(Tex&)>;

Bytes Make(const Recipe& r) {
  Tex t;
  r(t);
  Bytes b = t.Out();
  return b;
}

const std::vector<Recipe>& Set1Recipes() {
  static const std::vector<Recipe> r = {
      LimestoneWall,                                         // 0
      MarbleFloor,                                           // 1
      Coffers,                                               // 2
      Grille,                                                // 3
      [](Tex& t) { Fluted(t, kIvory, 0.78f, 8, 41); },      // 4
      RivetPlate,                                            // 5
      Grating,                                               // 6
      BrassTrim,                                             // 7
      [](Tex& t) { WoodPanels(t, kWood, 0.32f, 81); },       // 8
      Carpet,                                                // 9
      Tapestry,                                              // 10
      SunEmblem,                                             // 11
      BronzeDoor,                                            // 12
      [](Tex& t) { FriezeBand(t, kIvory); },                 // 13
      Stairs,                                                // 14
      FloorMosaic,                                           // 15
      CopperPipe,                                            // 16
      GlassBlocks,                                           // 17
      Plaster,                                               // 18
      [](Tex& t) { WeatheredStone(t, kIvory, 0.7f, 191); },  // 19
      BasaltWall,                                            // 20
      GoldOrnament,                                          // 21
      [](Tex& t) { HazardEdge(t, 36, false); },              // 22
      Gear,                                                  // 23
      [](Tex& t) { Streaked(t, kGrey, 0.6f, 241); },        // 24
      Girder,                                                // 25
      Conveyor,                                              // 26
      Cables,                                                // 27
      Rust,                                                  // 28
      Concrete,                                              // 29
      [](Tex& t) { HazardEdge(t, 0, true); },                // 30
      LampGlow,                                              // 31
      WindowFrame,                                           // 32
      ClockFace,                                             // 33
      [](Tex& t) { Poster(t, "VANDREL", kCrimson, kGold, true); },  // 34
      [](Tex& t) { Marble(t, kIvory, kSlate, 0.8f, 351, 1.4f); },   // 35
      [](Tex& t) { Sign(t, "OFF", false); },                 // 36
      [](Tex& t) { Tiles(t, kIvory, 8, 0.82f, 371); },       // 37
      [](Tex& t) { Tiles(t, kBlue, 8, 0.5f, 381); },         // 38
      MosaicBand,                                            // 39
      [](Tex& t) { CeilingLight(t, false); },                // 40
      Balustrade,                                            // 41
      Plaque,                                                // 42
      [](Tex& t) { Sign(t, "CLOSED", false); },              // 43
      [](Tex& t) { Marble(t, kMoss, kSlate, 0.45f, 441); },  // 44
      [](Tex& t) { Tiles(t, kCopper, 4, 0.5f, 451); },       // 45
      [](Tex& t) { Panels(t, kGrey, 4, 0.5f, 2.f, 461, true); },  // 46
      Runes,                                                 // 47
      StainedGlass,                                          // 48
      Books,                                                 // 49
      [](Tex& t) { Painting(t, 0); },                        // 50
      [](Tex& t) { Painting(t, 1); },                        // 51
      [](Tex& t) { Painting(t, 2); },                        // 52
      [](Tex& t) { Painting(t, 3); },                        // 53
      TramBody,                                              // 54
      TramFront,                                             // 55
      Rails,                                                 // 56
      HexTiles,                                              // 57
      DomeGores,                                             // 58
      CloudMural,                                            // 59
      [](Tex& t) { Screen(t, 0); },                          // 60
      ControlPanel,                                          // 61
      Gauges,                                                // 62
      MetalStairs,                                           // 63
      Glass,                                                 // 64
      Panorama,                                              // 65
      Obsidian,                                              // 66
      MossStone,                                             // 67
      DarkTrim,                                              // 68
      AqueductStone,                                         // 69
      [](Tex& t) { Water(t, false); },                       // 70
      [](Tex& t) { Water(t, true); },                        // 71
      EmitterPlate,                                          // 72
      Pedestal,                                              // 73
      FigureFrieze,                                          // 74
      Lacquer,                                               // 75
      SandFloor,                                             // 76
      MoltenMap,                                             // 77
      [](Tex& t) { EnvMap(t, kGold); },                      // 78
      [](Tex& t) { Screen(t, 1); },                          // 79
      [](Tex& t) { Screen(t, 2); },                          // 80
  };
  return r;
}

}  // namespace

Bytes TextureSet1() {
  Bytes out;
  out.reserve(81 * 65536);
  for (const Recipe& r : Set1Recipes()) {
    Bytes b = Make(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes SpareTextures() {
  Bytes out;
  for (const Recipe& r : std::vector<Recipe>{[](Tex& t) { Poster(t, "ZIRM", kBlue, kGold, true); },
                                             [](Tex& t) { Sign(t, "OPEN", true); },
                                             [](Tex& t) { CeilingLight(t, true); },
                                             [](Tex& t) { Sign(t, "ON", true); }}) {
    Bytes b = Make(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes TextureSet2() {
  Bytes out;
  for (const Recipe& r : std::vector<Recipe>{
           Planet, StarField, MoonDisc,
           [](Tex& t) { Craters(t, kCopper, 0.5f, 825); }, [](Tex& t) { Hull(t, kGrey, 0.6f, 871); }, SolarPanels,
           EngineGlow, CraftHull, Canopy, RingLights, DockingBay}) {
    Bytes b = Make(r);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace gen
