// A smooth stroke typeface for the captions, signs and end pictures: each
// glyph is a few pen strokes (lines and elliptic arcs) on a 10-unit cap
// height, drawn with round pen ends and antialiased by distance.
#pragma once

#include <string_view>

#include "common.h"

namespace gen {

struct Coverage {
  int w = 0, h = 0;
  std::vector<float> a;  // 0..1 ink per pixel
  Coverage(int w_, int h_) : w(w_), h(h_), a(size_t(w_) * h_, 0.f) {}
  float& at(int x, int y) { return a[size_t(y) * w + x]; }
};

// Width in pixels of the text at that cap height (pixels), pen included.
float TextWidth(std::string_view text, float cap, float pen);
// Adds the text's ink to cov (max), the baseline at y, the left edge at x.
// slant shears the glyphs (italic) by that many pixels per pixel of height.
void DrawText(Coverage& cov, std::string_view text, float x, float baseline, float cap, float pen,
              float slant = 0.f);
// Centred horizontally on cx.
void DrawTextCentred(Coverage& cov, std::string_view text, float cx, float baseline, float cap,
                     float pen, float slant = 0.f);

}  // namespace gen
