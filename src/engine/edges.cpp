// Edge scanning and flat fill.
//
// An edge running down the screen in corner order is a left boundary, one
// running up is a right boundary; a polygon seen from behind thus gets empty
// spans and needs no back-face test.
#include "engine/edges.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/fp.h"
#include "engine/state.h"

namespace {

struct EdgeEnds {
  const PROJ_VERTEX* top;
  const PROJ_VERTEX* bottom;
  Corner topCorner;
  Corner bottomCorner;
  int32_t yTop, yBottom;
  EdgeTable* table;
};

// Sort out edge k of CurrentEntry; false when it covers no line.
bool EdgeOf(uint32_t k, EdgeEnds& e) {
  EngineState& s = QueltBSS;
  Corner c1 = ClipEntryCorner(s.CurrentEntry, k);
  Corner c2 = ClipEntryCorner(s.CurrentEntry, k + 1);
  const PROJ_VERTEX* p1 = &s.ProjVertices[CornerVertex(c1)];
  const PROJ_VERTEX* p2 = &s.ProjVertices[CornerVertex(c2)];
  int32_t y1 = fp::RoundToInt(p1->sy);
  int32_t y2 = fp::RoundToInt(p2->sy);
  if (y1 == y2) return false;
  if (y1 < y2) {
    e = {p1, p2, c1, c2, y1, y2, &s.LeftEdges};
  } else {
    e = {p2, p1, c2, c1, y2, y1, &s.RightEdges};
  }
  s.ScanTop = std::min(s.ScanTop, e.yTop);
  s.ScanBottom = std::max(s.ScanBottom, e.yBottom);
  return true;
}

// 1/dy, or 0 for an edge shorter than one line.
float InvDy(const EdgeEnds& e) {
  float dy = e.bottom->sy - e.top->sy;
  return dy >= 1.0f ? 1.0f / dy : 0.0f;
}

// Lines [first, last) of the edge that land in a table of `lines` lines, and
// how many lines above line 0 are skipped.
struct LineRange {
  int64_t skip, first, last;
};
LineRange Lines(const EdgeEnds& e, int64_t lines) {
  LineRange r;
  r.skip = e.yTop < 0 ? -static_cast<int64_t>(e.yTop) : 0;
  r.first = std::max<int64_t>(e.yTop, 0);
  r.last = std::min<int64_t>(e.yBottom, lines);
  return r;
}

void BeginScan() {
  QueltBSS.ScanTop = 100000;
  QueltBSS.ScanBottom = -100000;
}

}  // namespace

void ScanEdgesFlat() {
  BeginScan();
  const uint32_t n = ClipEntryCount(QueltBSS.CurrentEntry);
  for (uint32_t k = 0; k < n; ++k) {
    EdgeEnds e;
    if (!EdgeOf(k, e)) continue;
    const float slope = (e.bottom->sx - e.top->sx) * InvDy(e);
    float x = e.top->sx + (static_cast<float>(e.yTop) - e.top->sy) * slope;
    LineRange r = Lines(e, 1600);
    if (r.skip) x += static_cast<float>(r.skip) * slope;
    int32_t* out = e.table->Flat;
    for (int64_t y = r.first; y < r.last; ++y) {
      out[y] = fp::RoundToInt(x);
      x += slope;
    }
  }
}

#if defined(__SSE2__)
namespace {

// A corner's values for the mapped scan: its rounded line, its unrounded sy,
// and {sx, 1/z, U/z, V/z} in the lanes of one vector. Each corner starts one
// edge and ends another, so its divide is done once.
struct MappedCorner {
  __m128 v;
  float sy;
  int32_t y;
};

MappedCorner MappedCornerOf(Corner c, float scroll) {
  const PROJ_VERTEX& p = QueltBSS.ProjVertices[CornerVertex(c)];
  const float w = 1.0f / p.z;
  const float a = CornerU(c) * 65280.0f * w;
  const float b = (1.0f - CornerV(c) - scroll) * 65280.0f * w;
  return {_mm_setr_ps(p.sx, w, a, b), p.sy, fp::RoundToInt(p.sy)};
}

}  // namespace

