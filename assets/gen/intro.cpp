// The intro's assets: the carved frieze, its palette and light ramp, the
// captions, the light-spot profile and the beam outlines.
#include <cstring>
#include <set>

#include "assets.h"
#include "typeface.h"

namespace gen {
namespace {

constexpr int kW = 2010, kH = 160;
// Palette layout: 0 black; 1-52 lapis, dark to light (the recessed field);
// 53-80 fire, ember to white heat (no pixel of the frieze: the beams' light
// over the last view finds its colours there); 81-255 warm stone, dark to
// light (the carving). Indices rise with height everywhere, field below
// carving, so the slopes light the relief the right way round at every edge.
constexpr int kFieldLo = 1, kFieldHi = 52, kFireLo = 53, kFireHi = 80, kStoneLo = 81, kStoneHi = 255;

struct Frieze {
  std::vector<float> h, field;  // height 0..1; 1 where the pixel is background field
  Frieze() : h(size_t(kW) * kH, 0.f), field(size_t(kW) * kH, 1.f) {}
  float& H(int x, int y) { return h[size_t(y) * kW + x]; }
  float& F(int x, int y) { return field[size_t(y) * kW + x]; }
  // Raises a carved shape: height v where it is higher than what is there.
  void Raise(int x, int y, float v) {
    if (x < 0 || x >= kW || y < 0 || y >= kH) return;
    if (F(x, y) > 0.5f || v > H(x, y)) H(x, y) = v;
    F(x, y) = 0.f;
  }
};

// Rounded profile of a tube: 1 at the centre line, falling to `edge` at radius r.
float Tube(float d, float r, float edge = 0.25f) {
  if (d >= r) return -1.f;
  float t = d / r;
  return edge + (1.f - edge) * std::sqrt(1.f - t * t);
}

void Disc(Frieze& f, float cx, float cy, float r, float top, float base) {
  for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
    for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      float t = Tube(d, r, 0.f);
      if (t >= 0) f.Raise(x, y, base + (top - base) * t);
    }
}

// A stroke of a tube along a polyline, height scaled into [base, top].
void TubeLine(Frieze& f, float x0, float y0, float x1, float y1, float r, float base, float top) {
  int xa = int(std::min(x0, x1) - r - 1), xb = int(std::max(x0, x1) + r + 1);
  int ya = int(std::min(y0, y1) - r - 1), yb = int(std::max(y0, y1) + r + 1);
  float dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float t = l2 > 0 ? Clamp01(((px - x0) * dx + (py - y0) * dy) / l2) : 0.f;
      float d = std::hypot(x0 + t * dx - px, y0 + t * dy - py);
      float v = Tube(d, r);
      if (v >= 0) f.Raise(x, y, base + (top - base) * v);
    }
}

// Rectangle block with bevelled edges.
void Block(Frieze& f, int x0, int y0, int x1, int y1, float top, float bevel) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float e = std::min({float(x - x0), float(x1 - 1 - x), float(y - y0), float(y1 - 1 - y)});
      float v = top * (0.55f + 0.45f * SmoothStep(0.f, bevel, e));
      f.Raise(x, y, v);
    }
}

// The borders: a bead-and-reel moulding above, a running meander below.
void Borders(Frieze& f) {
  for (int x = 0; x < kW; ++x) {
    // Top: a flat fillet, a round bead row, a fillet.
    for (int y = 0; y < 18; ++y) {
      float v;
      if (y < 4) v = 0.62f;
      else if (y < 15) {
        float cx = std::fmod(float(x), 12.f) - 6.f, cy = y - 9.5f;
        bool bead = (x / 12) % 3 != 2;
        float d = bead ? std::hypot(cx * 0.9f, cy) : std::hypot(cx * 2.2f, cy * 0.9f);
        float t = Tube(d, bead ? 5.6f : 4.4f, 0.0f);
        v = t >= 0 ? 0.35f + 0.55f * t : 0.28f;
      } else v = 0.66f;
      f.H(x, y) = v;
      f.F(x, y) = 0;
    }
    // Bottom: fillet, meander band, fillet.
    for (int y = 140; y < kH; ++y) {
      float v;
      if (y < 143 || y >= 157) v = 0.64f;
      else {
        int u = x % 28, w = y - 143;  // 28 x 14 meander cell
        // Greek key drawn on a 7 x 7 grid of 2-pixel cells.
        static const char* key[7] = {"#######", "#.....#", "#.###.#", "#.#.#.#", "#.#...#", "#.#####",
                                     "#......"};
        int gx = (u / 2) % 14, gy = w / 2;
        bool on = gx < 7 ? key[gy][gx] == '#' : key[6 - gy][13 - gx] == '#';
        v = on ? 0.78f : 0.30f;
      }
      f.H(x, y) = v;
      f.F(x, y) = 0;
    }
  }
}

