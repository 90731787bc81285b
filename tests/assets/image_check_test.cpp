// Reads the embedded bundle back with readers written from the stored
// formats (BMP, 6-bit palettes, textures, the intro's data) and checks every
// image asset's format, size and count, and the bundle's placement rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "bundle.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }
float F32(const uint8_t* p) {
  uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

struct Sized {
  const char* name;
  size_t size;
};

TEST(Bundle, EveryAssetHasItsSize) {
  const Sized table[] = {
      {"FontBitmap", 4519},          {"TextureSet1", 81 * 65536},  {"SpareTextures", 4 * 65536},
      {"BasePalettes", 4 * 768},     {"TopPalettes", 5 * 768},     {"Part2Palette", 768},
      {"TextureSet2", 11 * 65536},   {"EndPictures", 8 * 65078},   {"SceneFile1", 3020314},
      {"SceneFile2", 526330},        {"VisibilityStream1", 461836}, {"VisibilityStream2", 60012},
      {"Fresque", 321600},           {"Palette", 768},             {"HilitePalette", 768},
      {"Caption0", 256 * 51},        {"Caption1", 256 * 23},       {"Caption2", 256 * 25},
      {"Caption3", 256 * 30},        {"Caption4", 256 * 29},       {"Caption5", 256 * 25},
      {"SpotProfile", 323},          {"Input", 8 + 4 * 28 + 114 * 12},
      {"ClearFlags", 10000},         {"BlobConstants", 24},        {"AnimTextureList", 16},
      {"AnimTextureCursor", 4},
  };
  for (const Sized& s : table) {
    Asset a = FindAsset(s.name);
    ASSERT_NE(a.data, nullptr) << s.name;
    EXPECT_EQ(a.size, s.size) << s.name;
  }
  EXPECT_EQ(FindAsset("NoSuchAsset").data, nullptr);
  EXPECT_EQ(FindAsset("").data, nullptr);
  EXPECT_EQ(FindAsset("Caption").data, nullptr);
}

TEST(Bundle, TextureSetsSitOn64KBoundariesAndSparesOutsideTheBank) {
  Asset t1 = RequireAsset("TextureSet1"), t2 = RequireAsset("TextureSet2"), sp = RequireAsset("SpareTextures");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t1.data) % 65536, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t2.data) % 65536, 0u);
  // The bank is the 81 slots from the boundary at or below TextureSet1; the
  // spares and part two's set must survive writes to it.
  uintptr_t bank = reinterpret_cast<uintptr_t>(t1.data) & ~uintptr_t(65535), end = bank + 81 * 65536;
  for (Asset a : {sp, t2, RequireAsset("BasePalettes"), RequireAsset("EndPictures")}) {
    uintptr_t p = reinterpret_cast<uintptr_t>(a.data);
    EXPECT_TRUE(p >= end || p + a.size <= bank);
  }
  // The bytes are writable, as the engine moves textures in place.
  uint8_t keep = t1.data[5];
  t1.data[5] = uint8_t(keep + 1);
  EXPECT_EQ(t1.data[5], uint8_t(keep + 1));
  t1.data[5] = keep;
}

