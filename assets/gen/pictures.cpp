// The end pictures: stills of the show's world and the credits, painted in
// true colour and reduced to each picture's own 256-colour palette (colour 0
// black; in the last picture colour 0 is a thin rim of the sun's last light,
// which the show turns red).
#include <array>
#include <cstring>

#include "assets.h"
#include "typeface.h"

namespace gen {
namespace {

constexpr int W = 320, H = 200;
constexpr float kPi = 3.14159265f;

struct Img {
  std::vector<Rgb> p;
  std::vector<float> z;
  std::vector<bool> zero;  // pixels that must be colour 0
  Img() : p(W * H, Rgb{0, 0, 0}), z(W * H, 1e9f), zero(W * H, false) {}
  Rgb& at(int x, int y) { return p[size_t(y) * W + x]; }
  template <class F>
  void Each(F f) {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) f(x, y, at(x, y));
  }
};

void Text(Img& img, const char* s, float cx, float base, float cap, float pen, Rgb col, float shadow = 0.6f,
          float slant = 0.f) {
  Coverage c(W, H), sh(W, H);
  DrawTextCentred(c, s, cx, base, cap, pen, slant);
  DrawTextCentred(sh, s, cx + 2, base + 2, cap, pen * 1.6f, slant);
  for (int i = 0; i < W * H; ++i) {
    img.p[i] = Mix(img.p[i], Rgb{0, 0, 0}, sh.a[i] * shadow);
    img.p[i] = Mix(img.p[i], col, c.a[i]);
  }
}

Rgb SkyAt(float v, Rgb top, Rgb horizon) { return Mix(top, horizon, std::pow(Clamp01(v), 1.5f)); }

// Cloud sea below a horizon line at row hz.
void CloudSea(Img& img, int hz, Rgb lit, Rgb shade, uint32_t seed) {
  img.Each([&](int x, int y, Rgb& c) {
    if (y < hz) return;
    float k = (y - hz + 1) / float(H - hz);
    float u = x / 320.f, v = k;
    float n = Fbm2(u / (0.3f + k), v, 8, 4, 5, seed);
    float puff = SmoothStep(0.35f, 0.7f, n);
    c = Mix(shade, lit, puff * (0.6f + 0.4f * (1 - k)));
    c = Mix(c, lit, std::pow(1 - k, 8.f) * 0.6f);
  });
}

void Sun(Img& img, float cx, float cy, float r, Rgb col) {
  img.Each([&](int x, int y, Rgb& c) {
    float d = std::hypot(x - cx, y - cy);
    if (d < r) c = Mix(col, Rgb{1, 1, 0.95f}, 1 - d / r);
    else c = Add(c, Scale(col, 0.5f * std::exp(-(d - r) / (r * 1.8f))));
  });
}

// The floating temple: a stepped base, columns, a pediment, a dome, and the
// rocky underside of its island. Light from the left.
void Temple(Img& img, float cx, float by, float s, Rgb stone, Rgb dark, bool silhouette, int zeroBelow = -1) {
  auto put = [&](int x, int y, Rgb col) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    img.at(x, y) = silhouette ? dark : col;
    img.zero[size_t(y) * W + x] = false;
  };
  (void)zeroBelow;
  // Island underside: an inverted rocky cone.
  for (int y = int(by); y < by + 46 * s; ++y)
    for (int x = int(cx - 80 * s); x <= cx + 80 * s; ++x) {
      float k = (y - by) / (46 * s);
      float half = 80 * s * (1 - k) * (0.85f + 0.15f * Fbm2(x / 320.f, k, 32, 4, 3, 901));
      if (std::abs(x - cx) < half) {
        float lit = 0.5f - (x - cx) / (160 * s) - k * 0.3f;
        put(x, y, Mix(Scale(dark, 1.2f), Scale(stone, 0.55f), Clamp01(lit)));
      }
    }
  // Steps.
  for (int st = 0; st < 3; ++st) {
    float half = (72 - st * 6) * s, top = by - (st + 1) * 4 * s;
    for (int y = int(top); y < top + 4 * s; ++y)
      for (int x = int(cx - half); x <= cx + half; ++x) put(x, y, Scale(stone, y < top + 1 ? 1.05f : 0.85f));
  }
  float colTop = by - 12 * s - 50 * s, colBot = by - 12 * s;
  for (int i = 0; i < 8; ++i) {
    float x0 = cx - 56 * s + i * 16 * s;
    for (int y = int(colTop); y < colBot; ++y)
      for (int x = int(x0 - 4 * s); x <= x0 + 4 * s; ++x) {
        float u = (x - x0) / (4 * s);
        put(x, y, Scale(stone, 0.45f + 0.6f * Clamp01(0.8f - u * 0.7f)));
      }
  }
  // Shadowed interior between columns.
  for (int y = int(colTop); y < colBot; ++y)
    for (int x = int(cx - 60 * s); x <= cx + 60 * s; ++x) {
      float lx = std::fmod(x - (cx - 56 * s) + 64 * s, 16 * s);
      if (lx > 4 * s && lx < 12 * s && !silhouette) img.at(x, y) = Mix(img.at(x, y), Scale(dark, 0.8f), 0.85f);
    }
  // Architrave and pediment.
  for (int y = int(colTop - 8 * s); y < colTop; ++y)
    for (int x = int(cx - 62 * s); x <= cx + 62 * s; ++x) put(x, y, Scale(stone, 0.95f));
  float pedTop = colTop - 8 * s - 20 * s;
  for (int y = int(pedTop); y < colTop - 8 * s; ++y) {
    float k = (y - pedTop) / (20 * s), half = 64 * s * k;
    for (int x = int(cx - half); x <= cx + half; ++x) put(x, y, Scale(stone, x < cx ? 1.0f : 0.8f));
  }
  // Dome behind.
  for (int y = int(pedTop - 36 * s); y < pedTop + 4 * s; ++y)
    for (int x = int(cx - 30 * s); x <= cx + 30 * s; ++x) {
      float dx = (x - cx) / (30 * s), dy = (y - pedTop - 4 * s) / (40 * s);
      if (dx * dx + dy * dy < 1 && dy < 0 && (silhouette || img.at(x, y).r >= 0)) {
        bool behind = y >= pedTop + 2 * s - 64 * s * 0 && std::abs(x - cx) < 64 * s * ((y - pedTop) / (20 * s));
        if (behind) continue;
        float shade = 0.5f - dx * 0.45f - dy * 0.2f;
        put(x, y, Mix(Scale(stone, 0.5f), Rgb{1.0f, 0.85f, 0.45f}, Clamp01(shade)));
      }
    }
}

