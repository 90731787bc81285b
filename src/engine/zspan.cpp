// Z-buffered span filler.
#include "engine/zspan.h"

#include "engine/edges.h"
#include "engine/span_walk.h"

namespace {

// Draws a texel where its depth is nearer than the entry; the depth of
// pixel k is d0 + k * dD, wrapping in 32 bits.
struct DepthTested {
  uint8_t* dst;
  int32_t* zrow;
  const uint8_t* page;
  int32_t d0, dD;

  int32_t Depth(int32_t k) const {
    return static_cast<int32_t>(static_cast<uint32_t>(d0) + static_cast<uint32_t>(k) * static_cast<uint32_t>(dD));
  }
  void operator()(int32_t k, uint32_t t) const {
    const int32_t d = Depth(k);
    if (d < zrow[k]) {
      zrow[k] = d;
      dst[k] = page[t];
    }
  }
#if defined(__SSE2__)
  // Sixteen pixels at once: each depth is compared with its entry as above,
  // and only the pixels of the first `count` that pass change anything.
  void Pixels16(int32_t k, int32_t count, const uint16_t* offsets) const {
    const uint32_t step = static_cast<uint32_t>(dD);
    __m128i depth = _mm_add_epi32(_mm_set1_epi32(Depth(k)),
                                  _mm_setr_epi32(0, static_cast<int32_t>(step), static_cast<int32_t>(step * 2),
                                                 static_cast<int32_t>(step * 3)));
    const __m128i step4 = _mm_set1_epi32(static_cast<int32_t>(step * 4));
    __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i counts = _mm_set1_epi32(count), four = _mm_set1_epi32(4);
    __m128i pass[4];
    for (int q = 0; q < 4; ++q) {
      __m128i* entry = reinterpret_cast<__m128i*>(zrow + k + 4 * q);
      const __m128i old = _mm_loadu_si128(entry);
      pass[q] = _mm_and_si128(_mm_cmpgt_epi32(old, depth), _mm_cmpgt_epi32(counts, lane));
      _mm_storeu_si128(entry, _mm_or_si128(_mm_and_si128(pass[q], depth), _mm_andnot_si128(pass[q], old)));
      depth = _mm_add_epi32(depth, step4);
      lane = _mm_add_epi32(lane, four);
    }
    const __m128i mask = _mm_packs_epi16(_mm_packs_epi32(pass[0], pass[1]), _mm_packs_epi32(pass[2], pass[3]));
    if (_mm_movemask_epi8(mask) == 0) return;
    span::StoreMasked(dst + k, span::Gather16(page, offsets), mask);
  }
  template <int C>
  void Block(int32_t k, const uint16_t* offsets) const {
    Pixels16(k, C, offsets);
  }
  void Run(int32_t k, int32_t count, const uint16_t* offsets) const { Pixels16(k, count, offsets); }
#endif
};

}  // namespace

void FillMappedZ() {
  const uint8_t* page = span::Page();
  span::FillRows<16>([page](int32_t y, const EDGE_ENTRY& L, const EDGE_ENTRY& R) {
    // z runs linearly in x between the exact depths at the unclipped ends.
    const float zL = 1.0f / L.w, zR = 1.0f / R.w;
    const float inv = 1.0f / static_cast<float>(R.x - L.x);
    const int32_t dD = fp::RoundToInt((zR - zL) * inv * 65536.0f);
    const int32_t d0 = fp::RoundToInt(zL * 65536.0f);
    uint8_t* dst = span::RowStart(y, L.x);
    int32_t* zrow = QueltBSS.ZBuffer + (dst - QueltBSS.BackBuffer);
    return DepthTested{dst, zrow, page, d0, dD};
  });
}

void FillZBuffer() {
  for (int32_t& z : QueltBSS.ZBuffer) z = kZClear;
}