TEST(EnginePalettes, SixBitWithTheUnusedPartsZero) {
  Asset base = RequireAsset("BasePalettes"), top = RequireAsset("TopPalettes"), p2 = RequireAsset("Part2Palette");
  for (size_t i = 0; i < base.size; ++i) {
    EXPECT_LE(base.data[i], 63) << i;
    if (i % 768 >= 720) {
      EXPECT_EQ(base.data[i], 0) << i;
    }
  }
  for (size_t i = 0; i < top.size; ++i) {
    EXPECT_LE(top.data[i], 63) << i;
    if (i % 768 >= 48) {
      EXPECT_EQ(top.data[i], 0) << i;
    }
  }
  for (size_t i = 0; i < 768; ++i) EXPECT_LE(p2.data[i], 63);
  // Colour 0 is black in every base palette and part two's; so is colour 0
  // of the top palettes (colour 240 of the composed palettes).
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(base.data[768 * k + c], 0);
  for (int k = 0; k < 5; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(top.data[768 * k + c], 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(p2.data[c], 0);
}

TEST(Textures, MaskedSlotHasTransparentTexelsAndEveryTextureIsUsed) {
  Asset t1 = RequireAsset("TextureSet1"), sp = RequireAsset("SpareTextures"), t2 = RequireAsset("TextureSet2");
  // Slot 3 is the masked material: texel 0x88 is a hole.
  size_t holes = 0;
  for (size_t i = 0; i < 65536; ++i) holes += t1.data[3 * 65536 + i] == 0x88;
  EXPECT_GT(holes, 4000u);
  EXPECT_LT(holes, 62000u);
  // No texture is a flat fill.
  for (Asset a : {t1, sp, t2})
    for (size_t k = 0; k < a.size / 65536; ++k) {
      std::set<uint8_t> seen(a.data + 65536 * k, a.data + 65536 * (k + 1));
      EXPECT_GE(seen.size(), 4u) << k;
    }
}

// Windows BMP, 320 x 200, 8 bits, bottom-up.
// The panorama seen through the windows: a 640x400 view shows 100 rows more
// above the same look than a 320x200 one, and above the image's top row
// only that row's first texel, repeated (and, past column 255, the image's
// first rows again). So the top row is one colour, and the high clouds
// (the cloud ramp, colours 176-191) reach up close to it.
TEST(Textures, ThePanoramasTopRowIsOneColourAndCloudsReachUpToIt) {
  const uint8_t* sky = RequireAsset("TextureSet1").data + 65 * 65536;
  for (int x = 0; x < 256; ++x) EXPECT_EQ(sky[x], sky[0]) << "column " << x;
  int cloud = 0;
  for (int y = 4; y < 24; ++y)
    for (int x = 0; x < 256; ++x) cloud += sky[y * 256 + x] >= 176 && sky[y * 256 + x] <= 191;
  EXPECT_GE(cloud * 10, 20 * 256) << "a tenth of rows 4-23 is cloud";
}

// The metaball (slot 77, drawn 65% over what lies behind it) against the
// walls of its hall (slot 20), in the light of the hall's chapter (base
// palette 3): at least twice as bright, and warm where the stone is not.
TEST(Textures, TheMetaballStandsOutOfItsHallsWalls) {
  const uint8_t* set = RequireAsset("TextureSet1").data;
  const uint8_t* pal = RequireAsset("BasePalettes").data + 3 * 768;
  auto mean = [&](int slot) {
    double m[3] = {0, 0, 0};
    int n = 0;
    for (int i = 0; i < 65536; ++i) {
      int c = set[slot * 65536 + i];
      if (c >= 240) continue;  // the chapter's accents, not the base's
      for (int k = 0; k < 3; ++k) m[k] += pal[3 * c + k];
      n++;
    }
    std::array<double, 3> r{};
    for (int k = 0; k < 3; ++k) r[k] = m[k] / std::max(n, 1);
    return r;
  };
  auto blob = mean(77), wall = mean(20);
  std::array<double, 3> seen{};
  for (int k = 0; k < 3; ++k) seen[k] = blob[k] * 0.65 + wall[k] * 0.35;
  auto luma = [](const std::array<double, 3>& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; };
  EXPECT_GE(luma(seen), 2 * luma(wall));
  EXPECT_GE(seen[0], 1.5 * seen[2]);
  EXPECT_LT(wall[0], 1.5 * wall[2]);
}

TEST(EndPictures, EightCompleteBitmapsWithBlackColourZero) {
  Asset a = RequireAsset("EndPictures");
  for (int k = 0; k < 8; ++k) {
    const uint8_t* b = a.data + 65078 * k;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b + 2), 65078u);
    EXPECT_EQ(U32(b + 10), 1078u);
    EXPECT_EQ(U32(b + 14), 40u);
    EXPECT_EQ(I32(b + 18), 320);
    EXPECT_EQ(I32(b + 22), 200);
    EXPECT_EQ(U16(b + 26), 1);
    EXPECT_EQ(U16(b + 28), 8);
    EXPECT_EQ(U32(b + 30), 0u);
    EXPECT_EQ(U32(b + 34), 64000u);
    EXPECT_EQ(U32(b + 46), 0u);
    EXPECT_EQ(U32(b + 50), 0u);
    // Entry 0 (blue, green, red, reserved) is black.
    EXPECT_EQ(b[54], 0);
    EXPECT_EQ(b[55], 0);
    EXPECT_EQ(b[56], 0);
    std::set<uint8_t> used(b + 1078, b + 65078);
    EXPECT_GT(used.size(), 32u) << k;
  }
  // The last picture keeps colour 0 on screen: it must use it, to show the red.
  const uint8_t* last = a.data + 65078 * 7 + 1078;
  size_t zeros = 0;
  for (int i = 0; i < 64000; ++i) zeros += last[i] == 0;
  EXPECT_GT(zeros, 300u);
}