// A torus knot tube, point-splatted with a z-buffer; lit and reflecting.
void KnotRender(Img& img, float cx, float cy, float scale, float rot, Rgb metal) {
  const int nu = 2400, nv = 72;
  const float tube = 0.42f;
  auto curve = [](float t, float& x, float& y, float& z) {
    x = std::sin(t) + 2 * std::sin(2 * t);
    y = std::cos(t) - 2 * std::cos(2 * t);
    z = -std::sin(3 * t);
  };
  float cr = std::cos(rot), sr = std::sin(rot);
  for (int i = 0; i < nu; ++i) {
    float t = i * 2 * kPi / nu;
    float x, y, z, x2, y2, z2;
    curve(t, x, y, z);
    curve(t + 0.001f, x2, y2, z2);
    float tx = x2 - x, ty = y2 - y, tz = z2 - z, tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    tx /= tl;
    ty /= tl;
    tz /= tl;
    // A frame: n = t x up, b = t x n.
    float ux = 0, uy = 0, uz = 1;
    float nx = ty * uz - tz * uy, ny = tz * ux - tx * uz, nz = tx * uy - ty * ux, nl = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= nl;
    ny /= nl;
    nz /= nl;
    float bx = ty * nz - tz * ny, by = tz * nx - tx * nz, bz = tx * ny - ty * nx;
    for (int j = 0; j < nv; ++j) {
      float a = j * 2 * kPi / nv, ca = std::cos(a), sa = std::sin(a);
      float ox = nx * ca + bx * sa, oy = ny * ca + by * sa, oz = nz * ca + bz * sa;
      float px = x + ox * tube, py = y + oy * tube, pz = z + oz * tube;
      // Tilt: rotate about the x axis by rot, a little about y.
      float qy = py * cr - pz * sr, qz = py * sr + pz * cr;
      float ny2 = oy * cr - oz * sr, nz2 = oy * sr + oz * cr;
      float depth = qz + 8;
      float sx = cx + px * scale * 8 / depth, sy = cy + qy * scale * 8 / depth;
      // Lighting: key from upper left front, rim from behind.
      float lx = -0.5f, ly = -0.6f, lz = -0.62f;
      float diff = std::max(0.f, -(ox * lx + ny2 * ly + nz2 * lz));
      float rx = ox, ry = ny2;  // reflection lookup by normal, as the engine maps it
      float env = Clamp01(0.5f - ry * 0.5f);
      float spec = std::pow(std::max(0.f, -(ox * lx + ny2 * ly + nz2 * lz)), 40.f);
      Rgb c = Mix(Scale(metal, 0.15f), metal, 0.3f + 0.5f * diff + 0.2f * env);
      c = Add(c, Scale(Rgb{1, 1, 1}, spec * 0.9f));
      (void)rx;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          int ix = int(sx) + dx, iy = int(sy) + dy;
          if (ix < 0 || iy < 0 || ix >= W || iy >= H) continue;
          float& zz = img.z[size_t(iy) * W + ix];
          if (depth < zz) {
            zz = depth;
            img.at(ix, iy) = c;
          }
        }
    }
  }
}

