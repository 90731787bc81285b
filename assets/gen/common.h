// Shared helpers of the asset generator: a seeded random source, tileable
// noise, palettes and little-endian writers. Everything here is
// deterministic: the same seed gives the same bytes on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  float r, g, b;
};

inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Rgb Mix(Rgb a, Rgb b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }
inline Rgb Scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb Mul(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline float SmoothStep(float a, float b, float x) {
  float t = Clamp01((x - a) / (b - a));
  return t * t * (3.f - 2.f * t);
}

// splitmix64: a small, well-mixed generator; the standard library's
// distributions are not portable byte for byte, so none are used.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t Next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }  // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Unit(); }
  int Int(int n) { return int(Next() % uint64_t(n)); }
};

inline uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}
inline float HashUnit(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

// Value noise on a lattice of period (px, py) cells: tiles seamlessly.
inline float ValueNoise(float x, float y, int px, int py, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int i, int j) {
    int a = ((i % px) + px) % px, b = ((j % py) + py) % py;
    return HashUnit(a, b, seed);
  };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// Fractal noise over a square of `size` units that tiles with that size;
// `cells` lattice cells across at the first octave. Result about 0..1.
inline float Fbm(float u, float v, int cells, int octaves, uint32_t seed, float gain = 0.5f) {
  float sum = 0, amp = 1, norm = 0;
  int c = cells;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(u * c, v * c, c, c, seed + o * 101);
    norm += amp;
    amp *= gain;
    c *= 2;
  }
  return sum / norm;
}

// Same, stretched: cx cells across, cy down (both tile).
inline float Fbm2(float u, float v, int cx, int cy, int octaves, uint32_t seed, float gain = 0.5f) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(u * cx, v * cy, cx, cy, seed + o * 101);
    norm += amp;
    amp *= gain;
    cx *= 2;
    cy *= 2;
  }
  return sum / norm;
}

inline void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void PutFloat(Bytes& b, size_t at, float f) {
  uint32_t v;
  static_assert(sizeof v == sizeof f);
  __builtin_memcpy(&v, &f, 4);
  Put32(b, at, v);
}

// A 6-bit palette component from a 0..1 value.
inline uint8_t Six(float v) { return uint8_t(std::lround(Clamp01(v) * 63.f)); }

}  // namespace gen