// When colour 0 turns red for good, the last picture's red is the sun's last
// light on the edges of its silhouettes, not a band: colour 0 is a few thin
// lines low in the picture, each pixel next to a darker silhouette pixel (so
// that while black it is part of the silhouette), and where the red meets
// open sky, that sky is already warm.
TEST(EndPictures, TheLastPicturesRedIsARimOnItsSilhouettes) {
  Asset a = RequireAsset("EndPictures");
  const uint8_t* b = a.data + 65078 * 7;
  const uint8_t* pal = b + 54;  // blue, green, red, reserved
  auto at = [&](int x, int y) { return b[1078 + (199 - y) * 320 + x]; };  // stored bottom row first
  auto isDark = [&](int i) { return i != 0 && std::max({pal[4 * i], pal[4 * i + 1], pal[4 * i + 2]}) <= 64; };
  int zeros = 0, solid = 0, loose = 0, sky = 0, skyWarm = 0;
  long rowsSum = 0;
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (at(x, y) != 0) continue;
      zeros++;
      rowsSum += y;
      int zeroNext = 0, out = 0;
      bool onDark = false;
      for (int d = 0; d < 4; ++d) {
        int nx = x + dx[d], ny = y + dy[d];
        if (nx < 0 || ny < 0 || nx >= 320 || ny >= 200) {
          out++;
          continue;
        }
        int c = at(nx, ny);
        zeroNext += c == 0;
        onDark = onDark || isDark(c);
        if (c != 0 && !isDark(c)) {
          const uint8_t* p = pal + 4 * c;
          sky++;
          skyWarm += p[2] >= 2 * p[1] && p[2] >= 2 * p[0] && p[2] >= 96;
        }
      }
      solid += zeroNext + out == 4;
      loose += !onDark;
    }
  EXPECT_GT(zeros, 300);
  EXPECT_LE(zeros, 64000 / 40) << "a rim, not a band";
  EXPECT_EQ(solid, 0) << "colour 0 pixels inside a colour 0 area";
  EXPECT_EQ(loose, 0) << "colour 0 pixels off the silhouettes' edges";
  ASSERT_GT(zeros, 0);
  EXPECT_GT(rowsSum / zeros, 100) << "the red lies low";
  ASSERT_GT(sky, 0);
  EXPECT_GE(skyWarm * 10, sky * 8);
}

TEST(Font, StripOfNinetyEightGlyphsTopRowFirst) {
  Asset a = RequireAsset("FontBitmap");
  const uint8_t* b = a.data;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b + 2), 4030u);
  EXPECT_EQ(U32(b + 10), 1078u);
  EXPECT_EQ(I32(b + 18), 490);
  EXPECT_EQ(I32(b + 22), 7);
  EXPECT_EQ(U16(b + 28), 8);
  EXPECT_EQ(U32(b + 30), 0u);
  auto pix = [&](int row, int col) { return b[1078 + 492 * row + col]; };
  for (int c = 32; c <= 129; ++c) {
    int ink = 0;
    for (int r = 0; r < 7; ++r) {
      for (int k = 0; k < 5; ++k) {
        size_t at = 1078 + 492 * size_t(r) + 5 * size_t(c - 32) + k;
        if (at >= a.size) continue;  // the last row's tail lies past the strip
        uint8_t v = pix(r, 5 * (c - 32) + k);
        EXPECT_TRUE(v == 0 || v == 255);
        if (k == 4) {
          EXPECT_EQ(v, 0) << "code " << c;
        }
        ink += v == 255;
      }
    }
    if (c == 32) {
      EXPECT_EQ(ink, 0);
    } else {
      EXPECT_GT(ink, 0) << "code " << c;
    }
  }
  // Row 6 is for descenders only: none of the capitals reaches it.
  for (int c = 'A'; c <= 'Z'; ++c)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pix(6, 5 * (c - 32) + k), 0) << char(c);
  // Top row first: 'T' has its bar on the first stored row.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pix(0, 5 * ('T' - 32) + k), 255);
  // Two glyphs never look alike.
  std::set<std::string> shapes;
  for (int c = 32; c <= 129; ++c) {
    std::string s;
    for (int r = 0; r < 7; ++r)
      for (int k = 0; k < 4; ++k) {
        size_t at = 1078 + 492 * size_t(r) + 5 * size_t(c - 32) + k;
        s += at < a.size && b[at] ? '#' : '.';
      }
    shapes.insert(s);
  }
  EXPECT_EQ(shapes.size(), 98u);
}

