// The span walk shared by every textured filler: row clamps, the left clip,
// end values, short spans, blocks of N pixels and the tail. A filler supplies
// the per-pixel operation.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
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

// Clamp the row range; false when no row is left.
inline bool ClampRows() {
  EngineState& s = QueltBSS;
  s.ScanTop = std::max(s.ScanTop, 0);
  s.ScanBottom = std::min(s.ScanBottom, s.ScreenMaxY);
  return s.ScanBottom > s.ScanTop;
}

// Move a negative left x to column 0, its values with it.
inline void ClipLeft(EDGE_ENTRY& l, const EDGE_ENTRY& r) {
  const float t = static_cast<float>(-static_cast<int64_t>(l.x)) /
                  static_cast<float>(static_cast<int64_t>(r.x) - l.x);
  l.w += (r.w - l.w) * t;
  l.a += (r.a - l.a) * t;
  l.b += (r.b - l.b) * t;
  l.x = 0;
}

// A row's full width, how far it reaches past the last column drawn, and
// the pixels it draws.
struct RowLength {
  int32_t width, over, len;
};
inline RowLength Length(const EDGE_ENTRY& L, const EDGE_ENTRY& R) {
  const int32_t maxX = QueltBSS.ScreenMaxX;
  const int32_t width = R.x - L.x;
  const int32_t over = R.x > maxX ? R.x - maxX : 0;
  return {width, over, width - over};
}

// A pixel operation may take a whole block at once, Block<C>(k, offsets)
// for pixels k .. k + C - 1, and the short run at a span's end at once,
// Run(k, count, offsets) with count below 16 (offsets holds 16 entries);
// otherwise it is called pixel by pixel.
template <int C, class Pixel>
inline void EmitBlock(Pixel& pixel, int32_t k, const uint16_t* offsets) {
  if constexpr (requires { pixel.template Block<C>(k, offsets); }) {
    pixel.template Block<C>(k, offsets);
  } else {
    for (int n = 0; n < C; ++n) pixel(k + n, offsets[n]);
  }
}
template <class Pixel>
inline void EmitRun(Pixel& pixel, int32_t k, int32_t count, const uint16_t* offsets) {
  if constexpr (requires { pixel.Run(k, count, offsets); }) {
    pixel.Run(k, count, offsets);
  } else {
    for (int32_t n = 0; n < count; ++n) pixel(k + n, offsets[n]);
  }
}

#if defined(__SSE2__)
// 16-bit word W (of the low four) in all eight words.
template <int W>
inline __m128i SpreadWord(__m128i x) {
  const __m128i low = _mm_shufflelo_epi16(x, W * 0x55);
  return _mm_unpacklo_epi64(low, low);
}

// The texel offsets of C (8 or 16) pixels from the coordinates (u, v) in
// the low two lanes of `at`, stepping by the low two lanes of `steps`. Only
// the low 16 bits of a coordinate reach the offset, so 16-bit lanes, which
// wrap there, give the same offsets.
template <int C>
inline void RunOffsets(__m128i at, __m128i steps, uint16_t* out) {
  static_assert(C == 8 || C == 16);
  // Word 0 holds u's low half, word 2 v's.
  const __m128i ramp = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), half = _mm_set1_epi16(0x80);
  const __m128i stepU = SpreadWord<0>(steps), stepV = SpreadWord<2>(steps);
  __m128i pu = _mm_add_epi16(_mm_add_epi16(SpreadWord<0>(at), half), _mm_mullo_epi16(stepU, ramp));
  __m128i pv = _mm_add_epi16(_mm_add_epi16(SpreadWord<2>(at), half), _mm_mullo_epi16(stepV, ramp));
  const __m128i rowMask = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(pv, rowMask), _mm_srli_epi16(pu, 8)));
  if constexpr (C == 16) {
    pu = _mm_add_epi16(pu, _mm_slli_epi16(stepU, 3));
    pv = _mm_add_epi16(pv, _mm_slli_epi16(stepV, 3));
    _mm_store_si128(reinterpret_cast<__m128i*>(out + 8), _mm_or_si128(_mm_and_si128(pv, rowMask), _mm_srli_epi16(pu, 8)));
  }
}

