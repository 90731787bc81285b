// Perspective-corrected span fillers.
#include "engine/spans.h"

#include "engine/edges.h"
#include "engine/span_walk.h"

namespace {

template <int N>
void FillCopy() {
  const uint8_t* page = span::Page();
  span::FillRows<N>([page](int32_t y, const EDGE_ENTRY& L, const EDGE_ENTRY&) {
    uint8_t* dst = span::RowStart(y, L.x);
    return [dst, page](int32_t k, uint32_t t) { dst[k] = page[t]; };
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
      dst[k] = blend[page[t] << 8 | dst[k]];
    };
  });
}

void BuildReciprocals() {
  float* table = QueltBSS.ReciprocalTable;
  table[0] = 0.0f;
  for (int k = 1; k < 32; ++k) table[k] = 1.0f / static_cast<float>(k);
}
