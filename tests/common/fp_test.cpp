#include "common/fp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Fp, RoundsToNearestEvenAndSaturatesToIndefinite) {
  struct Case { double in; int32_t round, trunc; };
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {0.5, 0, 0},           {1.5, 2, 1},          {2.5, 2, 2},       {-0.5, 0, 0},
      {-1.5, -2, -1},        {-2.7, -3, -2},       {2147483647.0, 2147483647, 2147483647},
      {2147483648.0, kMin, kMin}, {-2147483648.0, kMin, kMin}, {1e20, kMin, kMin},
      {-1e20, kMin, kMin},   {std::nan(""), kMin, kMin},
      // The ends of the range: what rounds into int32 is kept, what rounds out of it is -2^31.
      {2147483647.4, 2147483647, 2147483647}, {2147483647.5, kMin, 2147483647},
      {-2147483646.5, -2147483646, -2147483646}, {-2147483648.5, kMin, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fp::RoundToInt(c.in), c.round) << c.in;
    EXPECT_EQ(fp::TruncToInt(c.in), c.trunc) << c.in;
  }
  EXPECT_EQ(fp::RoundToInt(16777217.0f), 16777216);  // 2^24 + 1 is not a float
  EXPECT_EQ(fp::RoundToInt(2147483520.0f), 2147483520);  // the largest float below 2^31
  EXPECT_EQ(fp::RoundToInt(-2.5f), -2);
  EXPECT_EQ(fp::RoundToInt(std::numeric_limits<float>::infinity()), kMin);
}