// The 16 texels of a run, gathered into one vector.
inline __m128i Gather16(const uint8_t* page, const uint16_t* offsets) {
  uint64_t low = 0, high = 0;
  for (int i = 0; i < 8; ++i) {
    low |= static_cast<uint64_t>(page[offsets[i]]) << (8 * i);
    high |= static_cast<uint64_t>(page[offsets[8 + i]]) << (8 * i);
  }
  return _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low));
}

// The first 8 texels of a run in the low half.
inline __m128i Gather8(const uint8_t* page, const uint16_t* offsets) {
  uint64_t low = 0;
  for (int i = 0; i < 8; ++i) low |= static_cast<uint64_t>(page[offsets[i]]) << (8 * i);
  return _mm_cvtsi64_si128(static_cast<int64_t>(low));
}

// Bytes 0 .. count-1 set.
inline __m128i FirstBytes(int32_t count) {
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(count)),
                        _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// Where `mask` is set the bytes of `values`, elsewhere what `at` holds. A
// run's 16 bytes (or 16 entries of the z-buffer) lie inside the buffer,
// since its last drawn row ends at least a row before the buffer does.
inline void StoreMasked(uint8_t* at, __m128i values, __m128i mask) {
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                   _mm_or_si128(_mm_and_si128(mask, values), _mm_andnot_si128(mask, old)));
}

inline uint32_t Lane(__m128i v, int lane) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return lanes[lane];
}

// 1/m rounded to a double and then one unit in the last place up, for
// divisors m = 1 .. 15 (entry 0 unused).
inline const std::array<double, 16> kQuotientFactors = [] {
  std::array<double, 16> f{};
  for (int m = 1; m < 16; ++m) f[m] = std::nextafter(1.0 / m, 2.0);
  return f;
}();

// The two low lanes of d, signed 32-bit, divided by m (1 .. 15) and truncated
// toward zero, as integer division does; the high lanes are 0. A multiply by
// the factor above replaces the divide: the factor lies above 1/m by less
// than 2^-51 of it, so the product never falls short of a whole quotient it
// should equal (that integer is a double and rounding keeps the order), and
// for |d| <= 2^31 it stays within 2^-19 of the exact quotient, whose
// distance to the next integer away from zero is at least 1/m. (Checked
// against integer division for every 32-bit d and every m.)
inline __m128i ShortQuotient(__m128i d, int32_t m) {
  return _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(d), _mm_set1_pd(kQuotientFactors[m])));
}

