// The frame detectors of varn_scan, kept apart from the show so that tests
// can feed them small made-up frames.
//
// Two kinds of frame: an index frame is the engine's 8-bit back buffer (one
// palette index a pixel); a colour frame is what the screen shows, one
// 0xRRGGBB word a pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace scan {

// Two colours differ when one channel moves by more than this (of 255):
// well above a fade step or a shade step of a ramp, well below a change of
// surface.
constexpr int kColourStep = 48;
constexpr int kPopMarginDivisor = 26;
constexpr double kPopMovedRatio = 1.0;

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
  bool empty() const { return x1 < x0; }
  void add(int x, int y);
  void add(const Box& b);
};

// Branch-free, so that loops over frames vectorise.
inline bool Differ(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return (dr > kColourStep) | (dr < -kColourStep) | (dg > kColourStep) | (dg < -kColourStep) | (db > kColourStep) |
         (db < -kColourStep);
}

// Holes of a part-one index frame: colour-0 pixels, that is pixels no face
// covered (the back buffer is cleared to 0 before every frame and the scene
// has no colour-0 surface), leaving out the last row and column, which the
// rasteriser never fills. Blobs are 4-connected groups; `largest` is the
// biggest blob's area.
struct Holes {
  int64_t pixels = 0;
  int blobs = 0;
  int64_t largest = 0;
  Box box;
};
Holes FindHoles(const uint8_t* index, int w, int h);

// Pixels that show something for one tick only: `mid` differs from both
// neighbours while the neighbours agree. Only the solid part counts (pixels
// whose eight neighbours are such pixels too), so that a thin edge or a
// texel crawling across the screen is not taken for a pop; and of that, only
// the groups around which (their bounding box with a margin of the larger
// side / 26) no more pixels change from `before` to `after` than there are
// pop pixels, so that a feature moving faster than its own width is not
// either.
struct Pop {
  int64_t area = 0;  // solid pixels
  Box box;
};
Pop FindPop(const uint32_t* before, const uint32_t* mid, const uint32_t* after, int w, int h);

// The share of pixels (0 to 1) that differ between two colour frames.
double ChangedShare(const uint32_t* a, const uint32_t* b, int64_t n);

// The share of pixels (0 to 1) where a channel moves by more than 24 of 255:
// how much of the picture is in motion, finer than a cut's measure.
double MovingShare(const uint32_t* a, const uint32_t* b, int64_t n);

// How many pixels of a frame are pure black (0x000000).
int64_t BlackPixels(const uint32_t* rgb, int64_t n);

// How many pixels of an index frame use colours lo to hi.
int64_t ColourPixels(const uint8_t* index, int64_t n, int lo, int hi);

}  // namespace scan