// A fluted pilaster with capital and base.
void Pilaster(Frieze& f, int cx) {
  Block(f, cx - 14, 18, cx + 14, 28, 0.8f, 3);
  Block(f, cx - 14, 130, cx + 14, 140, 0.8f, 3);
  for (int y = 28; y < 130; ++y)
    for (int x = cx - 11; x < cx + 11; ++x) {
      float u = (x - (cx - 11)) / 22.f;
      float flute = std::abs(std::sin(u * 3.14159f * 4));
      f.Raise(x, y, 0.45f + 0.35f * flute);
    }
}

void Sun(Frieze& f, float cx, float cy) {
  for (int i = 0; i < 16; ++i) {
    float a = i * 3.14159265f / 8, l = i % 2 ? 44.f : 54.f;
    TubeLine(f, cx + std::cos(a) * 24, cy + std::sin(a) * 24, cx + std::cos(a) * l, cy + std::sin(a) * l,
             i % 2 ? 3.f : 4.f, 0.25f, 0.7f);
  }
  Disc(f, cx, cy, 21, 0.95f, 0.3f);
  Disc(f, cx, cy, 9, 1.0f, 0.75f);
}

// The knot: a trefoil tube; where it crosses itself the nearer pass wins
// whole, so the crossings read over and under.
void Knot(Frieze& f, float cx, float cy, float s) {
  const int n = 1440;
  const float r = s * 0.42f;
  int x0 = int(cx - 3.4f * s), x1 = int(cx + 3.4f * s), y0 = int(cy - 3.4f * s), y1 = int(cy + 3.4f * s);
  int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<float> depth(size_t(w) * h, -1e9f), height(size_t(w) * h, -1.f);
  for (int i = 0; i < n; ++i) {
    float t = i * 2 * 3.14159265f / n;
    float x = cx + (std::sin(t) + 2 * std::sin(2 * t)) * s, y = cy + (std::cos(t) - 2 * std::cos(2 * t)) * s;
    float z = -std::sin(3 * t);
    for (int py = int(y - r) - 1; py <= int(y + r) + 1; ++py)
      for (int px = int(x - r) - 1; px <= int(x + r) + 1; ++px) {
        if (px < x0 || px > x1 || py < y0 || py > y1) continue;
        float d = std::hypot(px + 0.5f - x, py + 0.5f - y);
        if (d >= r) continue;
        float prof = std::sqrt(1 - (d / r) * (d / r));
        float zz = z * s * 0.6f + prof * r;  // the tube's surface depth toward the viewer
        size_t k = size_t(py - y0) * w + (px - x0);
        if (zz > depth[k]) {
          depth[k] = zz;
          height[k] = 0.25f + 0.5f * (z + 1) * 0.5f + 0.3f * prof;
        }
      }
  }
  for (int py = y0; py <= y1; ++py)
    for (int px = x0; px <= x1; ++px) {
      float v = height[size_t(py - y0) * w + (px - x0)];
      if (v >= 0) f.Raise(px, py, std::min(1.f, v));
    }
}

