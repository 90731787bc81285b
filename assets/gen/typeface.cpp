/*
 * Turns a table of pen strokes into line segments once, then rasterises text into a Coverage
 * buffer by distance to those segments. Glyphs() parses every definition into unit-space segments
 * on first use and caches them. TextWidth and DrawText walk the same advance rule (glyph width,
 * gap, pen), so a measured width matches what is drawn. DrawText scales and shears each glyph's
 * segments into pixels and inks each pixel of its padded box by its distance to the nearest
 * segment. DrawTextCentred measures first, then draws.
 */
#include "typeface.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace gen {
namespace {

// A straight piece of a stroke, in units on the 10-unit cap grid with y down in glyphs, or in
// pixels once DrawText has mapped it.
struct Seg {
  float x0, y0, x1, y1;
};
struct Glyph {
  // Advance width in units, excluding the gap and pen that are added after it.
  float width = 0;
  std::vector<Seg> segs;
};

// Strokes: polylines split by ';'; a polyline is points "x,y" and arcs
// "a cx,cy,rx,ry,from,to" (degrees, y down, 0 = right, 90 = down).
struct Def {
  char c;
  float width;
  const char* strokes;
};
// A width of 0 suits a single vertical stroke: its advance is then only the gap plus the pen.
const Def kDefs[] = {
    {'A', 6.4f, "0,10 3.2,0 6.4,10;1.2,6.6 5.2,6.6"},
    {'B', 5.6f, "0,10 0,0 3,0 a3,2.5,2.4,2.5,-90,90 3,5 0,5;3,5 a3.2,7.5,2.6,2.5,-90,90 3.2,10 0,10"},
    {'C', 6.0f, "a3.3,5,3.3,5,-40,-320"},
    {'D', 6.0f, "0,0 0,10 2,10 a2,5,4,5,90,-90 2,0 0,0"},
    {'E', 5.0f, "5,0 0,0 0,10 5,10;0,5 4,5"},
    {'F', 5.0f, "5,0 0,0 0,10;0,5 4,5"},
    {'G', 6.4f, "a3.3,5,3.3,5,-40,-360 6.6,5 3.8,5;6.6,5 6.6,9.2"},
    {'H', 6.0f, "0,0 0,10;6,0 6,10;0,5 6,5"},
    {'I', 0.0f, "0,0 0,10"},
    {'J', 4.4f, "4.4,0 4.4,7.2 a2.2,7.2,2.2,2.8,0,180"},
    {'K', 5.6f, "0,0 0,10;5.6,0 0,6.4;1.9,4.5 5.8,10"},
    {'L', 5.0f, "0,0 0,10 5,10"},
    {'M', 7.4f, "0,10 0,0 3.7,7.6 7.4,0 7.4,10"},
    {'N', 6.0f, "0,10 0,0 6,10 6,0"},
    {'O', 6.8f, "a3.4,5,3.4,5,0,360"},
    {'P', 5.6f, "0,10 0,0 3,0 a3,2.7,2.6,2.7,-90,90 3,5.4 0,5.4"},
    {'Q', 6.8f, "a3.4,5,3.4,5,0,360;4,7 6.8,10.4"},
    {'R', 5.8f, "0,10 0,0 3,0 a3,2.7,2.6,2.7,-90,90 3,5.4 0,5.4;2.8,5.4 5.8,10"},
    {'S', 5.8f, "a2.9,2.5,2.8,2.5,-25,-270;a2.9,7.5,3,2.5,-90,155"},
    {'T', 6.0f, "0,0 6,0;3,0 3,10"},
    {'U', 6.0f, "0,0 0,7 a3,7,3,3,180,0 6,0"},
    {'V', 6.4f, "0,0 3.2,10 6.4,0"},
    {'W', 9.0f, "0,0 2.2,10 4.5,1.5 6.8,10 9,0"},
    {'X', 6.0f, "0,0 6,10;6,0 0,10"},
    {'Y', 6.0f, "0,0 3,5 6,0;3,5 3,10"},
    {'Z', 6.0f, "0,0 6,0 0,10 6,10"},
    {'0', 5.4f, "a2.7,5,2.7,5,0,360"},
    {'1', 3.0f, "0,2 3,0 3,10"},
    {'2', 5.6f, "a2.8,2.9,2.8,2.9,-165,25 0,10 5.8,10"},
    {'3', 5.4f, "a2.6,2.5,2.6,2.5,-155,90;a2.6,7.4,2.9,2.6,-90,155"},
    {'4', 6.0f, "4.6,10 4.6,0 0,7 6,7"},
    {'5', 5.6f, "5.4,0 0.8,0 0.3,4.8 a2.7,7,2.9,3,-125,155"},
    {'6', 5.6f, "a2.8,7,2.8,3,0,360;0,7 a5.6,7,5.6,7,180,245"},
    {'7', 5.6f, "0,0 5.6,0 2,10"},
    {'8', 5.6f, "a2.8,2.5,2.4,2.5,0,360;a2.8,7.4,2.8,2.6,0,360"},
    {'9', 5.6f, "a2.8,3,2.8,3,0,360;5.6,3 a0,3,5.6,7,0,65"},
    {'.', 0.0f, "0,9.8 0,10"},
    {',', 0.6f, "0.6,9.6 0,11.5"},
    {'-', 3.6f, "0,6 3.6,6"},
    {'!', 0.0f, "0,0 0,7;0,9.8 0,10"},
    {':', 0.0f, "0,3.8 0,4;0,9.8 0,10"},
    {'\'', 0.0f, "0,0 0,2.6"},
    {'/', 4.0f, "4,0 0,10"},
    {'&', 6.4f, "6.4,10 a2.2,2.4,1.9,2.4,60,-200 a2.9,7.4,2.9,2.6,-120,60 a2.9,10.8,5.4,7,-60,-20"},
};

// TextWidth and DrawText both add this after a glyph, so both stay in step when it changes.
float gUnitGap = 2.6f;  // space between glyphs, in units

const std::map<char, Glyph>& Glyphs() {
  // Built once by the lambda on the first call; later calls return the cached map.
  static const std::map<char, Glyph> glyphs = [] {
    std::map<char, Glyph> m;
    for (const Def& d : kDefs) {
      Glyph g;
      g.width = d.width;
      const char* p = d.strokes;
      // Whether the current polyline already has a point; point() emits a segment from the
      // previous point only when it does, so the first point of each polyline emits none.
      bool have = false;
      float px = 0, py = 0;
      auto point = [&](float x, float y) {
        if (have) g.segs.push_back({px, py, x, y});
        px = x;
        py = y;
        have = true;
      };
      while (*p) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (*p == ';') {
          // Ending the polyline means the next point starts a new stroke instead of joining this
          // one.
          have = false;
          ++p;
          continue;
        }
        // The sampled arc points join the current polyline, so an arc connects to the point before
        // it and the next point continues from the arc's end.
        if (*p == 'a') {
          ++p;
          float v[6];
          for (float& f : v) {
            // strtof moves p past the number it read; the optional comma after it is then skipped.
            f = std::strtof(p, const_cast<char**>(&p));
            if (*p == ',') ++p;
          }
          // At least 8 steps, else one per 7.5 degrees: 'C' sweeps 280 degrees, giving 37 steps
          // and 38 points; a full 360 gives 48.
          int n = std::max(8, int(std::abs(v[5] - v[4]) / 7.5f));
          for (int i = 0; i <= n; ++i) {
            // The angle runs linearly from 'from' to 'to'; a falling range traces the arc the
            // other way round.
            float a = (v[4] + (v[5] - v[4]) * i / n) * 3.14159265f / 180.f;
            point(v[0] + v[2] * std::cos(a), v[1] + v[3] * std::sin(a));
          }
          continue;
        }
        float x = std::strtof(p, const_cast<char**>(&p));
        if (*p == ',') ++p;
        float y = std::strtof(p, const_cast<char**>(&p));
        point(x, y);
      }
      m[d.c] = g;
    }
    // The space has no segments, so DrawText inks nothing for it but still advances 3 units.
    m[' '].width = 3.0f;
    return m;
  }();
  return glyphs;
}