TEST(IntroPalettes, PaletteHasDistinctColoursAndHiliteRisesThroughItsCheckpoints) {
  Asset p = RequireAsset("Palette"), h = RequireAsset("HilitePalette");
  std::set<uint32_t> colours;
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_LE(p.data[3 * i + c], 63);
    colours.insert(uint32_t(p.data[3 * i] << 16 | p.data[3 * i + 1] << 8 | p.data[3 * i + 2]));
  }
  EXPECT_EQ(colours.size(), 256u);
  EXPECT_EQ(p.data[0] | p.data[1] | p.data[2], 0);  // the band's border rows show colour 0
  // Light level 0 leaves every base colour as it is: the nearest colour to
  // colour c plus the black of light level 0 is c itself, lowest index first.
  for (int c = 0; c < 256; ++c) {
    int best = 1 << 30, at = -1;
    for (int m = 0; m < 256; ++m) {
      int d = 0;
      for (int k = 0; k < 3; ++k) {
        int t = p.data[3 * c + k] + h.data[k];
        d += (p.data[3 * m + k] - t) * (p.data[3 * m + k] - t);
      }
      if (d < best) {
        best = d;
        at = m;
      }
    }
    EXPECT_EQ(at, c);
  }
  const int at[9] = {0, 32, 64, 96, 128, 160, 192, 224, 255};
  const int want[9][3] = {{0, 0, 0},    {9, 6, 0},    {21, 15, 2},  {33, 25, 5},  {44, 37, 11},
                          {54, 47, 19}, {61, 56, 30}, {63, 62, 45}, {63, 63, 63}};
  for (int k = 0; k < 9; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(h.data[3 * at[k] + c], want[k][c]) << at[k];
  for (int i = 1; i < 256; ++i)
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(h.data[3 * i + c], 63);
      EXPECT_GE(h.data[3 * i + c], h.data[3 * (i - 1) + c]) << i;
    }
}

// The beams light the fresco's last view through the light table: each
// pixel takes the palette's colour nearest to its own plus the light's.
// Over the blue field, dim and middling light must come out warm and
// brighter than the field (fire), not as a grey-brown of the stone's.
TEST(IntroPalettes, BeamLightOverTheLastViewsFieldIsWarm) {
  Asset p = RequireAsset("Palette"), h = RequireAsset("HilitePalette"), f = RequireAsset("Fresque");
  auto lit = [&](int g, int level) {
    int best = 1 << 30, at = 0;
    for (int m = 0; m < 256; ++m) {
      int d = 0;
      for (int k = 0; k < 3; ++k) {
        int t = p.data[3 * g + k] + h.data[3 * level + k];
        d += (p.data[3 * m + k] - t) * (p.data[3 * m + k] - t);
      }
      if (d < best) best = d, at = m;
    }
    return at;
  };
  std::set<int> field;  // the bluish colours of the last view
  for (int y = 0; y < 160; ++y)
    for (int x = 2010 - 320; x < 2010; ++x) {
      int g = f.data[y * 2010 + x];
      if (p.data[3 * g + 2] > p.data[3 * g]) field.insert(g);
    }
  ASSERT_FALSE(field.empty());
  for (int level : {48, 64, 96, 128}) {
    int warm = 0;
    for (int g : field) {
      const uint8_t* c = p.data + 3 * lit(g, level);
      const uint8_t* b = p.data + 3 * g;
      warm += c[0] >= c[2] * 2 && c[0] + c[1] + c[2] > b[0] + b[1] + b[2];
    }
    EXPECT_GE(warm * 10, int(field.size()) * 9) << "level " << level;
  }
}