// The floating temple on its cloud scrolls.
void Temple(Frieze& f, float cx, float by) {
  Block(f, int(cx - 70), int(by - 10), int(cx + 70), int(by), 0.75f, 3);  // stylobate
  Block(f, int(cx - 62), int(by - 16), int(cx + 62), int(by - 10), 0.8f, 2);
  for (int i = 0; i < 6; ++i) {
    float x = cx - 50 + i * 20;
    for (int y = int(by - 62); y < by - 16; ++y)
      for (int xx = int(x - 6); xx <= int(x + 6); ++xx) {
        float u = (xx - x) / 6.f;
        if (std::abs(u) <= 1) f.Raise(xx, y, 0.35f + 0.5f * std::sqrt(1 - u * u));
      }
  }
  Block(f, int(cx - 64), int(by - 70), int(cx + 64), int(by - 62), 0.82f, 2);  // architrave
  // Pediment.
  for (int y = int(by - 96); y < by - 70; ++y)
    for (int x = int(cx - 68); x <= int(cx + 68); ++x) {
      float k = (by - 70 - y) / 26.f, half = 68 * (1 - k);
      if (std::abs(x - cx) <= half) {
        float e = std::min(half - std::abs(x - cx), float(y - (by - 96)) + 3);
        f.Raise(x, y, 0.5f + 0.35f * SmoothStep(0, 4, e));
      }
    }
  // Cloud scrolls beneath.
  for (int i = 0; i < 5; ++i) {
    float x = cx - 64 + i * 32, y = by + 12 + (i % 2) * 6;
    for (int k = 0; k < 60; ++k) {
      float a = k * 0.2f, r = 13 - k * 0.2f;
      if (r < 2) break;
      float a2 = a + 0.2f, r2 = r - 0.2f;
      TubeLine(f, x + std::cos(a) * r, y + std::sin(a) * r * 0.7f, x + std::cos(a2) * r2,
               y + std::sin(a2) * r2 * 0.7f, 2.6f, 0.3f, 0.7f);
    }
  }
}

// Rising blobs: a metaball field carved as soft mounds.
void Blobs(Frieze& f, float cx, float cy) {
  const float bx[5] = {-36, -4, 30, 10, -18}, by[5] = {26, 14, -8, -34, -44}, br[5] = {15, 17, 12, 10, 7};
  for (int y = int(cy - 70); y < cy + 60; ++y)
    for (int x = int(cx - 70); x < cx + 70; ++x) {
      float s = 0;
      for (int i = 0; i < 5; ++i) {
        float d2 = (x - cx - bx[i]) * (x - cx - bx[i]) + (y - cy - by[i]) * (y - cy - by[i]);
        s += br[i] * br[i] / (d2 + 1);
      }
      if (s > 1.3f) f.Raise(x, y, 0.3f + 0.65f * std::sqrt(1 - 1.3f / s));
    }
}

void Waves(Frieze& f, float x0, float x1, float cy) {
  for (float x = x0; x < x1; x += 34) {
    for (int k = 0; k < 70; ++k) {
      float a = -k * 0.16f, r = 15 - k * 0.19f;
      if (r < 2) break;
      float a2 = a - 0.16f, r2 = r - 0.19f;
      TubeLine(f, x + std::cos(a) * r, cy + std::sin(a) * r, x + std::cos(a2) * r2, cy + std::sin(a2) * r2,
               3.f, 0.3f, 0.75f);
    }
    TubeLine(f, x + 15, cy, x + 30, cy + 16, 3.f, 0.3f, 0.7f);
  }
}

void Rosette(Frieze& f, float cx, float cy, float r) {
  for (int i = 0; i < 12; ++i) {
    float a = i * 3.14159265f / 6;
    for (int y = int(cy - r); y <= cy + r; ++y)
      for (int x = int(cx - r); x <= cx + r; ++x) {
        float dx = x - cx, dy = y - cy;
        float u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
        float pr = r * 0.5f;
        float d = std::hypot((u - pr) / (r * 0.5f), v / (r * 0.17f));
        float t = Tube(d, 1.f, 0.f);
        if (t >= 0) f.Raise(x, y, 0.35f + 0.5f * t);
      }
  }
  Disc(f, cx, cy, r * 0.22f, 1.0f, 0.6f);
}

// A low bank of carved cloud puffs along the foot of the field.
void CloudBank(Frieze& f, int x0, int x1) {
  for (int x = x0; x < x1; ++x)
    for (int y = 112; y < 140; ++y) {
      float best = -1;
      for (int k = -1; k <= 1; ++k) {
        int c = (x / 22 + k);
        float cxp = c * 22.f + 11, r = 9 + 5 * HashUnit(c, 0, 31), cyp = 139 - r * 0.7f;
        float d = std::hypot(x + 0.5f - cxp, (y + 0.5f - cyp) * 1.2f);
        float t = Tube(d, r, 0.1f);
        best = std::max(best, t);
      }
      if (best >= 0) f.Raise(x, y, 0.3f + 0.38f * best);
    }
}