// Squared distance from a point to the nearest point of a segment. t is the projection of the
// point onto the segment's line in units of its length; a zero-length segment takes t = 0, its
// start.
float SegDist2(float px, float py, const Seg& s) {
  float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  float l2 = dx * dx + dy * dy;
  float t = l2 > 0 ? Clamp01(((px - s.x0) * dx + (py - s.y0) * dy) / l2) : 0.f;
  float ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
  return ex * ex + ey * ey;
}

}  // namespace

float TextWidth(std::string_view text, float cap, float pen) {
  const auto& g = Glyphs();
  float u = cap / 10.f, w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    auto it = g.find(text[i]);
    // A character with no glyph counts as 3 units, the same as DrawText's skip.
    float gw = it == g.end() ? 3.f : it->second.width;
    w += gw * u;
    if (i + 1 < text.size()) w += gUnitGap * u + pen;
  }
  return w + pen;
}

void DrawText(Coverage& cov, std::string_view text, float x, float baseline, float cap, float pen,
              float slant) {
  const auto& g = Glyphs();
  // r is the pen radius; starting at x + r puts the left edge of the first stroke's round end at
  // x.
  float u = cap / 10.f, r = pen * 0.5f;
  float cx = x + r;
  for (char ch : text) {
    auto it = g.find(ch);
    if (it == g.end()) {
      // Unknown characters draw nothing and advance exactly as TextWidth counts them.
      cx += (3.f + gUnitGap) * u + pen;
      continue;
    }
    const Glyph& gl = it->second;
    // Glyph segments in pixels.
    std::vector<Seg> segs;
    float top = baseline - cap;
    for (const Seg& s : gl.segs) {
      // The shear grows with height above the baseline (uy = 10), so the baseline stays put and
      // the cap line moves right by slant * cap; points below the baseline move slightly left.
      auto X = [&](float ux, float uy) { return cx + ux * u + slant * (10.f - uy) * u; };
      segs.push_back({X(s.x0, s.y0), top + s.y0 * u, X(s.x1, s.y1), top + s.y1 * u});
    }
    // The glyph's box padded by the pen radius and 2 pixels, widened on the right by the shear at
    // the cap line.
    int x0 = int(std::floor(cx - r - 2 - slant * 0)), x1 = int(std::ceil(cx + gl.width * u + r + 2 + slant * cap));
    // Reaches 2 units below the baseline so descending strokes such as ',' and 'Q' are covered.
    int y0 = int(std::floor(top - r - 2)), y1 = int(std::ceil(baseline + 2 * u + r + 2));
    // Limited to the buffer, so text partly off the edge is clipped rather than written out of
    // range.
    for (int y = std::max(0, y0); y <= std::min(cov.h - 1, y1); ++y)
      for (int xx = std::max(0, x0); xx <= std::min(cov.w - 1, x1); ++xx) {
        float px = xx + 0.5f, py = y + 0.5f, best = 1e9f;
        for (const Seg& s : segs) best = std::min(best, SegDist2(px, py, s));
        // Full ink within r - 0.5 of a stroke, falling linearly to none at r + 0.5, which gives a
        // one-pixel antialiased edge: with r = 1, distances 0.5, 1 and 1.5 give 1, 0.5 and 0.
        float a = Clamp01(r + 0.5f - std::sqrt(best));
        float& c = cov.at(xx, y);
        // Taking the maximum keeps overlapping strokes, neighbouring glyphs and repeated draws
        // from summing past full ink.
        c = std::max(c, a);
      }
    cx += (gl.width + gUnitGap) * u + pen;
  }
}

void DrawTextCentred(Coverage& cov, std::string_view text, float cx, float baseline, float cap,
                     float pen, float slant) {
  // Moves left by half the measured width and by half the cap-line shear, so a slanted line is
  // centred on its middle height.
  DrawText(cov, text, cx - TextWidth(text, cap, pen) * 0.5f - slant * cap * 0.5f, baseline, cap, pen,
           slant);
}

}  // namespace gen
