// varn_preview BUNDLE OUTDIR [STEP1 STEP2]: writes every image asset of the
// bundle as PNG files and contact sheets, and renders both scenes from their
// cameras every STEP1 / STEP2 frames (300 and 150 unless given), so the
// content can be looked at without running the show. Reads the bundle's own
// formats, not the generator's structures.
#include "common/png_write.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "scene_render.h"

namespace {

using Bytes = std::vector<uint8_t>;

// RGB image, 3 bytes per pixel, row-major; Set silently drops out-of-range pixels, so the drawing
// code below never clips.
struct Image {
  int w, h;
  std::vector<uint8_t> rgb;
  Image(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3, 0) {}
  void Set(int x, int y, const uint8_t* c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::memcpy(&rgb[(size_t(y) * w + x) * 3], c, 3);
  }
};

// Output directory; main sets it before the first WritePng.
std::string gOut;

// A failure is reported but not fatal, and callers go on to the next file.
bool WritePng(const std::string& name, const Image& img) {
  const std::string path = gOut + "/" + name;
  if (WritePngRgb(path, img.w, img.h, img.rgb)) return true;
  std::fprintf(stderr, "varn_preview: cannot write %s\n", path.c_str());
  return false;
}

// A 6-bit palette as 8-bit RGB.
struct Pal {
  uint8_t c[256][3];
};
// Expands 6-bit components to 8 bits by repeating the top bits: 63 gives 255, 32 gives 130, 0
// stays 0.
Pal FromSix(const uint8_t* p) {
  Pal out;
  for (int i = 0; i < 256; ++i)
    for (int k = 0; k < 3; ++k) {
      uint8_t v = p[i * 3 + k] & 63;
      out.c[i][k] = uint8_t(v << 2 | v >> 4);
    }
  return out;
}

// The whole file in memory plus a name to (offset, size) directory filled by Load.
struct Bundle {
  Bytes data;
  std::map<std::string, std::pair<size_t, size_t>> dir;
  // Exits the program when the asset is absent or its size differs from want, so any later read of
  // want bytes stays inside data.
  const uint8_t* Get(const std::string& name, size_t want) const {
    auto it = dir.find(name);
    if (it == dir.end() || it->second.second != want) {
      std::fprintf(stderr, "varn_preview: asset %s missing or of the wrong size\n", name.c_str());
      std::exit(1);
    }
    return data.data() + it->second.first;
  }
};

uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
uint64_t U64(const uint8_t* p) { return U32(p) | uint64_t(U32(p + 4)) << 32; }

bool Load(const char* path, Bundle& b) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  b.data.assign(std::istreambuf_iterator<char>(in), {});
  // Layout: 8-byte magic, entry count at 8, entries from 16, each 48 bytes: a 32-byte NUL-padded
  // name, a 64-bit offset and a 64-bit size.
  if (b.data.size() < 16 || std::memcmp(b.data.data(), "VARNBNDL", 8) != 0) return false;
  uint32_t n = U32(&b.data[8]);
  // Rejects a count whose table would run past the file; the division keeps the test from
  // overflowing.
  if (n > (b.data.size() - 16) / 48) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = &b.data[16 + 48 * size_t(i)];
    std::string name(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 32));
    uint64_t off = U64(e + 32), size = U64(e + 40);
    // Comparing size with the bytes left after off keeps off + size from overflowing; a repeated
    // name keeps its last entry.
    if (off > b.data.size() || size > b.data.size() - off) return false;
    b.dir[name] = {size_t(off), size_t(size)};
  }
  return true;
}