void ScanEdgesMapped() {
  EngineState& s = QueltBSS;
  int32_t scanTop = 100000, scanBottom = -100000;
  const float scroll = s.CurrentScroll;
  const uint32_t n = ClipEntryCount(s.CurrentEntry);
  MappedCorner c1 = n ? MappedCornerOf(ClipEntryCorner(s.CurrentEntry, 0), scroll) : MappedCorner{};
  for (uint32_t k = 0; k < n; ++k) {
    const MappedCorner c2 = MappedCornerOf(ClipEntryCorner(s.CurrentEntry, k + 1), scroll);
    if (c1.y == c2.y) {  // the edge covers no line
      c1 = c2;
      continue;
    }
    const bool down = c1.y < c2.y;
    const MappedCorner& t = down ? c1 : c2;
    const MappedCorner& e = down ? c2 : c1;
    const __m128 top = t.v, bottom = e.v;
    const float syTop = t.sy, syBottom = e.sy;
    const int32_t yTop = t.y, yBottom = e.y;
    EDGE_ENTRY* out = down ? s.LeftEdges.Mapped : s.RightEdges.Mapped;
    scanTop = std::min(scanTop, yTop);
    scanBottom = std::max(scanBottom, yBottom);
    const int64_t first = std::max<int64_t>(yTop, 0), last = std::min<int64_t>(yBottom, 400);

    // 1/dy, or 0 for an edge shorter than one line; steps of x, w, a, b.
    const __m128 dy = _mm_set_ss(syBottom - syTop), one = _mm_set_ss(1.0f);
    const __m128 invdy = _mm_and_ps(_mm_cmpge_ss(dy, one), _mm_div_ss(one, dy));
    const __m128 step = _mm_mul_ps(_mm_sub_ps(bottom, top), _mm_shuffle_ps(invdy, invdy, 0));
    // x moves to the line's own y; w, a and b start with the top end's values.
    const float x = _mm_cvtss_f32(top) + (static_cast<float>(yTop) - syTop) * _mm_cvtss_f32(step);
    __m128 v = _mm_move_ss(top, _mm_set_ss(x));
    if (yTop < 0) v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(static_cast<float>(-static_cast<int64_t>(yTop))), step));
    // Each lane is stepped as its scalar would be; lane 0 is stored rounded.
    for (int64_t y = first; y < last; ++y) {
      const __m128 line = _mm_move_ss(v, _mm_castsi128_ps(_mm_cvtps_epi32(v)));
      _mm_storeu_ps(reinterpret_cast<float*>(&out[y]), line);
      v = _mm_add_ps(v, step);
    }
    c1 = c2;
  }
  s.ScanTop = scanTop;
  s.ScanBottom = scanBottom;
}
#else
void ScanEdgesMapped() {
  BeginScan();
  EngineState& s = QueltBSS;
  const float scroll = s.CurrentScroll;
  const uint32_t n = ClipEntryCount(s.CurrentEntry);
  for (uint32_t k = 0; k < n; ++k) {
    EdgeEnds e;
    if (!EdgeOf(k, e)) continue;
    const float invdy = InvDy(e);
    // The end values over z: one divide per end.
    const float wT = 1.0f / e.top->z, wE = 1.0f / e.bottom->z;
    const float aT = CornerU(e.topCorner) * 65280.0f * wT;
    const float aE = CornerU(e.bottomCorner) * 65280.0f * wE;
    const float bT = (1.0f - CornerV(e.topCorner) - scroll) * 65280.0f * wT;
    const float bE = (1.0f - CornerV(e.bottomCorner) - scroll) * 65280.0f * wE;
    const float dx = (e.bottom->sx - e.top->sx) * invdy;
    const float dw = (wE - wT) * invdy, da = (aE - aT) * invdy, db = (bE - bT) * invdy;
    // x moves to the line's own y; w, a and b start with the top end's values.
    float x = e.top->sx + (static_cast<float>(e.yTop) - e.top->sy) * dx;
    LineRange r = Lines(e, 400);
    EDGE_ENTRY* out = e.table->Mapped;
    float w = wT, a = aT, b = bT;
    if (r.skip) {
      const float skip = static_cast<float>(r.skip);
      x += skip * dx;
      w += skip * dw;
      a += skip * da;
      b += skip * db;
    }
    for (int64_t y = r.first; y < r.last; ++y) {
      out[y] = {fp::RoundToInt(x), w, a, b};
      x += dx;
      w += dw;
      a += da;
      b += db;
    }
  }
}
#endif

void FillFlat() {
  ScanEdgesFlat();
  EngineState& s = QueltBSS;
  s.ScanTop = std::max(s.ScanTop, 0);
  s.ScanBottom = std::min(s.ScanBottom, s.ScreenH - 1);
  if (s.ScanBottom - s.ScanTop <= 0) return;
  int32_t* left = s.LeftEdges.Flat;
  const int32_t* right = s.RightEdges.Flat;
  for (int32_t y = s.ScanTop; y < s.ScanBottom; ++y) left[y] = std::max(left[y], 0);
  const uint8_t colour = static_cast<uint8_t>(s.CurrentPage);
  for (int32_t y = s.ScanTop; y < s.ScanBottom; ++y) {
    const int64_t l = left[y];
    const int64_t r = std::min(right[y], s.ScreenMaxX);
    if (r - l <= 0) continue;
    std::memset(s.DrawBuffer + static_cast<int64_t>(y) * s.ScreenW + l, colour, r - l);
  }
}
