// The visibility stream: per tick, a list of polygons leaving the visible set
// and a list entering it (u16 numbers, each list ended by 0xFFFF). PolyVisible
// holds the set, one byte per scene-wide polygon number.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/state.h"

// Apply the tick at VisibilityCursor and move the cursor to the next tick.
void StepVisibility();

// The part's stream from its first tick (1 or 2), nothing visible, no hold
// under way.
void ResetVisibility(int part);

// Call visit(p) for every polygon p in [first, end) whose PolyVisible byte is
// not 0, in ascending order (end at most 8000). A tick shows a few hundred of
// the scene's thousands of polygons, so sixteen bytes are tested at once and
// the loop runs only over the visible ones.
template <class Visit>
inline void ForEachVisible(uint32_t first, uint32_t end, Visit&& visit) {
  const uint8_t* set = QueltBSS.PolyVisible;
#if defined(__SSE2__)
  static_assert(sizeof QueltBSS.PolyVisible % 16 == 0);
  for (uint32_t base = first & ~15u; base < end; base += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set + base));
    uint32_t bits = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xFFFF;
    if (base < first) bits &= ~0u << (first - base);
    if (end - base < 16) bits &= (1u << (end - base)) - 1;
    for (; bits != 0; bits &= bits - 1) visit(base + static_cast<uint32_t>(__builtin_ctz(bits)));
  }
#else
  for (uint32_t p = first; p < end; ++p) {
    if (set[p]) visit(p);
  }
#endif
}