// Composes part one's palette k as the engine does.
Pal Composed(const Bundle& b, int k) {
  // Entry k picks a base palette and a top palette; PaletteFor uses the same table.
  static const int pairs[10][2] = {{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
  const uint8_t* base = b.Get("BasePalettes", 4 * 768);
  const uint8_t* top = b.Get("TopPalettes", 5 * 768);
  uint8_t p[768];
  // The first 240 colours (720 bytes) come from the base palette and the last 16 (48 bytes) from
  // the top one.
  std::memcpy(p, base + 768 * pairs[k][0], 720);
  std::memcpy(p + 720, top + 768 * pairs[k][1], 48);
  return FromSix(p);
}

// Copies an indexed image through a palette; scale_down n keeps every nth pixel each way, so
// 256x256 with 2 gives 128x128.
void Blit(Image& dst, int ox, int oy, const uint8_t* idx, int w, int h, const Pal& pal, int scale_down = 1) {
  for (int y = 0; y < h / scale_down; ++y)
    for (int x = 0; x < w / scale_down; ++x) dst.Set(ox + x, oy + y, pal.c[idx[size_t(y * scale_down) * w + x * scale_down]]);
}

void Textures(const Bundle& b) {
  const uint8_t* t1 = b.Get("TextureSet1", 81 * 65536);
  const uint8_t* sp = b.Get("SpareTextures", 4 * 65536);
  const uint8_t* t2 = b.Get("TextureSet2", 11 * 65536);
  Pal pal0 = Composed(b, 0);
  for (int k = 0; k < 81; ++k) {
    Image img(256, 256);
    Blit(img, 0, 0, t1 + 65536 * k, 256, 256, pal0);
    char name[64];
    std::snprintf(name, sizeof name, "tex1_%02d.png", k);
    WritePng(name, img);
  }
  // One sheet per palette of the set: every texture at half size.
  for (int p = 0; p < 10; ++p) {
    Pal pal = Composed(b, p);
    // 130-pixel cells hold 128-pixel thumbnails with a gap; 9 columns by 10 rows give 90 cells for
    // 85 textures, the 81 of the set then the 4 spares.
    Image sheet(9 * 130, 10 * 130);
    for (int k = 0; k < 85; ++k) {
      const uint8_t* t = k < 81 ? t1 + 65536 * k : sp + 65536 * (k - 81);
      Blit(sheet, (k % 9) * 130, (k / 9) * 130, t, 256, 256, pal, 2);
    }
    char name[64];
    std::snprintf(name, sizeof name, "sheet_part1_palette%d.png", p);
    WritePng(name, sheet);
  }
  for (int k = 0; k < 4; ++k) {
    Image img(256, 256);
    Blit(img, 0, 0, sp + 65536 * k, 256, 256, pal0);
    WritePng("spare_" + std::to_string(k) + ".png", img);
  }
  Pal p2 = FromSix(b.Get("Part2Palette", 768));
  // Two rows of six 258-pixel cells take the 11 textures at full size.
  Image sheet2(6 * 258, 2 * 258);
  for (int k = 0; k < 11; ++k) {
    Image img(256, 256);
    Blit(img, 0, 0, t2 + 65536 * k, 256, 256, p2);
    char name[64];
    std::snprintf(name, sizeof name, "tex2_%02d.png", k);
    WritePng(name, img);
    Blit(sheet2, (k % 6) * 258, (k / 6) * 258, t2 + 65536 * k, 256, 256, p2);
  }
  WritePng("sheet_part2.png", sheet2);
}

// Draws a 16x16 grid of 14-pixel squares at a 15-pixel pitch, 240 pixels in all, inside a
// 250-pixel cell.
void Swatch(Image& img, int ox, int oy, const Pal& p) {
  for (int i = 0; i < 256; ++i)
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) img.Set(ox + (i % 16) * 15 + x, oy + (i / 16) * 15 + y, p.c[i]);
}

void Palettes(const Bundle& b) {
  Image img(4 * 250, 4 * 250);
  // The ten composed palettes fill cells 0-9 in rows of four; the three single palettes take the
  // free cells of rows two and three.
  for (int k = 0; k < 10; ++k) Swatch(img, (k % 4) * 250, (k / 4) * 250, Composed(b, k));
  Swatch(img, 2 * 250, 2 * 250, FromSix(b.Get("Part2Palette", 768)));
  Swatch(img, 3 * 250, 2 * 250, FromSix(b.Get("Palette", 768)));
  Swatch(img, 0, 3 * 250, FromSix(b.Get("HilitePalette", 768)));
  WritePng("palettes.png", img);
}

void EndPictures(const Bundle& b) {
  // Eight images of 65078 bytes: a 54-byte header, 256 four-byte palette entries and 320x200
  // pixels, 54 + 1024 + 64000.
  const uint8_t* e = b.Get("EndPictures", 8 * 65078);
  Image sheet(4 * 322, 3 * 202);
  // Nine passes: the ninth reuses picture 7 with colour 0 made red.
  for (int k = 0; k < 9; ++k) {
    const uint8_t* f = e + 65078 * std::min(k, 7);
    Pal pal;
    for (int i = 0; i < 256; ++i) {
      // Blue, green, red, reserved; the engine keeps the top six bits.
      for (int c = 0; c < 3; ++c) {
        // Dropping the low two bits before expanding again gives the colour as shown by the
        // engine, not the stored 8-bit value.
        uint8_t v = f[54 + 4 * i + 2 - c] >> 2;
        pal.c[i][c] = uint8_t(v << 2 | v >> 4);
      }
    }
    if (k == 8) {  // the last picture once colour 0 has turned red
      pal.c[0][0] = uint8_t(60 << 2 | 60 >> 4);
      pal.c[0][1] = pal.c[0][2] = 0;
    }
    Image img(320, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) img.Set(x, y, pal.c[f[1078 + size_t(199 - y) * 320 + x]]);
    WritePng(k == 8 ? "end_7_red.png" : "end_" + std::to_string(k) + ".png", img);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        sheet.Set((k % 4) * 322 + x, (k / 4) * 202 + y, &img.rgb[(size_t(y) * 320 + x) * 3]);
  }
  WritePng("sheet_end_pictures.png", sheet);
}

// The font is optional; without it the function returns without writing anything.
void Font(const Bundle& b) {
  auto it = b.dir.find("FontBitmap");
  if (it == b.dir.end()) return;
  const uint8_t* f = b.data.data() + it->second.first;
  size_t size = it->second.second;
  const int s = 4;
  Image img(490 * s, 7 * s + 200);
  uint8_t ink[3] = {255, 255, 255}, cell[2][3] = {{40, 40, 60}, {60, 40, 40}};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 490; ++x) {
      // Bitmap rows are 492 bytes apart after the same 1078-byte lead-in; glyphs are 5 pixels
      // wide, so 490 columns hold 98 glyphs, codes 32 to 129.
      size_t at = 1078 + size_t(y) * 492 + x;
      bool on = at < size && f[at] == 255;
      // Background colours alternate per glyph (x / 5), showing where each 5-pixel slot starts.
      for (int dy = 0; dy < s; ++dy)
        for (int dx = 0; dx < s; ++dx) img.Set(x * s + dx, y * s + dy, on ? ink : cell[(x / 5) % 2]);
    }
  // Sample lines printed as the engine prints them, at 2x.
  const char* lines[] = {">VARN - Vandrel II< V0.1 - ZIRM! - December 97", "Computing palettes...",
                         "Initializing textures...", "Computing Knot...",
                         "The quick brown fox jumps over the lazy dog 0123456789",
                         "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \x7f\x80\x81"};
  uint8_t blue[3] = {0, 0, 40};
  for (int y = 7 * s; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.Set(x, y, blue);
  for (int l = 0; l < 6; ++l) {
    int px = 4, py = 7 * s + 8 + l * 30;
    // Each character advances 5 glyph pixels; only columns 0-3 of a glyph are drawn.
    for (const char* c = lines[l]; *c; ++c, px += 5) {
      int code = uint8_t(*c);
      for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 4; ++k) {
          // Code c starts at column 5 * (c - 32), so 'A' (65) starts at 165.
          size_t at = 1078 + size_t(r) * 492 + 5 * (code - 32) + k;
          // Codes without a glyph are skipped, and reads past the asset's end are ignored.
          if (code < 32 || code > 129 || at >= size || f[at] != 255) continue;
          // Each glyph pixel is drawn as a 3x3 block.
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) img.Set((px + k) * 3 + dx, py + r * 3 + dy, ink);
        }
    }
  }
  WritePng("font.png", img);
}