// Small five-pointed stars scattered in the upper field.
void StarField(Frieze& f, int x0, int x1, uint32_t seed) {
  Rng rng(seed);
  for (int x = x0 + 20; x < x1 - 20; x += 26 + rng.Int(20)) {
    float cx = x, cy = 30 + rng.Range(0, 22), r = 4.5f + rng.Range(0, 2.5f);
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int xx = int(cx - r) - 1; xx <= int(cx + r) + 1; ++xx) {
        float dx = xx + 0.5f - cx, dy = y + 0.5f - cy, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
        float edge = r * (0.45f + 0.55f * std::pow(std::abs(std::cos(a * 2.5f + 1.5708f)), 3.f));
        if (d < edge) f.Raise(xx, y, 0.3f + 0.4f * (1 - d / edge));
      }
  }
}

Frieze BuildFrieze() {
  Frieze f;
  Borders(f);
  // Panels between pilasters.
  const int pil[] = {12, 262, 520, 780, 1040, 1300, 1560, 1680};
  for (int i = 0; i + 1 < 7; ++i) {
    CloudBank(f, pil[i] + 14, pil[i + 1] - 14);
    StarField(f, pil[i] + 14, pil[i + 1] - 14, 40 + i);
  }
  for (int p : pil) Pilaster(f, p);
  Sun(f, 137, 80);
  Temple(f, 391, 106);
  Knot(f, 650, 80, 16.5f);
  Waves(f, 815, 1010, 80);
  Blobs(f, 1170, 84);
  Rosette(f, 1430, 80, 50);
  Rosette(f, 1620, 80, 30);
  // The last view: a quiet field with a wide ring, behind the beams.
  for (int y = 18; y < 140; ++y)
    for (int x = 1700; x < kW; ++x) {
      float d = std::hypot((x - 1850) * 1.0f, (y - 80) * 1.4f);
      float t = Tube(std::abs(d - 86), 5.f, 0.f);
      if (t >= 0) f.Raise(x, y, 0.3f + 0.4f * t);
    }
  Pilaster(f, 1996);
  return f;
}

}  // namespace

Bytes IntroPalette() {
  Bytes pal(768, 0);
  std::set<uint32_t> used;
  auto put = [&](int i, Rgb c) {
    int r = Six(c.r), g = Six(c.g), b = Six(c.b);
    // Keep every colour distinct: nudge blue, then green, until unused.
    for (int k = 0; used.count(uint32_t(r << 12 | g << 6 | b)); ++k) {
      int d = (k / 2 + 1) * (k % 2 ? -1 : 1);
      int nb = std::clamp(b + d, 0, 63);
      if (!used.count(uint32_t(r << 12 | g << 6 | nb))) {
        b = nb;
        break;
      }
      int ng = std::clamp(g + d, 0, 63);
      if (!used.count(uint32_t(r << 12 | ng << 6 | b))) {
        g = ng;
        break;
      }
    }
    used.insert(uint32_t(r << 12 | g << 6 | b));
    pal[i * 3] = uint8_t(r);
    pal[i * 3 + 1] = uint8_t(g);
    pal[i * 3 + 2] = uint8_t(b);
  };
  put(0, {0, 0, 0});
  for (int i = kStoneLo; i <= kStoneHi; ++i) {
    float t = float(i - kStoneLo) / (kStoneHi - kStoneLo);
    // Violet-brown shadows to warm ivory.
    put(i, {0.03f + 0.95f * std::pow(t, 0.95f), 0.025f + 0.89f * std::pow(t, 1.05f),
            0.04f + 0.76f * std::pow(t, 1.25f)});
  }
  for (int i = kFieldLo; i <= kFieldHi; ++i) {
    float t = float(i - kFieldLo) / (kFieldHi - kFieldLo);
    // Down to a blue-black: the night over the last view, where the beams'
    // dim light must come out as its own amber, not as a brown.
    put(i, {0.005f + 0.565f * std::pow(t, 1.2f), 0.015f + 0.685f * std::pow(t, 1.05f),
            0.03f + 0.85f * std::pow(t, 0.9f)});
  }
  // The light ramp's own colours, from a dim ember to gold: dim light
  // falling on the dark field finds them rather than the stone's browns.
  // (Not the brightest: lit stone would take those instead of its ivory.)
  Bytes hi = HilitePalette();
  for (int i = kFireLo; i <= kFireHi; ++i) {
    int level = 16 + (i - kFireLo) * (150 - 16) / (kFireHi - kFireLo);
    put(i, {hi[level * 3] / 63.f, hi[level * 3 + 1] / 63.f, hi[level * 3 + 2] / 63.f});
  }
  return pal;
}