// Walk one row's span. `pixel(k, offset)` is called for k = 0 .. len-1, left
// to right, with the texel offset of pixel k in the page (or blocks and runs
// of them at once, see EmitBlock).
//
// The row's w, a and b travel together in the lanes of one vector (x's lane
// kept at 0): every lane is computed as the scalar single-precision
// expression would be, so the coordinates are the same, with one divide for
// both ends and one for the three block increments.
template <int N, class Pixel>
inline void WalkRow(const EDGE_ENTRY& L, const EDGE_ENTRY& R, Pixel&& pixel) {
  constexpr int kShift = N == 16 ? 4 : 2;
  const auto [width, over, len] = Length(L, R);
  if (len <= 0) return;

  const __m128 keepWAB = _mm_castsi128_ps(_mm_setr_epi32(0, -1, -1, -1));
  const __m128 l = _mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(&L)), keepWAB);
  const __m128 r = _mm_and_ps(_mm_loadu_ps(reinterpret_cast<const float*>(&R)), keepWAB);
  const __m128 one = _mm_set1_ps(1.0f), bias = _mm_set1_ps(8388608.0f);

  // End values at column xL + len.
  __m128 e = r;
  if (over > 0) {
    const float t = static_cast<float>(len) / static_cast<float>(width);
    e = _mm_add_ps(l, _mm_mul_ps(_mm_sub_ps(r, l), _mm_set1_ps(t)));
  }
  // {u, v, ue, ve}: a and b over w at both ends.
  const __m128 z = _mm_div_ps(one, _mm_shuffle_ps(l, e, _MM_SHUFFLE(1, 1, 1, 1)));
  const __m128i ends = _mm_castps_si128(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(l, e, _MM_SHUFFLE(3, 2, 3, 2)), z), bias));
  const __m128i endsHigh = _mm_shuffle_epi32(ends, _MM_SHUFFLE(3, 2, 3, 2));  // {ue, ve, ...}
  alignas(16) uint16_t offsets[16];

  if (len < N) {
    // Short span: integer steps truncated toward zero (see ShortQuotient).
    __m128i steps = ShortQuotient(_mm_sub_epi32(endsHigh, ends), len > 1 ? len - 1 : 1);
    if (len == 1) steps = _mm_setzero_si128();
    RunOffsets<16>(ends, steps, offsets);
    EmitRun(pixel, 0, len, offsets);
    return;
  }

  // Blocks: block points from the full width, so a right clip moves none.
  const __m128 dq = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(r, l), _mm_set1_ps(static_cast<float>(N))),
                               _mm_set1_ps(static_cast<float>(width)));
  __m128 q = l;
  __m128i at = ends;  // the block point's coordinates in the low lanes
  int32_t k = 0;
  for (; len - k >= N; k += N) {
    q = _mm_add_ps(q, dq);
    const __m128 zq = _mm_div_ps(one, _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128i next = _mm_castps_si128(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 2, 3, 2)), zq), bias));
    RunOffsets<N == 16 ? 16 : 8>(at, _mm_srai_epi32(_mm_sub_epi32(next, at), kShift), offsets);
    EmitBlock<N>(pixel, k, offsets);
    at = next;
  }

  // Tail: the rest up to the end column, stepped through the reciprocals.
  const int32_t rem = len - k;
  if (rem == 0) return;
  __m128i steps = _mm_setzero_si128();
  if (rem >= 2) {
    const float recip = QueltBSS.ReciprocalTable[rem - 1];
    const __m128i d = _mm_sub_epi32(endsHigh, at);
    const uint32_t du = Lane(d, 0), dv = Lane(d, 1);
    if (du + (1u << 29) < (1u << 30) && dv + (1u << 29) < (1u << 30)) {
      // Both products exact in a double: rounded once to a float, then to
      // the nearest integer, as TailStep does.
      steps = _mm_cvtps_epi32(_mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(d), _mm_set1_pd(static_cast<double>(recip)))));
    } else {
      steps = _mm_setr_epi32(TailStep(Lane(ends, 2), Lane(at, 0), recip), TailStep(Lane(ends, 3), Lane(at, 1), recip), 0, 0);
    }
  }
  RunOffsets<16>(at, steps, offsets);
  EmitRun(pixel, k, rem, offsets);
}
#else
// The texel offsets of a block's N pixels: pixel n at (u + n su, v + n sv).
template <int N>
inline void BlockOffsets(uint32_t u, uint32_t v, uint32_t su, uint32_t sv, uint32_t* out) {
  for (int n = 0; n < N; ++n, u += su, v += sv) out[n] = TexelOffset(u, v);
}

// Walk one row's span. `pixel(k, offset)` is called for k = 0 .. len-1, left
// to right, with the texel offset of pixel k in the page.
template <int N, class Pixel>
inline void WalkRow(const EDGE_ENTRY& L, const EDGE_ENTRY& R, Pixel&& pixel) {
  constexpr int kShift = N == 16 ? 4 : 2;
  const auto [width, over, len] = Length(L, R);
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
#endif

// Scan CurrentEntry and walk every row. `begin(y, L, R)` returns the row's
// pixel operation.
template <int N, class BeginRow>
inline void FillRows(BeginRow&& begin) {
  ScanEdgesMapped();
  if (!ClampRows()) return;
  EngineState& s = QueltBSS;
  for (int32_t y = s.ScanTop; y < s.ScanBottom; ++y) {
    EDGE_ENTRY& L = s.LeftEdges.Mapped[y];
    const EDGE_ENTRY& R = s.RightEdges.Mapped[y];
    // The left clip touches only its own row, so it can wait for the row.
    if (L.x < 0) ClipLeft(L, R);
    if (R.x - static_cast<int64_t>(L.x) <= 0) continue;
    WalkRow<N>(L, R, begin(y, L, R));
  }
}

inline const uint8_t* Page() { return reinterpret_cast<const uint8_t*>(QueltBSS.CurrentPage); }
inline uint8_t* RowStart(int32_t y, int32_t x) {
  return QueltBSS.BackBuffer + static_cast<int64_t>(y) * QueltBSS.ScreenW + x;
}

}  // namespace span