void Intro(const Bundle& b) {
  // 321600 = 2010 x 160: the fresco is a single 2010-pixel-wide strip.
  const uint8_t* fr = b.Get("Fresque", 321600);
  Pal pal = FromSix(b.Get("Palette", 768));
  Image img(2010, 160);
  Blit(img, 0, 0, fr, 2010, 160, pal);
  WritePng("fresque.png", img);
  // The fresco in four pieces stacked, easier to look at.
  Image parts(512, 4 * 162);
  // Strips start 500 pixels apart but are 512 wide, so neighbours overlap by 12; the fourth one
  // stops at the fresco's end.
  for (int p = 0; p < 4; ++p)
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 512 && p * 500 + x < 2010; ++x) parts.Set(x, p * 162 + y, pal.c[fr[y * 2010 + p * 500 + x]]);
  WritePng("fresque_parts.png", parts);
  // The beam phase's still: the last view, in the screen band.
  Image last(320, 200);
  // 1690 = 2010 - 320, the rightmost 320-wide window, drawn 20 rows down in a 320x200 screen.
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 320; ++x) last.Set(x, 20 + y, pal.c[fr[y * 2010 + 1690 + x]]);
  WritePng("fresque_last_view.png", last);

  // The fresco as the intro lights it: the light table (base colour plus a
  // light ramp colour, nearest palette colour), the spot map bent by the
  // slope map, and caption 0 blended in.
  {
    const uint8_t* p6 = b.Get("Palette", 768);
    const uint8_t* h6 = b.Get("HilitePalette", 768);
    const uint8_t* prof = b.Get("SpotProfile", 323);
    std::vector<uint8_t> light(65536), spot(65536);
    // light[j * 256 + k] is the palette colour nearest, by squared distance over 6-bit components,
    // to colour j plus highlight colour k; ties keep the lowest index.
    for (int j = 0; j < 256; ++j)
      for (int k = 0; k < 256; ++k) {
        int t[3] = {p6[3 * j] + h6[3 * k], p6[3 * j + 1] + h6[3 * k + 1], p6[3 * j + 2] + h6[3 * k + 2]};
        int best = 1 << 30, bi = 0;
        for (int m = 0; m < 256; ++m) {
          int d = 0;
          for (int c = 0; c < 3; ++c) d += (p6[3 * m + c] - t[c]) * (p6[3 * m + c] - t[c]);
          if (d < best) {
            best = d;
            bi = m;
          }
        }
        light[j * 256 + k] = uint8_t(bi);
      }
    // spot is an elliptical light: distance from (128, 158) with x halved and y doubled, clamped
    // to the profile's last entry; j = 228, k = 158 gives d = 50.
    for (int k = 0; k < 256; ++k)
      for (int j = 0; j < 256; ++j) {
        float c = float(j - 128), r = float(k - 158);
        int d = int(std::nearbyint(std::sqrt((0.5f * c) * (0.5f * c) + (2 * r) * (2 * r))));
        spot[k * 256 + j] = prof[std::min(d, 322)];
      }
    // Brightness gradient of the fresco at (y, x); pixels on the border get no slope.
    auto slope = [&](int y, int x, int& dx, int& dy) {
      dx = dy = 0;
      if (y == 0 || y == 159 || x == 0 || x == 2009) return;
      dx = (fr[y * 2010 + x + 1] - fr[y * 2010 + x - 1]) >> 2;
      dy = (fr[(y + 1) * 2010 + x] - fr[(y - 1) * 2010 + x]) >> 1;
    };
    const int views[6] = {0, 330, 600, 1000, 1280, 1690};
    Image sheet(2 * 322, 3 * 162);
    const uint8_t* cap0 = b.Get("Caption0", 256 * 51);
    for (int v = 0; v < 6; ++v) {
      int X = views[v];
      // A copy of this view's 320-pixel window, lit in place.
      std::vector<uint8_t> band(320 * 160);
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; ++x) band[y * 320 + x] = fr[y * 2010 + X + x];
      // Lights rows 0-158 of the middle 256 columns, 32 to 287.
      for (int i = 0; i < 159; ++i)
        for (int j = 0; j < 256; ++j) {
          int dx, dy;
          slope(i, X + 32 + j, dx, dy);
          // dx fills the low byte and dy the high one, so adding s16 moves the spot lookup by dy
          // rows and dx columns modulo 65536: dx = 2, dy = 1 gives 258.
          int s16 = (uint8_t(dx) | uint8_t(dy) << 8);
          int L = spot[(i * 256 + j + s16) & 65535];
          uint8_t& px = band[i * 320 + 32 + j];
          // The pixel's own index is the base colour and the spot value is the light level.
          px = light[px * 256 + L];
        }
      // Caption 0 is added only in the second view, at x 20 and y 100, with its byte used as the
      // light level.
      if (v == 1)
        for (int y = 0; y < 51; ++y)
          for (int x = 0; x < 256; ++x) {
            uint8_t& px = band[(100 + y) * 320 + 20 + x];
            px = light[px * 256 + cap0[y * 256 + x]];
          }
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 320; ++x) sheet.Set((v % 2) * 322 + x, (v / 2) * 162 + y, pal.c[band[y * 320 + x]]);
    }
    WritePng("fresque_lit.png", sheet);
  }

  Pal hil = FromSix(b.Get("HilitePalette", 768));
  const int rows[6] = {51, 23, 25, 30, 29, 25};
  // Each caption at 2x with two blank rows after it; six gaps of 2 make the extra 12.
  Image caps(256 * 2, 2 * (51 + 23 + 25 + 30 + 29 + 25 + 12));
  int y0 = 0;
  for (int k = 0; k < 6; ++k) {
    const uint8_t* c = b.Get("Caption" + std::to_string(k), size_t(256) * rows[k]);
    Image one(256, rows[k]);
    for (int y = 0; y < rows[k]; ++y)
      for (int x = 0; x < 256; ++x) {
        // The single-caption PNGs show the raw bytes as grey.
        uint8_t g[3] = {c[y * 256 + x], c[y * 256 + x], c[y * 256 + x]};
        one.Set(x, y, g);
        // Over a dark stone, lit by the light ramp, as the intro adds it.
        for (int d = 0; d < 4; ++d) caps.Set(x * 2 + d % 2, (y0 + y) * 2 + d / 2, hil.c[c[y * 256 + x]]);
      }
    WritePng("caption_" + std::to_string(k) + ".png", one);
    y0 += rows[k] + 2;
  }
  WritePng("captions.png", caps);
}