// Metaballs, ray-marched.
void BlobRender(Img& img, float cx, float cy, float scale, Rgb tint) {
  const float bx[5] = {-0.6f, 0.5f, 0.1f, -0.2f, 0.7f}, by[5] = {0.3f, 0.4f, -0.5f, -0.1f, -0.2f},
              bz[5] = {0.2f, -0.3f, 0.1f, 0.5f, 0.4f}, br[5] = {0.55f, 0.5f, 0.45f, 0.4f, 0.35f};
  auto field = [&](float x, float y, float z) {
    float s = 0;
    for (int i = 0; i < 5; ++i) {
      float d2 = (x - bx[i]) * (x - bx[i]) + (y - by[i]) * (y - by[i]) + (z - bz[i]) * (z - bz[i]);
      s += br[i] * br[i] / d2;
    }
    return s;
  };
  img.Each([&](int x, int y, Rgb& c) {
    float px = (x - cx) / scale, py = (y - cy) / scale;
    if (std::abs(px) > 1.8f || std::abs(py) > 1.8f) return;
    for (float z = -2; z < 2; z += 0.02f) {
      if (field(px, py, z) > 1.f) {
        float e = 0.01f;
        float gx = field(px + e, py, z) - field(px - e, py, z), gy = field(px, py + e, z) - field(px, py - e, z),
              gz = field(px, py, z + e) - field(px, py, z - e);
        float l = std::sqrt(gx * gx + gy * gy + gz * gz);
        float nx = -gx / l, ny = -gy / l, nz = -gz / l;
        float diff = std::max(0.f, -0.5f * nx - 0.6f * ny - 0.62f * nz);
        float fres = std::pow(1 - std::abs(nz), 2.f);
        float spec = std::pow(diff, 30.f);
        Rgb col = Mix(Scale(tint, 0.2f), tint, diff * 0.8f);
        col = Add(col, Scale(Rgb{0.6f, 1.f, 1.f}, fres * 0.5f));
        c = Mix(c, Add(col, Scale(Rgb{1, 1, 1}, spec)), 0.85f);
        return;
      }
    }
  });
}

