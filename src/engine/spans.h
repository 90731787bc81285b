// Perspective-corrected span fillers: one exact divide every N pixels, the
// coordinates stepped linearly in between.
#pragma once

#include <cstdint>

// The texture coordinate form: U + 2^23 rounded to a float, its bit pattern
// read as an integer. Only differences and the low 16 bits are used.
inline int32_t TexCoord(float u) {
  const float biased = u + 8388608.0f;
  int32_t bits;
  __builtin_memcpy(&bits, &biased, 4);
  return bits;
}

// The texel nearest to (pu, pv): bits 8..15 of each coordinate plus half a texel.
inline uint32_t TexelOffset(uint32_t pu, uint32_t pv) {
  return ((pv + 0x80) & 0xFF00) | (((pu + 0x80) >> 8) & 0xFF);
}

void FillMapped();      // N = 16, texel written
void FillBlended();     // N = 16, texel mixed with the pixel through BlendTable
void FillMappedFine();  // N = 4, texel written
void FillMasked();      // N = 16, texels of colour 0x88 left out

void BuildReciprocals();