// State handed to the renderer's callbacks through a void pointer: the bundle, which part, a flat
// texture of value 70, and the buffer PaletteFor fills.
struct SceneCtx {
  const Bundle* b;
  bool partOne;
  uint8_t solid70[65536];
  uint8_t pal[768];
};

// Maps material slot m to 65536 bytes of texture for the frame, or nullptr for a slot it does not
// know.
const uint8_t* SlotFor(int m, int frame, void* vctx) {
  auto* c = static_cast<SceneCtx*>(vctx);
  const Bundle& b = *c->b;
  if (c->partOne) {
    const uint8_t* t1 = b.Get("TextureSet1", 81 * 65536);
    const uint8_t* sp = b.Get("SpareTextures", 4 * 65536);
    // From these frames on, four part-one slots show the spare textures instead.
    if (m == 34 && frame >= 4614) return sp;
    if (m == 43 && frame >= 6400) return sp + 65536;
    if (m == 40 && frame >= 6400) return sp + 2 * 65536;
    if (m == 36 && frame >= 4386) return sp + 3 * 65536;
    return m >= 0 && m < 81 ? t1 + 65536 * size_t(m) : nullptr;
  }
  const uint8_t* t2 = b.Get("TextureSet2", 11 * 65536);
  if (m >= 0 && m < 5) return t2 + 65536 * size_t(m);
  if (m == 5) return c->solid70;
  // Part two has 11 textures for 12 slots: slot 5 is the flat one and slots 6-11 map to textures
  // 5-10.
  if (m >= 6 && m < 12) return t2 + 65536 * size_t(m - 1);
  return nullptr;
}