void Planet(Img& img, float cx, float cy, float r, bool earth, uint32_t seed) {
  img.Each([&](int x, int y, Rgb& c) {
    float dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
    if (d2 > 1) {
      if (earth && d2 < 1.12f) c = Add(c, Scale(Rgb{0.3f, 0.55f, 1.f}, (1.12f - d2) / 0.12f * 0.6f));
      return;
    }
    float dz = std::sqrt(1 - d2);
    float lit = Clamp01(-0.7f * dx - 0.3f * dy + 0.65f * dz);
    float u = std::atan2(dx, dz) / kPi * 0.5f + 0.5f, v = std::asin(dy) / kPi + 0.5f;
    Rgb base;
    if (earth) {
      float n = Fbm2(u, v, 6, 4, 6, seed), cl = Fbm2(u, v, 12, 6, 4, seed + 7);
      base = n > 0.52f ? Mix(Rgb{0.2f, 0.45f, 0.2f}, Rgb{0.75f, 0.65f, 0.45f}, (n - 0.52f) * 4) : Rgb{0.08f, 0.22f, 0.55f};
      if (std::abs(v - 0.5f) > 0.42f) base = Rgb{0.9f, 0.93f, 1.f};
      if (cl > 0.6f) base = Mix(base, Rgb{1, 1, 1}, (cl - 0.6f) * 3);
    } else {
      float n = Fbm2(u, v, 8, 4, 5, seed);
      base = Scale(Rgb{0.7f, 0.62f, 0.58f}, 0.6f + n * 0.6f);
    }
    c = Scale(base, 0.04f + 1.0f * lit);
  });
}

void Stars(Img& img, uint32_t seed) {
  Rng rng(seed);
  for (int i = 0; i < 220; ++i) {
    int x = rng.Int(W), y = rng.Int(H);
    float b = 0.3f + rng.Unit() * 0.7f;
    img.at(x, y) = Add(img.at(x, y), Rgb{b, b, b * 1.1f});
  }
}

