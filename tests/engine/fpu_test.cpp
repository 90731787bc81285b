#include "engine/fpu.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "common/fp.h"

namespace {

// Keeps the compiler from folding the arithmetic at build time.
template <typename T>
T Opaque(T v) {
  volatile T x = v;
  return x;
}

#if defined(__i386__) || defined(__x86_64__)
uint16_t ControlWord() {
  uint16_t w;
  __asm__ volatile("fnstcw %0" : "=m"(w));
  return w;
}
void SetControlWord(uint16_t w) { __asm__ volatile("fldcw %0" : : "m"(w)); }
// x87 sum, rounded to the unit's precision while still in its registers.
long double X87Sum(long double a, long double b) {
  long double r;
  __asm__ volatile("fldt %1\n\tfldt %2\n\tfaddp\n\tfstpt %0" : "=m"(r) : "m"(a), "m"(b));
  return r;
}

TEST(FloatingPointMode, ControlWordFromHostToShowAndBack) {
  SetControlWord(0x127F);  // the run-time library's word
  InitFPU();
  EXPECT_EQ(HostFPUWord, 0x127F);
  EXPECT_EQ(EngineFPUWord, 0x107F);
  EXPECT_EQ(ControlWord(), 0x107F);
  // Single precision in the unit's own registers.
  EXPECT_EQ(X87Sum(Opaque(16777216.0L), Opaque(1.0L)), 16777216.0L);
  RestoreFPU();
  EXPECT_EQ(ControlWord(), 0x127F);
  EXPECT_EQ(X87Sum(Opaque(16777216.0L), Opaque(1.0L)), 16777217.0L);
  SetControlWord(0x037F);
}

TEST(FloatingPointMode, OtherMasksAndRoundingAreKeptOrReset) {
  SetControlWord(0x0F72);  // 64-bit precision, round toward zero, two exceptions unmasked
  InitFPU();
  EXPECT_EQ(ControlWord(), 0x0072);
  RestoreFPU();
  EXPECT_EQ(ControlWord(), 0x0F72);
  SetControlWord(0x037F);
}

TEST(FloatingPointMode, RestoreLeavesNoExceptionPending) {
  InitFPU();
  volatile float zero = 0.0f;
  volatile float inf = 1.0f / zero;
  (void)inf;
  RestoreFPU();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  uint16_t status;
  __asm__ volatile("fnstsw %0" : "=m"(status));
  EXPECT_EQ(status & 0xFF, 0);
}
#endif

TEST(FloatingPointMode, ShowArithmetic) {
  std::fesetround(FE_TOWARDZERO);  // whatever the host had
  InitFPU();
  EXPECT_EQ(Opaque(16777216.0f) + Opaque(1.0f), 16777216.0f);
  // Conversions round halves to even.
  struct Case {
    float in;
    int32_t out;
  };
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  for (Case c : {Case{2.5f, 2},
                 {3.5f, 4},
                 {-0.5f, 0},
                 {-1.5f, -2},
                 {0.49999997f, 0},
                 {1e10f, kMin},
                 {-3e9f, kMin},
                 {2147483648.0f, kMin},
                 {std::nanf(""), kMin}})
    EXPECT_EQ(fp::RoundToInt(Opaque(c.in)), c.out) << c.in;
  // Division by zero gives an infinity and nothing traps.
  float q = Opaque(1.0f) / Opaque(0.0f);
  EXPECT_TRUE(std::isinf(q) && q > 0);
  EXPECT_EQ(fp::RoundToInt(q), kMin);
  RestoreFPU();
  EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
  EXPECT_EQ(Opaque(16777216.0) + Opaque(1.0), 16777217.0);
  std::fesetround(FE_TONEAREST);
}

MATRIX3x4 M(std::initializer_list<float> v) {
  MATRIX3x4 m{};
  std::copy(v.begin(), v.end(), m.m);
  return m;
}

TEST(ConcatMatrix, IdentitiesAndAGeneralCase) {
  const MATRIX3x4 id = M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
  const MATRIX3x4 b = M({0, -1, 0, 5, 1, 0, 0, -2, 0, 0, 1, 7});
  const MATRIX3x4 a = M({0, 0, 1, 3, 0, 1, 0, 4, -1, 0, 0, 5});
  MATRIX3x4 out;
  ConcatMatrix(&id, &b, &out);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], b.m[i]) << i;
  // Identity object: A's rotation and the translation -A.R * A.T.
  ConcatMatrix(&a, &id, &out);
  const float expect[12] = {0, 0, 1, -5, 0, 1, 0, -4, -1, 0, 0, 3};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], expect[i]) << i;
  // A point of B's space lands at A.R (B.R p + B.T - A.T).
  const float p[3] = {0.5f, -2.0f, 3.0f};
  ConcatMatrix(&a, &b, &out);
  float world[3], cam[3];
  for (int i = 0; i < 3; ++i)
    world[i] =
        b.m[4 * i] * p[0] + b.m[4 * i + 1] * p[1] + b.m[4 * i + 2] * p[2] + b.m[4 * i + 3] - a.m[4 * i + 3];
  for (int i = 0; i < 3; ++i) {
    cam[i] = a.m[4 * i] * world[0] + a.m[4 * i + 1] * world[1] + a.m[4 * i + 2] * world[2];
    float got = out.m[4 * i] * p[0] + out.m[4 * i + 1] * p[1] + out.m[4 * i + 2] * p[2] + out.m[4 * i + 3];
    EXPECT_FLOAT_EQ(got, cam[i]) << i;
  }
}

}  // namespace
