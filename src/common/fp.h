// Float-to-integer conversions of the show's floating-point mode.
//
// The show computes in single precision with round-to-nearest-even. On the
// x87 an out-of-range store gave the "integer indefinite" 0x80000000; these
// helpers give the same explicitly, so no conversion is undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fp {

// Round to nearest, ties to even (the current rounding mode, which the show
// keeps at round-to-nearest); NaN and values outside int32 give -2^31.
// On SSE2 one conversion instruction does exactly this: it rounds in the
// current mode and gives -2^31 for NaN and for every result outside int32.
inline int32_t RoundToInt(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  if (!(v > -2147483648.5 && v < 2147483647.5)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::nearbyint(v));
#endif
}
inline int32_t RoundToInt(float v) {
#if defined(__SSE2__)
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return RoundToInt(static_cast<double>(v));
#endif
}

// Truncate toward zero (the intro's conversions); NaN and values outside
// int32 give -2^31.
inline int32_t TruncToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}
inline int32_t TruncToInt(float v) { return TruncToInt(static_cast<double>(v)); }

}  // namespace fp
