// Perspective-corrected span fillers.
#include "engine/spans.h"

#include <cstring>

#include "engine/edges.h"
#include "engine/span_walk.h"

namespace {

// Writes the texels.
struct Copy {
  // dst points at the row's pixel for the left edge L.x, so k counts pixels from that edge; t is
  // the texel's offset inside the 64 KB page.
  uint8_t* dst;
  const uint8_t* page;
  void operator()(int32_t k, uint32_t t) const { dst[k] = page[t]; }
#if defined(__SSE2__)
  template <int C>
  void Block(int32_t k, const uint16_t* offsets) const {
    // Sixteen texels go out in one unaligned store. Any other block size packs texel i into bits
    // 8i of one 32-bit word, so C must be at most 4; memcpy then writes only C bytes.
    if constexpr (C == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), span::Gather16(page, offsets));
    } else {
      uint32_t word = 0;
      for (int i = 0; i < C; ++i) word |= static_cast<uint32_t>(page[offsets[i]]) << (8 * i);
      std::memcpy(dst + k, &word, C);
    }
  }
  void Run(int32_t k, int32_t count, const uint16_t* offsets) const {
    // A shorter run gathers eight texels when eight suffice, and the FirstBytes(count) mask keeps
    // the store inside the run.
    const __m128i texels = count <= 8 ? span::Gather8(page, offsets) : span::Gather16(page, offsets);
    span::StoreMasked(dst + k, texels, span::FirstBytes(count));
  }
#endif
};

// N is the pixel count between exact divides: 16 for FillMapped, 4 for FillMappedFine.
template <int N>
void FillCopy() {
  const uint8_t* page = span::Page();
  span::FillRows<N>([page](int32_t y, const EDGE_ENTRY& L, const EDGE_ENTRY&) {
    return Copy{span::RowStart(y, L.x), page};
  });
}

}  // namespace

void FillMapped() { FillCopy<16>(); }
void FillMappedFine() { FillCopy<4>(); }

void FillMasked() {
  const uint8_t* page = span::Page();
  span::FillRows<16>([page](int32_t y, const EDGE_ENTRY& L, const EDGE_ENTRY&) {
    uint8_t* dst = span::RowStart(y, L.x);
    return [dst, page](int32_t k, uint32_t t) {
      const uint8_t texel = page[t];
      // This filler has no block path, so each pixel is tested on its own.
      if (texel != 0x88) dst[k] = texel;
    };
  });
}

void FillBlended() {
  const uint8_t* page = span::Page();
  const uint8_t* blend = QueltBSS.BlendTable;
  span::FillRows<16>([page, blend](int32_t y, const EDGE_ENTRY& L, const EDGE_ENTRY&) {
    uint8_t* dst = span::RowStart(y, L.x);
    return [dst, page, blend](int32_t k, uint32_t t) {
      // The index is the texel times 256 plus the pixel already there: texel 3 over pixel 5 reads
      // blend[773].
      dst[k] = blend[page[t] << 8 | dst[k]];
    };
  });
}

void BuildReciprocals() {
  float* table = QueltBSS.ReciprocalTable;
  // Entry 0 is set to 0 so that k = 0 needs no divide; entry 4 holds 0.25.
  table[0] = 0.0f;
  for (int k = 1; k < 32; ++k) table[k] = 1.0f / static_cast<float>(k);
}