// Reduce to a 256-colour palette with median cut (colour 0 black, kept
// apart), then map with error diffusion. 6-bit components, as the engine
// loads them.
Bytes Quantize(const Img& img) {
  struct Px {
    std::array<uint8_t, 3> c;
  };
  std::vector<Px> px;
  for (int i = 0; i < W * H; ++i) {
    if (img.zero[i]) continue;
    Rgb c = img.p[i];
    px.push_back({{Six(c.r), Six(c.g), Six(c.b)}});
  }
  struct Box {
    size_t lo, hi;
  };
  std::vector<Box> boxes{{0, px.size()}};
  const size_t want = 255;
  while (boxes.size() < want) {
    // Split the box with the widest channel range (by pixel count weight).
    int best = -1, bestCh = 0;
    long bestScore = -1;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].hi - boxes[b].lo < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int mn = 63, mx = 0;
        for (size_t i = boxes[b].lo; i < boxes[b].hi; ++i) {
          mn = std::min<int>(mn, px[i].c[ch]);
          mx = std::max<int>(mx, px[i].c[ch]);
        }
        long score = long(mx - mn) * long(std::sqrt(double(boxes[b].hi - boxes[b].lo)));
        if (mx > mn && score > bestScore) {
          bestScore = score;
          best = int(b);
          bestCh = ch;
        }
      }
    }
    if (best < 0) break;
    Box bx = boxes[best];
    std::sort(px.begin() + long(bx.lo), px.begin() + long(bx.hi),
              [&](const Px& a, const Px& b) { return a.c[bestCh] != b.c[bestCh] ? a.c[bestCh] < b.c[bestCh] : a.c < b.c; });
    size_t mid = (bx.lo + bx.hi) / 2;
    boxes[best] = {bx.lo, mid};
    boxes.push_back({mid, bx.hi});
  }
  std::vector<std::array<int, 3>> pal(256, {0, 0, 0});
  for (size_t b = 0; b < boxes.size(); ++b) {
    long s[3] = {0, 0, 0};
    for (size_t i = boxes[b].lo; i < boxes[b].hi; ++i)
      for (int ch = 0; ch < 3; ++ch) s[ch] += px[i].c[ch];
    long n = long(std::max<size_t>(1, boxes[b].hi - boxes[b].lo));
    for (int ch = 0; ch < 3; ++ch) pal[b + 1][ch] = int((s[ch] + n / 2) / n);
  }
  Bytes bmp(65078, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, 65078);
  Put32(bmp, 10, 1078);
  Put32(bmp, 14, 40);
  Put32(bmp, 18, W);
  Put32(bmp, 22, H);
  Put16(bmp, 26, 1);
  Put16(bmp, 28, 8);
  Put32(bmp, 34, 64000);
  for (int i = 0; i < 256; ++i) {
    // Blue, green, red, reserved; 6-bit values widened to 8 bits.
    for (int ch = 0; ch < 3; ++ch) {
      int v = pal[i][2 - ch];
      bmp[54 + 4 * i + ch] = uint8_t(v << 2 | v >> 4);
    }
  }
  int used = int(boxes.size()) + 1;
  std::vector<std::array<float, 3>> err((W + 2) * 2, {0, 0, 0});
  for (int y = 0; y < H; ++y) {
    auto* cur = &err[(y & 1) * (W + 2)];
    auto* nxt = &err[((y + 1) & 1) * (W + 2)];
    for (int i = 0; i < W + 2; ++i) nxt[i] = {0, 0, 0};
    for (int x = 0; x < W; ++x) {
      int idx = 0;
      if (!img.zero[size_t(y) * W + x]) {
        Rgb c = img.p[size_t(y) * W + x];
        float want3[3] = {Clamp01(c.r) * 63 + cur[x + 1][0] * 0.8f, Clamp01(c.g) * 63 + cur[x + 1][1] * 0.8f,
                          Clamp01(c.b) * 63 + cur[x + 1][2] * 0.8f};
        float best = 1e9f;
        for (int k = 1; k < used; ++k) {
          float d = 0;
          for (int ch = 0; ch < 3; ++ch) d += (pal[k][ch] - want3[ch]) * (pal[k][ch] - want3[ch]);
          if (d < best) {
            best = d;
            idx = k;
          }
        }
        for (int ch = 0; ch < 3; ++ch) {
          float e = std::clamp(want3[ch] - pal[idx][ch], -6.f, 6.f);
          cur[x + 2][ch] += e * 7 / 16;
          nxt[x][ch] += e * 3 / 16;
          nxt[x + 1][ch] += e * 5 / 16;
          nxt[x + 2][ch] += e * 1 / 16;
        }
      }
      bmp[1078 + size_t(H - 1 - y) * W + x] = uint8_t(idx);
    }
  }
  return bmp;
}

// 0: the title over the temple at dawn.
Img Title() {
  Img img;
  img.Each([&](int, int y, Rgb& c) { c = SkyAt(y / 120.f, Rgb{0.15f, 0.2f, 0.45f}, Rgb{1.0f, 0.62f, 0.35f}); });
  Sun(img, 250, 112, 14, Rgb{1.f, 0.75f, 0.35f});
  CloudSea(img, 118, Rgb{1.f, 0.78f, 0.6f}, Rgb{0.35f, 0.3f, 0.45f}, 911);
  Temple(img, 150, 128, 0.95f, Rgb{0.95f, 0.82f, 0.66f}, Rgb{0.22f, 0.16f, 0.22f}, false);
  Text(img, "VANDREL II", 160, 44, 26, 3.6f, Rgb{1.f, 0.92f, 0.7f}, 0.7f);
  return img;
}

// 1: the knot chamber.
Img KnotStill() {
  Img img;
  img.Each([&](int x, int y, Rgb& c) {
    float v = y / 200.f;
    c = Mix(Rgb{0.05f, 0.05f, 0.1f}, Rgb{0.18f, 0.14f, 0.2f}, v);
    if (y > 145) {  // a chequered floor in perspective
      float z = 60.f / (y - 130), wx = (x - 160) * z / 40.f;
      bool dark = (int(std::floor(wx)) + int(std::floor(z * 1.5f))) & 1;
      c = Scale(Mix(Rgb{0.25f, 0.2f, 0.22f}, Rgb{0.55f, 0.47f, 0.4f}, dark ? 0.2f : 0.7f), 0.5f + (y - 145) / 110.f);
    }
    float glow = std::exp(-std::hypot(x - 160.f, y - 95.f) / 70.f);
    c = Add(c, Scale(Rgb{0.4f, 0.3f, 0.2f}, glow * 0.6f));
  });
  // Its shadow on the floor.
  img.Each([&](int x, int y, Rgb& c) {
    float d = std::hypot((x - 160) / 70.f, (y - 172) / 12.f);
    if (d < 1) c = Scale(c, 0.45f + 0.55f * d * d);
  });
  KnotRender(img, 160, 84, 21, 0.5f, Rgb{1.f, 0.8f, 0.45f});
  return img;
}

