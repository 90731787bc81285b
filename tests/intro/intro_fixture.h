// Test inputs for the intro: the spot profile and the beam paths as the show
// has them, and a small synthetic fresco, palettes and captions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "intro/intro.h"

namespace intro_test {

// Spot brightness by profile step, from 78 at the centre down to 1 at step 64.
inline const uint8_t kSpotProfileHead[65] = {
    78, 77, 77, 77, 77, 76, 76, 75, 75, 74, 73, 72, 71, 70, 69, 68, 67, 66, 64, 63, 62, 60,
    59, 57, 55, 54, 52, 51, 49, 47, 46, 44, 42, 41, 39, 37, 36, 34, 32, 31, 29, 27, 26, 24,
    23, 21, 20, 19, 17, 16, 15, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  2,  1};

inline std::vector<uint8_t> SpotProfile() {
  // Entries 65 to 322 stay zero, so any point further out is dark.
  std::vector<uint8_t> p(323, 0);
  std::memcpy(p.data(), kSpotProfileHead, 65);
  return p;
}

struct Pt {
  int x, y;
};
inline const std::vector<std::vector<Pt>>& Paths() {
  static const std::vector<std::vector<Pt>> paths = {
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
       {86, 95},  {89, 98},  {103, 101}, {116, 101}, {118, 98}, {119, 92}, {114, 87},  {152, 88}}};
  return paths;
}

// memcpy lets a value of any type be written at any byte offset, aligned or not, in host byte
// order.
template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T v) {
  std::memcpy(out.data() + at, &v, sizeof v);
}

// The path data: a head, one 28-byte face record per path, then the vertices.
inline std::vector<uint8_t> Input(const std::vector<std::vector<Pt>>& paths = Paths()) {
  size_t vertices = 0;
  for (const auto& p : paths) vertices += p.size();
  // The vertex area starts at byte 120, which holds the 8-byte head plus four 28-byte face records
  // (8 + 4 × 28).
  std::vector<uint8_t> out(120 + vertices * 12, 0);
  Put<uint32_t>(out, 0, uint32_t(paths.size()));
  Put<uint32_t>(out, 4, 120);
  uint32_t first = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto& p = paths[i];
    float length = 0.0f;
    for (size_t v = 0; v < p.size(); ++v) {
      float d = 0.0f;
      if (v + 1 < p.size()) {
        const int dx = p[v + 1].x - p[v].x, dy = p[v + 1].y - p[v].y;
        // For example, (161,38) to (169,40) gives √(64 + 4) ≈ 8.25. The last vertex keeps distance
        // 0, and the face's length is the sum of the distances.
        d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        length += d;
      }
      // Each vertex takes 12 bytes: x and y as int32, then the float distance to the next vertex.
      const size_t at = 120 + (first + v) * 12;
      Put<int32_t>(out, at, p[v].x);
      Put<int32_t>(out, at + 4, p[v].y);
      Put<float>(out, at + 8, d);
    }
    // A face record holds the first vertex index at +0, the vertex count at +4 and the path length
    // at +12. Its other bytes stay zero.
    const size_t face = 8 + i * 28;
    Put<uint32_t>(out, face, first);
    Put<uint32_t>(out, face + 4, uint32_t(p.size()));
    Put<float>(out, face + 12, length);
    first += uint32_t(p.size());
  }
  return out;
}

// 256 distinct colours.
inline std::vector<uint8_t> Palette() {
  std::vector<uint8_t> p(768);
  for (int m = 0; m < 256; ++m) {
    p[m * 3] = uint8_t(m % 64);
    p[m * 3 + 1] = uint8_t((m / 64) * 15 + (m % 7));
    p[m * 3 + 2] = uint8_t((m * 5) % 64);
  }
  return p;
}

// The light ramp through its checkpoints, each channel never falling.
inline std::vector<uint8_t> HilitePalette() {
  static const int kAt[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  static const int kRgb[9][3] = {{0, 0, 0},    {9, 6, 0},    {21, 15, 2},  {33, 25, 5},  {44, 37, 11},
                                 {54, 47, 19}, {61, 56, 30}, {63, 62, 45}, {63, 63, 63}};
  std::vector<uint8_t> h(768);
  for (int k = 0; k < 256; ++k) {
    int s = 0;
    while (s < 7 && k > kAt[s + 1]) ++s;
    for (int c = 0; c < 3; ++c) {
      const int a = kRgb[s][c], b = kRgb[s + 1][c];
      h[k * 3 + c] = uint8_t(a + (b - a) * (k - kAt[s]) / (kAt[s + 1] - kAt[s]));
    }
  }
  return h;
}

inline std::vector<uint8_t> Fresque() {
  std::vector<uint8_t> f(size_t{kFresqueWidth} * kFresqueHeight);
  for (int y = 0; y < kFresqueHeight; ++y)
    for (int x = 0; x < kFresqueWidth; ++x)
      f[y * kFresqueWidth + x] = uint8_t((x / 7 + y / 5) % 64 + ((x / 100) % 4) * 64);
  return f;
}

inline std::vector<uint8_t> Caption(int rows, int seed) {
  std::vector<uint8_t> c(size_t(rows) * 256, 0);
  // A two-row margin at the top and bottom and eight columns at each side stay zero. Other texels
  // lie below 253.
  for (int y = 2; y < rows - 2; ++y)
    for (int x = 8; x < 248; ++x)
      if (((x / 6 + y / 3 + seed) % 3) == 0) c[y * 256 + x] = uint8_t((x * 7 + y * 13 + seed) % 253);
  return c;
}

// Everything the intro reads, kept alive for a test process.
struct Data {
  std::vector<uint8_t> fresque = Fresque(), palette = Palette(), hilite = HilitePalette(),
                       spot = SpotProfile(), input = Input();
  // The vectors own the bytes, while assets holds bare pointers into them, so a Data must stay
  // alive as long as its assets are read.
  std::vector<uint8_t> captions[6];
  IntroAssets assets;
  Data() {
    // The row count of each caption, which also sets the size of its pixel block.
    static const int kRows[6] = {51, 23, 25, 30, 29, 25};
    assets.Fresque = fresque.data();
    assets.Palette = palette.data();
    assets.HilitePalette = hilite.data();
    for (int i = 0; i < 6; ++i) {
      captions[i] = Caption(kRows[i], i);
      assets.TextTable[i] = {uint32_t(kRows[i]), captions[i].data()};
    }
    assets.SpotProfile = spot.data();
    assets.Input = input.data();
    assets.InputSize = input.size();
  }
};

// The whole precalculation on a fresh program state (other tests reuse the
// work area, so it is built anew each time).
inline Data& Prepared() {
  // Built once and never destroyed, so the asset pointers stay valid for every later test in the
  // process.
  static Data* data = new Data;
  // The work area and statics are cleared before each PrepareIntro, because other tests change
  // them.
  std::memset(PaletteVaretumi, 0, kWorkAreaSize);
  Intro = IntroStatics{};
  PrepareIntro(data->assets);
  return *data;
}

}  // namespace intro_test