// The returned part-one palette lives in ctx.pal, so the next call overwrites it.
const uint8_t* PaletteFor(int frame, void* vctx) {
  auto* c = static_cast<SceneCtx*>(vctx);
  if (!c->partOne) return c->b->Get("Part2Palette", 768);
  static const int starts[10] = {0, 1201, 1801, 2241, 2501, 3173, 4652, 4734, 5201, 6306};
  static const int pairs[10][2] = {{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};
  // k ends at the last segment whose start is at most frame: frame 2300 passes 2241 but not 2501,
  // giving k = 3 and pairs {2, 1}.
  int k = 0;
  while (k < 9 && frame >= starts[k + 1]) ++k;
  std::memcpy(c->pal, c->b->Get("BasePalettes", 4 * 768) + 768 * pairs[k][0], 720);
  std::memcpy(c->pal + 720, c->b->Get("TopPalettes", 5 * 768) + 768 * pairs[k][1], 48);
  return c->pal;
}

// Contact sheets of both scenes from their cameras, every `step` frames.
void Scenes(const Bundle& b, int step1, int step2) {
  for (int part = 1; part <= 2; ++part) {
    SceneCtx ctx{&b, part == 1, {}, {}};
    std::memset(ctx.solid70, 70, sizeof ctx.solid70);
    size_t size = part == 1 ? 3020314 : 526330, ssize = part == 1 ? 461836 : 60010;
    const uint8_t* sc = b.Get(part == 1 ? "SceneFile1" : "SceneFile2", size);
    const uint8_t* st = b.Get(part == 1 ? "VisibilityStream1" : "VisibilityStream2", part == 1 ? 461836 : 60012);
    // A scene file without the leading tag is reported and skipped rather than rendered.
    if (std::memcmp(sc, "PLAY", 4) != 0) {
      std::printf("varn_preview: scene %d not generated yet; no scene sheet\n", part);
      continue;
    }
    SceneInputs in{sc, size, st, ssize, part == 1, SlotFor, PaletteFor, &ctx};
    std::string err;
    // An empty result means failure, and err says why.
    std::vector<SceneView> views = RenderScene(in, part == 1 ? step1 : step2, err);
    if (views.empty()) {
      std::fprintf(stderr, "varn_preview: scene %d: %s\n", part, err.c_str());
      continue;
    }
    const int cols = 6;
    // Rounds up: 13 views take 3 rows of 6.
    int rows = int((views.size() + cols - 1) / cols);
    Image sheet(cols * 322, rows * 202);
    for (size_t i = 0; i < views.size(); ++i) {
      int ox = int(i % cols) * 322, oy = int(i / cols) * 202;
      for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) sheet.Set(ox + x, oy + y, &views[i].rgb[(size_t(y) * 320 + x) * 3]);
      // The frame number, in the engine's font, top left.
      auto it = b.dir.find("FontBitmap");
      // Frame labels use the same glyph offsets as Font and are left out when there is no font.
      std::string label = std::to_string(views[i].frame);
      uint8_t white[3] = {255, 255, 255};
      for (size_t ch = 0; ch < label.size() && it != b.dir.end(); ++ch)
        for (int r = 0; r < 7; ++r)
          for (int k = 0; k < 4; ++k)
            if (b.data[it->second.first + 1078 + size_t(r) * 492 + 5 * size_t(label[ch] - 32) + k] == 255)
              sheet.Set(ox + 2 + int(ch) * 5 + k, oy + 2 + r, white);
    }
    WritePng(part == 1 ? "sheet_scene1.png" : "sheet_scene2.png", sheet);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Takes either no step arguments or both.
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: varn_preview BUNDLE OUTDIR [STEP1 STEP2]\n");
    return 2;
  }
  Bundle b;
  if (!Load(argv[1], b)) {
    std::fprintf(stderr, "varn_preview: %s is not an asset bundle\n", argv[1]);
    return 1;
  }
  // gOut must be set before the writers run; Bundle::Get ends the program if a required asset is
  // missing, so one absent asset stops all later output.
  gOut = argv[2];
  Textures(b);
  Palettes(b);
  EndPictures(b);
  Font(b);
  Intro(b);
  // atoi returns 0 for text that is not a number; the max calls below turn that, and any negative
  // step, into 1.
  int step1 = argc == 5 ? std::atoi(argv[3]) : 300, step2 = argc == 5 ? std::atoi(argv[4]) : 150;
  Scenes(b, std::max(1, step1), std::max(1, step2));
  return 0;
}
