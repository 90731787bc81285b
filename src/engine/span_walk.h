// The span walk shared by every textured filler: row clamps, the left clip,
// end values, short spans, blocks of N pixels and the tail. A filler supplies
// the per-pixel operation.
#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/fp.h"
#include "engine/edges.h"
#include "engine/spans.h"
#include "engine/state.h"

namespace span {

// Tail step: (end - start) * 1/rem, formed exactly and rounded once to a
// float, then to the nearest integer. A difference below 2^29 times a float
// fits the 53 bits of a double, so the double product is exact; only larger
// differences need the wider type.
inline int32_t TailStep(uint32_t end, uint32_t start, float reciprocal) {
  const int32_t d = static_cast<int32_t>(end - start);
  if (static_cast<uint32_t>(d) + (1u << 29) < (1u << 30)) {
    return fp::RoundToInt(static_cast<float>(static_cast<double>(d) * reciprocal));
  }
  const long double product = static_cast<long double>(d) * reciprocal;
  return fp::RoundToInt(static_cast<float>(product));
}

// The texel offsets of a block's N pixels: pixel n at (u + n su, v + n sv).
template <int N>
inline void BlockOffsets(uint32_t u, uint32_t v, uint32_t su, uint32_t sv, uint32_t* out) {
#if defined(__SSE2__)
  if constexpr (N < 16) {  // too short a block to pay for the lanes
    for (int n = 0; n < N; ++n, u += su, v += sv) out[n] = TexelOffset(u, v);
    return;
  }
  // Four pixels a lane each, in 32-bit integer arithmetic that wraps as the
  // scalar form does.
  const __m128i stepU = _mm_set1_epi32(static_cast<int32_t>(su * 4)), stepV = _mm_set1_epi32(static_cast<int32_t>(sv * 4));
  __m128i pu = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(u + 0x80)),
                             _mm_setr_epi32(0, static_cast<int32_t>(su), static_cast<int32_t>(su * 2), static_cast<int32_t>(su * 3)));
  __m128i pv = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(v + 0x80)),
                             _mm_setr_epi32(0, static_cast<int32_t>(sv), static_cast<int32_t>(sv * 2), static_cast<int32_t>(sv * 3)));
  const __m128i rowMask = _mm_set1_epi32(0xFF00), columnMask = _mm_set1_epi32(0xFF);
  for (int n = 0; n < N; n += 4) {
    const __m128i t = _mm_or_si128(_mm_and_si128(pv, rowMask), _mm_and_si128(_mm_srli_epi32(pu, 8), columnMask));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), t);
    pu = _mm_add_epi32(pu, stepU);
    pv = _mm_add_epi32(pv, stepV);
  }
#else
  for (int n = 0; n < N; ++n, u += su, v += sv) out[n] = TexelOffset(u, v);
#endif
}

// Clamp the row range; false when no row is left.
inline bool ClampRows() {
  EngineState& s = QueltBSS;
  s.ScanTop = std::max(s.ScanTop, 0);
  s.ScanBottom = std::min(s.ScanBottom, s.ScreenMaxY);
  return s.ScanBottom > s.ScanTop;
}

// Move every negative left x to column 0, its values with it.
inline void ClipLeft() {
  EngineState& s = QueltBSS;
  for (int32_t y = s.ScanTop; y < s.ScanBottom; ++y) {
    EDGE_ENTRY& l = s.LeftEdges.Mapped[y];
    if (l.x >= 0) continue;
    const EDGE_ENTRY& r = s.RightEdges.Mapped[y];
    const float t = static_cast<float>(-static_cast<int64_t>(l.x)) /
                    static_cast<float>(static_cast<int64_t>(r.x) - l.x);
    l.w += (r.w - l.w) * t;
    l.a += (r.a - l.a) * t;
    l.b += (r.b - l.b) * t;
    l.x = 0;
  }
}

