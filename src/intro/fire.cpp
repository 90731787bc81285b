// The fire texture: hot spots near the top, each step every texel the average
// of the four neighbours of the texel one row above it.
#include "intro/intro.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

uint32_t MyRand() {
  const uint32_t seed = Intro.Seed != 0 ? Intro.Seed : 1;
  Intro.Seed = seed * 1103515245u + 12345u;
  return Intro.Seed;
}

void SeedHotSpots(uint8_t* buffer) {
  for (int i = 0; i < 20; ++i) {
    const uint32_t r = MyRand() & 0x3FFF;
    const uint32_t column = r & 255;
    uint32_t row = (r >> 8) + 1;
    if (row == 64) row = 63;
    uint8_t* p = buffer + row * 256 + column;
    p[0] = 255;
    p[1] = 255;
    p[256] = 255;
    p[257] = 255;
  }
}

namespace {

// Both buffers have a zero row before them (the background's last row, the
// first buffer's row 319) and spare rows after, so no read needs a test.
[[gnu::always_inline]] inline void Average(const uint8_t* __restrict source, uint8_t* __restrict out) {
  for (int i = 0; i < 65536; ++i) {
    const uint8_t* s = source + i;
    out[i] = uint8_t((s[-1] + s[1] + s[-256] + s[256]) >> 2);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same step on 32 texels at a time, in bytes: with h(x, y) the halved
// sum rounded down, (a + b + c + d) >> 2 is h(h(a, b), h(c, d)) rounded up
// instead when a + b and c + d are both odd. Exact for every input. The step
// is part of every beam-phase pass.
[[gnu::target("avx2")]] void AverageWide(const uint8_t* source, uint8_t* out) {
  const __m256i one = _mm256_set1_epi8(1);
  for (int i = 0; i < 65536; i += 32) {
    const uint8_t* s = source + i;
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - 1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 1));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - 256));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 256));
    const __m256i oddAB = _mm256_and_si256(_mm256_xor_si256(a, b), one);
    const __m256i oddCD = _mm256_and_si256(_mm256_xor_si256(c, d), one);
    const __m256i ab = _mm256_sub_epi8(_mm256_avg_epu8(a, b), oddAB);  // avg rounds up
    const __m256i cd = _mm256_sub_epi8(_mm256_avg_epu8(c, d), oddCD);
    const __m256i down = _mm256_andnot_si256(_mm256_and_si256(oddAB, oddCD), _mm256_xor_si256(ab, cd));
    const __m256i sum = _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), _mm256_and_si256(down, one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), sum);
  }
}
void AverageNarrow(const uint8_t* source, uint8_t* out) { Average(source, out); }
const auto AverageStep = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? AverageWide : AverageNarrow;
}();
#else
void AverageStep(const uint8_t* source, uint8_t* out) { Average(source, out); }
#endif

}  // namespace

void FireTexture() {
  uint8_t* first = IntroBuffers.PTextures;
  uint8_t* second = first + 81920;
  uint8_t* source = Intro.FireFlip == 0 ? first : second;
  uint8_t* destination = Intro.FireFlip == 0 ? second : first;
  SeedHotSpots(source);
  AverageStep(source, destination + 256);
  Intro.FireFlip = ~Intro.FireFlip;
}