Bytes HilitePalette() {
  // The light ramp through its checkpoints, straight between them.
  static const int at[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  static const int c[9][3] = {{0, 0, 0},    {9, 6, 0},    {21, 15, 2},  {33, 25, 5},  {44, 37, 11},
                              {54, 47, 19}, {61, 56, 30}, {63, 62, 45}, {63, 63, 63}};
  Bytes pal(768);
  for (int i = 0; i < 256; ++i) {
    int k = 0;
    while (k < 7 && i > at[k + 1]) ++k;
    float t = float(i - at[k]) / float(at[k + 1] - at[k]);
    for (int ch = 0; ch < 3; ++ch) pal[i * 3 + ch] = uint8_t(std::lround(c[k][ch] + (c[k + 1][ch] - c[k][ch]) * t));
  }
  return pal;
}

Bytes Fresque() {
  Frieze f = BuildFrieze();
  Bytes out(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      float grain = Fbm2(x / 2010.f, y / 160.f, 201, 16, 3, 77) - 0.5f;
      int idx;
      if (f.F(x, y) > 0.5f) {
        // Recessed field: lapis, darker toward the top and bottom borders.
        float v = 0.22f + 0.12f * std::sin(y * 3.14159f / kH) + grain * 0.12f;
        // Night falls over the field toward the frieze's end, the beams'
        // background: their light shows its own fire over the dark.
        v *= 1.f - 0.95f * SmoothStep(1450.f, 1700.f, float(x));
        idx = kFieldLo + int(std::lround(Clamp01(v) * (kFieldHi - kFieldLo)));
      } else {
        float v = 0.1f + 0.62f * f.H(x, y) + grain * 0.05f;
        idx = kStoneLo + int(std::lround(Clamp01(v) * (kStoneHi - kStoneLo)));
      }
      out[size_t(y) * kW + x] = uint8_t(idx);
    }
  return out;
}

int CaptionRows(int k) {
  static const int rows[6] = {51, 23, 25, 30, 29, 25};
  return rows[k];
}

Bytes Caption(int k) {
  // Each caption is drawn at the same place as its neighbours and cross-fades
  // with them, so neighbours keep apart: the credits alternate between the
  // upper left and the lower right of the band, and the title sits below
  // the first of them. Every line keeps 6 columns and 4 rows clear for its halo.
  struct Line {
    const char* text;
    float cap, baseline;
    int align;  // 0 left, 1 right, 2 centred on the screen (column 140)
  };
  static const Line lines[6] = {{"VANDREL II", 21.f, 45.f, 2},   {"A ZIRM PRODUCTION", 9.f, 14.f, 0},
                                {"CODE BY ZIRM", 9.f, 20.f, 1},   {"GRAPHICS BY ZIRM", 9.f, 15.f, 0},
                                {"MUSIC BY ZIRM", 9.f, 24.f, 1},  {"DECEMBER 1997", 9.f, 15.f, 0}};
  int rows = CaptionRows(k);
  Coverage cov(256, rows);
  const Line& l = lines[k];
  float pen = l.cap * 0.16f;
  float w = TextWidth(l.text, l.cap, pen);
  float x = l.align == 0 ? 6.f : l.align == 1 ? 250.f - w : 140.f - w * 0.5f;
  DrawText(cov, l.text, x, l.baseline, l.cap, pen, 0.0f);
  // A faint halo around the letters, so the light seems to spill.
  std::vector<float> glow(cov.a.size(), 0.f);
  const int r = 3;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 256; ++x) {
      float s = 0, n = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
          int xx = x + dx, yy = y + dy;
          float w = 1.f / (1 + dx * dx + dy * dy);
          n += w;
          if (xx >= 0 && xx < 256 && yy >= 0 && yy < rows) s += w * cov.at(xx, yy);
        }
      glow[size_t(y) * 256 + x] = s / n;
    }
  Bytes out(size_t(256) * rows);
  for (size_t i = 0; i < out.size(); ++i) {
    float v = std::max(cov.a[i], glow[i] * 0.45f);
    out[i] = uint8_t(std::lround(Clamp01(v) * 252.f));
  }
  return out;
}