Img Credit(const char* role, const char* name, int style) {
  Img img;
  img.Each([&](int x, int y, Rgb& c) {
    float u = x / 320.f, v = y / 200.f;
    if (style == 0) {
      c = Mix(Rgb{0.02f, 0.06f, 0.1f}, Rgb{0.05f, 0.2f, 0.28f}, v);
      if (x % 16 == 0 || y % 16 == 0) c = Add(c, Rgb{0.02f, 0.08f, 0.1f});
    } else if (style == 1) {
      float n = Fbm(u, v, 8, 5, 921);
      c = Scale(Rgb{0.55f, 0.45f, 0.33f}, 0.5f + n * 0.5f);
      int row = y / 25;
      float bx = std::fmod(x + (row & 1) * 25.f, 50.f), by = std::fmod(float(y), 25.f);
      if (bx < 1.5f || by < 1.5f) c = Scale(c, 0.55f);
    } else {
      c = Mix(Rgb{0.12f, 0.02f, 0.15f}, Rgb{0.02f, 0.02f, 0.05f}, v);
      float wave = 150 + 20 * std::sin(x * 0.05f) * std::sin(x * 0.013f + 1);
      float d = std::abs(y - wave);
      if (d < 14) c = Add(c, Scale(Rgb{0.8f, 0.3f, 1.f}, std::exp(-d / 3.f)));
      int bar = x / 10;
      float h = 20 + 50 * HashUnit(bar, 0, 931);
      if (y > 200 - h && x % 10 < 7) c = Add(c, Scale(Rgb{0.3f, 0.6f, 1.f}, 0.35f));
    }
  });
  if (style == 0) BlobRender(img, 240, 110, 38, Rgb{0.3f, 0.8f, 0.9f});
  float cx = style == 0 ? 110 : 160;
  Text(img, role, cx, 86, 14, 2.2f, style == 1 ? Rgb{1.f, 0.9f, 0.6f} : Rgb{0.8f, 0.9f, 1.f});
  Text(img, name, cx, 132, 30, 4.2f, Rgb{1.f, 1.f, 1.f}, 0.7f);
  return img;
}

// 3: the gallery's windows over the cloud sea.
Img Gallery() {
  Img img;
  img.Each([&](int, int y, Rgb& c) { c = SkyAt(y / 110.f, Rgb{0.25f, 0.45f, 0.85f}, Rgb{0.85f, 0.9f, 1.f}); });
  CloudSea(img, 110, Rgb{1.f, 1.f, 1.f}, Rgb{0.55f, 0.6f, 0.75f}, 941);
  // Distant island.
  Temple(img, 230, 104, 0.35f, Rgb{0.85f, 0.85f, 0.9f}, Rgb{0.4f, 0.45f, 0.6f}, false);
  // The gallery's arches and columns in front, in shadow.
  img.Each([&](int x, int y, Rgb& c) {
    float lx = std::fmod(x + 20.f, 110.f);
    bool column = lx < 22;
    float ax = lx - 66, arch = 30 + 0 * ax;
    bool archTop = y < 30 + (44 - std::sqrt(std::max(0.f, 44 * 44 - ax * ax)));
    bool floor = y > 170;
    if (column || archTop || floor || y < 12) {
      Rgb stone{0.55f, 0.48f, 0.42f};
      float shade = column ? 0.3f + 0.4f * (1 - lx / 22) : 0.35f;
      if (floor) shade = 0.25f + 0.2f * ((x / 32 + y / 8) & 1);
      c = Scale(stone, shade);
      (void)arch;
    }
  });
  return img;
}