// Walk one row's span. `pixel(k, offset)` is called for k = 0 .. len-1, left
// to right, with the texel offset of pixel k in the page.
template <int N, class Pixel>
inline void WalkRow(const EDGE_ENTRY& L, const EDGE_ENTRY& R, Pixel&& pixel) {
  constexpr int kShift = N == 16 ? 4 : 2;
  const int32_t maxX = QueltBSS.ScreenMaxX;
  const int32_t width = R.x - L.x;
  const int32_t over = R.x > maxX ? R.x - maxX : 0;
  const int32_t len = width - over;
  if (len <= 0) return;

  float z = 1.0f / L.w;
  uint32_t u = TexCoord(L.a * z), v = TexCoord(L.b * z);

  // End values at column xL + len.
  float we = R.w, ae = R.a, be = R.b;
  if (over > 0) {
    const float t = static_cast<float>(len) / static_cast<float>(width);
    we = L.w + (R.w - L.w) * t;
    ae = L.a + (R.a - L.a) * t;
    be = L.b + (R.b - L.b) * t;
  }
  z = 1.0f / we;
  const uint32_t ue = TexCoord(ae * z), ve = TexCoord(be * z);

  int32_t k = 0;
  if (len < N) {
    // Short span: integer steps truncated toward zero.
    int32_t su = 0, sv = 0;
    if (len > 1) {
      su = static_cast<int32_t>(ue - u) / (len - 1);
      sv = static_cast<int32_t>(ve - v) / (len - 1);
    }
    for (; k < len; ++k, u += su, v += sv) pixel(k, TexelOffset(u, v));
    return;
  }

  // Blocks: block points from the full width, so a right clip moves none.
  const float fw = static_cast<float>(width);
  const float dw = (R.w - L.w) * static_cast<float>(N) / fw;
  const float da = (R.a - L.a) * static_cast<float>(N) / fw;
  const float db = (R.b - L.b) * static_cast<float>(N) / fw;
  float w = L.w, a = L.a, b = L.b;
  for (; len - k >= N;) {
    w += dw;
    a += da;
    b += db;
    z = 1.0f / w;
    const uint32_t nu = TexCoord(a * z), nv = TexCoord(b * z);
    const uint32_t su = static_cast<uint32_t>(static_cast<int32_t>(nu - u) >> kShift);
    const uint32_t sv = static_cast<uint32_t>(static_cast<int32_t>(nv - v) >> kShift);
    uint32_t offsets[N];
    BlockOffsets<N>(u, v, su, sv, offsets);
    for (int n = 0; n < N; ++n) pixel(k + n, offsets[n]);
    k += N;
    u = nu;
    v = nv;
  }

  // Tail: the rest up to the end column, stepped through the reciprocals.
  const int32_t rem = len - k;
  if (rem == 0) return;
  uint32_t su = 0, sv = 0;
  if (rem >= 2) {
    const float recip = QueltBSS.ReciprocalTable[rem - 1];
    su = static_cast<uint32_t>(TailStep(ue, u, recip));
    sv = static_cast<uint32_t>(TailStep(ve, v, recip));
  }
  for (; k < len; ++k, u += su, v += sv) pixel(k, TexelOffset(u, v));
}

// Scan CurrentEntry and walk every row. `begin(y, L, R)` returns the row's
// pixel operation.
template <int N, class BeginRow>
inline void FillRows(BeginRow&& begin) {
  ScanEdgesMapped();
  if (!ClampRows()) return;
  ClipLeft();
  EngineState& s = QueltBSS;
  for (int32_t y = s.ScanTop; y < s.ScanBottom; ++y) {
    const EDGE_ENTRY& L = s.LeftEdges.Mapped[y];
    const EDGE_ENTRY& R = s.RightEdges.Mapped[y];
    if (R.x - static_cast<int64_t>(L.x) <= 0) continue;
    WalkRow<N>(L, R, begin(y, L, R));
  }
}

inline const uint8_t* Page() { return reinterpret_cast<const uint8_t*>(QueltBSS.CurrentPage); }
inline uint8_t* RowStart(int32_t y, int32_t x) {
  return QueltBSS.BackBuffer + static_cast<int64_t>(y) * QueltBSS.ScreenW + x;
}

}  // namespace span
