// Back-face wrappers.
#include "engine/backface.h"

#include "common/fp.h"
#include "engine/edges.h"
#include "engine/spans.h"
#include "engine/state.h"

// Compares the two 2D cross-product terms of the edges from corner 1 to corners 0 and 2; a tie,
// from collinear or coincident corners, counts as facing.
bool FacesViewer() {
  EngineState& s = QueltBSS;
  int32_t x[3], y[3];
  for (uint32_t k = 0; k < 3; ++k) {
    const PROJ_VERTEX& p = s.ProjVertices[CornerVertex(ClipEntryCorner(s.CurrentEntry, k))];
    x[k] = fp::RoundToInt(p.sx);
    y[k] = fp::RoundToInt(p.sy);
  }
  // 32-bit products, low halves kept, as the rounded screen points allow.
  auto mul = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  };
  auto sub = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  };
  const int32_t a = mul(sub(x[0], x[1]), sub(y[2], y[1]));
  const int32_t b = mul(sub(x[2], x[1]), sub(y[0], y[1]));
  return a >= b;
}

void FillBlendedTwoSided() {
  // Entry slot 0 holds the count, so slots 2 and 3 are corners 1 and 2.
  if (!FacesViewer()) std::swap(QueltBSS.CurrentEntry[2], QueltBSS.CurrentEntry[3]);
  FillBlended();
}

void FillFlatCulled() {
  if (FacesViewer()) FillFlat();
}