TEST(IntroImages, FrescoAndCaptions) {
  Asset f = RequireAsset("Fresque");
  std::set<uint8_t> used(f.data, f.data + f.size);
  EXPECT_GT(used.size(), 64u);
  const int rows[6] = {51, 23, 25, 30, 29, 25};
  for (int k = 0; k < 6; ++k) {
    Asset c = RequireAsset("Caption" + std::to_string(k));
    int maxv = 0;
    for (size_t i = 0; i < c.size; ++i) {
      EXPECT_LE(c.data[i], 252);
      maxv = std::max<int>(maxv, c.data[i]);
    }
    EXPECT_GE(maxv, 240) << k;
    // Empty around the edges: nothing is cut off.
    for (int x = 0; x < 256; ++x) {
      EXPECT_EQ(c.data[x], 0) << k;
      EXPECT_EQ(c.data[256 * (rows[k] - 1) + x], 0) << k;
    }
    for (int y = 0; y < rows[k]; ++y) {
      EXPECT_EQ(c.data[256 * y], 0) << k;
      EXPECT_EQ(c.data[256 * y + 255], 0) << k;
    }
  }
  // Caption k fades out where caption k + 1 fades in: no pixel may carry both.
  for (int k = 0; k < 5; ++k) {
    Asset a = RequireAsset("Caption" + std::to_string(k)), b = RequireAsset("Caption" + std::to_string(k + 1));
    int shared = 0;
    for (int y = 0; y < std::min(rows[k], rows[k + 1]); ++y)
      for (int x = 0; x < 256; ++x) shared += a.data[256 * y + x] != 0 && b.data[256 * y + x] != 0;
    EXPECT_EQ(shared, 0) << "captions " << k << " and " << k + 1;
  }
}

TEST(IntroData, SpotProfileAndBeamPaths) {
  Asset s = RequireAsset("SpotProfile");
  const uint8_t head[8] = {78, 77, 77, 77, 77, 76, 76, 75};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.data[i], head[i]);
  EXPECT_EQ(s.data[18], 64);
  EXPECT_EQ(s.data[63], 2);
  EXPECT_EQ(s.data[64], 1);
  for (size_t i = 65; i < s.size; ++i) EXPECT_EQ(s.data[i], 0);

  Asset in = RequireAsset("Input");
  ASSERT_EQ(U32(in.data), 4u);
  ASSERT_EQ(U32(in.data + 4), 120u);
  const uint32_t first[4] = {0, 13, 37, 88}, count[4] = {13, 24, 51, 26};
  const float length[4] = {116.27044f, 171.11642f, 480.79562f, 275.21552f};
  const int ends[4][4] = {{161, 38, 160, 38}, {116, 124, 116, 124}, {222, 143, 220, 145}, {154, 87, 152, 88}};
  for (int p = 0; p < 4; ++p) {
    const uint8_t* rec = in.data + 8 + 28 * p;
    EXPECT_EQ(U32(rec), first[p]);
    EXPECT_EQ(U32(rec + 4), count[p]);
    EXPECT_EQ(U32(rec + 8), 0u);
    EXPECT_NEAR(F32(rec + 12), length[p], 2e-4f);
    EXPECT_EQ(F32(rec + 16), 0.f);
    EXPECT_EQ(F32(rec + 20), 0.f);
    EXPECT_EQ(U32(rec + 24), 0u);
    const uint8_t* v = in.data + 120 + 12 * first[p];
    EXPECT_EQ(I32(v), ends[p][0]);
    EXPECT_EQ(I32(v + 4), ends[p][1]);
    const uint8_t* last = v + 12 * (count[p] - 1);
    EXPECT_EQ(I32(last), ends[p][2]);
    EXPECT_EQ(I32(last + 4), ends[p][3]);
    float sum = 0;
    for (uint32_t j = 0; j + 1 < count[p]; ++j) {
      const uint8_t* a = v + 12 * j;
      float dx = float(I32(a + 12) - I32(a)), dy = float(I32(a + 16) - I32(a + 4));
      EXPECT_EQ(F32(a + 8), std::sqrt(dx * dx + dy * dy));
      sum += F32(a + 8);
    }
    EXPECT_EQ(sum, F32(rec + 12));
  }
}

TEST(EngineTables, AnimatedTexturesClearFlagsAndBlobConstants) {
  Asset l = RequireAsset("AnimTextureList");
  EXPECT_EQ(I32(l.data), 60);
  EXPECT_EQ(I32(l.data + 4), 79);
  EXPECT_EQ(I32(l.data + 8), 80);
  EXPECT_EQ(I32(l.data + 12), -1);
  EXPECT_EQ(U32(RequireAsset("AnimTextureCursor").data), 0u);
  Asset c = RequireAsset("ClearFlags");
  for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(c.data[i], 0);
  Asset b = RequireAsset("BlobConstants");
  EXPECT_EQ(F32(b.data), 0.0f);
  EXPECT_EQ(F32(b.data + 4), 20.0f);
  EXPECT_EQ(F32(b.data + 8), 0.0313971f);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(F32(b.data + 4 * i), 0.0f);
}

TEST(BundleDeathTest, RequireAssetOfAMissingNameIsFatal) {
  EXPECT_DEATH(RequireAsset("NoSuchAsset"), "NoSuchAsset");
}

}  // namespace