// 5: the planet and its moon.
Img PlanetStill() {
  Img img;
  Stars(img, 951);
  Planet(img, 200, 230, 170, true, 952);
  Planet(img, 70, 60, 26, false, 953);
  // A craft crossing, with its engine glow.
  img.Each([&](int x, int y, Rgb& c) {
    float dx = x - 150.f, dy = y - 70.f;
    float along = dx * 0.94f + dy * 0.34f, off = -dx * 0.34f + dy * 0.94f;
    if (along > -14 && along < 14 && std::abs(off) < 3 - along * 0.12f) c = Mix(Rgb{0.75f, 0.65f, 0.4f}, Rgb{1, 1, 0.9f}, off < 0 ? 0.4f : 0.f);
    float g = std::hypot(along + 17, off);
    if (g < 8) c = Add(c, Scale(Rgb{0.4f, 0.7f, 1.f}, 1 - g / 8));
  });
  return img;
}

// 7: the last picture, a sunset. The sun is going under the cloud sea right
// of the temple and the sky is already warm, indigo above to crimson at the
// horizon. Colour 0 is only a thin, broken line of the sun's last light: the
// undersides of dark cloud bars, the cloud sea's crest, the temple's sunward
// edges and glints on the clouds below the sun. Every such pixel lies on the
// edge of a dark silhouette, so while colour 0 is black it is part of the
// dusk; when the show turns it red for good, those edges catch fire.
Img Finale() {
  Img img;
  const int horizon = 150;
  const float sunX = 258, sunY = 154, sunR = 11;
  auto at = [](int x, int y) { return size_t(y) * W + x; };
  std::vector<bool> dark(W * H, false);  // the silhouettes: cloud bars, sea, temple
  img.Each([&](int x, int y, Rgb& c) {
    float t = y / float(horizon);
    const Rgb top{0.04f, 0.03f, 0.13f}, mid{0.30f, 0.06f, 0.30f}, low{0.80f, 0.15f, 0.09f};
    c = t < 0.5f ? Mix(top, mid, SmoothStep(0.f, 0.5f, t)) : Mix(mid, low, SmoothStep(0.5f, 1.f, t));
    float d = std::hypot((x - sunX) / 2.5f, y - sunY);  // the sun's glow, wide along the horizon
    c = Add(c, Scale(Rgb{0.45f, 0.2f, 0.04f}, std::exp(-d / 20.f)));
  });
  // The sun's last sliver; the cloud sea covers the rest.
  img.Each([&](int x, int y, Rgb& c) {
    float d = std::hypot(x - sunX, y - sunY);
    if (d < sunR) c = Mix(Rgb{1.f, 0.6f, 0.2f}, Rgb{1.f, 0.93f, 0.65f}, 1 - d / sunR);
  });
  // Long thin cloud bars, dark against the sky, their undersides lit in
  // broken stretches by the sun below them (more of it nearer the sun).
  struct Bar {
    float cx, cy, half, thick;
  };
  const Bar bars[] = {{60, 127, 52, 4.f},  {214, 121, 62, 3.5f}, {125, 138, 72, 3.f},
                      {292, 137, 42, 3.f}, {28, 112, 36, 2.5f},  {252, 108, 46, 2.5f}};
  for (int n = 0; n < 6; ++n) {
    const Bar& b = bars[n];
    for (int x = std::max(0, int(b.cx - b.half)); x <= std::min(W - 1, int(b.cx + b.half)); ++x) {
      float u = (x - b.cx) / b.half;
      float th = b.thick * (1 - u * u) * (0.6f + 0.8f * Fbm2(x / 320.f, n * 0.1f, 24, 2, 3, 981));
      if (th < 1.f) continue;
      int y0 = int(b.cy - th * 0.6f), y1 = int(b.cy + th * 0.4f);  // rows y0..y1
      for (int y = y0; y <= y1; ++y) {
        img.at(x, y) = Mix(Rgb{0.07f, 0.02f, 0.06f}, Rgb{0.14f, 0.03f, 0.06f}, float(y - y0) / float(y1 - y0 + 1));
        dark[at(x, y)] = true;
      }
      float near = std::exp(-std::abs(x - sunX) / 90.f);
      if (Fbm2(x / 320.f, n * 0.1f + 0.5f, 40, 2, 2, 983) > 0.62f - 0.22f * near) img.zero[at(x, y1)] = true;
    }
  }
  // The cloud sea: dark, its crest lit where it faces the sun.
  for (int x = 0; x < W; ++x) {
    int crest = horizon + int(std::lround(3 * (Fbm2(x / 320.f, 0.3f, 20, 1, 3, 973) - 0.5f) * 2));
    for (int y = crest; y < H; ++y) {
      float k = (y - horizon) / float(H - horizon);
      float n = Fbm2(x / 320.f / (0.3f + k), k, 8, 4, 5, 971);
      img.at(x, y) = Mix(Rgb{0.03f, 0.0f, 0.02f}, Rgb{0.16f, 0.04f, 0.05f}, SmoothStep(0.4f, 0.75f, n) * (1 - 0.6f * k));
      dark[at(x, y)] = true;
    }
    float near = std::exp(-std::abs(x - sunX) / 70.f);
    if (Fbm2(x / 320.f, 0.8f, 48, 1, 2, 975) > 0.6f - 0.3f * near) img.zero[at(x, crest)] = true;
  }
  // Glints on the clouds below the sun: short dashes on every third row,
  // spreading and thinning out towards the viewer.
  for (int y = horizon + 4; y < 190; y += 3) {
    float k = (y - horizon) / float(H - horizon), spread = 10 + 30 * k;
    for (int x = 226; x < W; ++x) {
      int seg = (x + y * 7) / 6, pos = (x + y * 7) % 6;
      float p = std::exp(-std::pow((x - sunX) / spread, 2.f)) * (1 - k);
      if (HashUnit(seg, y, 985) < p && pos < 2 + int(3 * HashUnit(seg, y, 986))) img.zero[at(x, y)] = true;
    }
  }
  // The temple in silhouette, on a scratch picture for its outline; the
  // edges that face the sun across the sky catch its light.
  Img temple;
  Temple(temple, 160, 146, 0.78f, Rgb{0.04f, 0.01f, 0.02f}, Rgb{0.04f, 0.01f, 0.02f}, true);
  auto inTemple = [&](int x, int y) { return temple.p[at(x, y)].r > 0; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (inTemple(x, y)) {
        img.at(x, y) = temple.p[at(x, y)];
        img.zero[at(x, y)] = false;
        dark[at(x, y)] = true;
      }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x + 1 < W; ++x)
      if (inTemple(x, y) && !dark[at(x + 1, y)] && HashUnit(x, y / 3, 987) > 0.3f) img.zero[at(x, y)] = true;
  // The title in the dark sky above the temple, the rest over the clouds.
  Text(img, "VANDREL II", 160, 32, 20, 3.f, Rgb{0.85f, 0.8f, 0.75f}, 0.f);
  Text(img, "ZIRM  1997", 160, 176, 8, 1.5f, Rgb{0.7f, 0.62f, 0.58f}, 0.f);
  Text(img, "THE END", 160, 193, 9, 1.7f, Rgb{0.85f, 0.78f, 0.72f}, 0.f);
  return img;
}

}  // namespace

Bytes EndPictures() {
  std::vector<Img> pics;
  pics.push_back(Title());
  pics.push_back(KnotStill());
  pics.push_back(Credit("CODE", "ZIRM", 0));
  pics.push_back(Gallery());
  pics.push_back(Credit("GRAPHICS", "ZIRM", 1));
  pics.push_back(PlanetStill());
  pics.push_back(Credit("MUSIC", "ZIRM", 2));
  pics.push_back(Finale());
  Bytes out;
  for (const Img& p : pics) {
    Bytes b = Quantize(p);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace gen
