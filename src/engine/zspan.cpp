// Z-buffered span filler.
#include "engine/zspan.h"

#include "engine/edges.h"
#include "engine/span_walk.h"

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
    return [dst, zrow, page, d0, dD](int32_t k, uint32_t t) {
      const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(d0) +
                                             static_cast<uint32_t>(k) * static_cast<uint32_t>(dD));
      if (d < zrow[k]) {
        zrow[k] = d;
        dst[k] = page[t];
      }
    };
  });
}

void FillZBuffer() {
  for (int32_t& z : QueltBSS.ZBuffer) z = kZClear;
}