Bytes SpotProfile() {
  static const uint8_t p[65] = {78, 77, 77, 77, 77, 76, 76, 75, 75, 74, 73, 72, 71, 70, 69, 68, 67,
                                66, 64, 63, 62, 60, 59, 57, 55, 54, 52, 51, 49, 47, 46, 44, 42, 41,
                                39, 37, 36, 34, 32, 31, 29, 27, 26, 24, 23, 21, 20, 19, 17, 16, 15,
                                13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  2,  1};
  Bytes out(323, 0);
  std::memcpy(out.data(), p, 65);
  return out;
}

Bytes BeamInput() {
  static const std::vector<std::vector<std::pair<int, int>>> paths = {
      {{161, 38}, {169, 40}, {176, 46}, {180, 57}, {177, 66}, {171, 72}, {160, 76}, {148, 72}, {143, 64},
       {143, 53}, {147, 44}, {153, 40}, {160, 38}},
      {{116, 124}, {126, 118}, {131, 117}, {133, 121}, {128, 125}, {124, 130}, {130, 137}, {137, 143},
       {134, 147}, {128, 148}, {119, 146}, {113, 146}, {109, 151}, {104, 156}, {98, 157}, {95, 152},
       {97, 144},  {89, 143},  {85, 140},  {99, 132},  {102, 121}, {106, 117}, {111, 119}, {116, 124}},
      {{222, 143}, {214, 151}, {206, 154}, {197, 152}, {189, 144}, {187, 135}, {190, 125}, {198, 118},
       {211, 117}, {220, 120}, {226, 114}, {226, 107}, {224, 101}, {216, 94},  {215, 103}, {186, 103},
       {174, 102}, {164, 99},  {161, 94},  {158, 88},  {193, 88},  {192, 90},  {189, 89},  {171, 89},
       {171, 93},  {182, 93},  {182, 95},  {173, 95},  {177, 98},  {185, 100}, {204, 102}, {204, 93},
       {201, 88},  {217, 87},  {216, 90},  {223, 96},  {223, 87},  {237, 88},  {234, 90},  {234, 109},
       {232, 114}, {228, 118}, {222, 121}, {215, 120}, {207, 120}, {202, 124}, {199, 132}, {201, 139},
       {208, 145}, {215, 146}, {220, 145}},
      {{154, 87}, {156, 92}, {153, 95}, {148, 99}, {141, 101}, {133, 103}, {98, 103}, {88, 102}, {80, 100},
       {74, 97},  {69, 88},  {106, 88}, {105, 91}, {102, 89}, {84, 89},   {85, 92},   {96, 93}, {96, 94},
       {86, 95},  {89, 98},  {103, 101}, {116, 101}, {118, 98}, {119, 92}, {114, 87}, {152, 88}},
  };
  size_t nv = 0;
  for (auto& p : paths) nv += p.size();
  Bytes out(8 + 28 * paths.size() + 12 * nv, 0);
  Put32(out, 0, uint32_t(paths.size()));
  Put32(out, 4, uint32_t(8 + 28 * paths.size()));
  size_t vat = 8 + 28 * paths.size();
  uint32_t first = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto& p = paths[i];
    float length = 0.f;
    for (size_t j = 0; j < p.size(); ++j) {
      float d = 0.f;
      if (j + 1 < p.size()) {
        float dx = float(p[j + 1].first - p[j].first), dy = float(p[j + 1].second - p[j].second);
        d = std::sqrt(dx * dx + dy * dy);
        length += d;
      }
      Put32(out, vat, uint32_t(p[j].first));
      Put32(out, vat + 4, uint32_t(p[j].second));
      PutFloat(out, vat + 8, d);
      vat += 12;
    }
    size_t rec = 8 + 28 * i;
    Put32(out, rec, first);
    Put32(out, rec + 4, uint32_t(p.size()));
    PutFloat(out, rec + 12, length);
    first += uint32_t(p.size());
  }
  return out;
}

}  // namespace gen
