#include "engine/visibility.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "bundle.h"
#include "engine/state.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

Bytes Tick(std::vector<uint16_t> hide, std::vector<uint16_t> show) {
  Bytes t;
  for (uint16_t n : hide) t.u16(n);
  t.u16(0xFFFF);
  for (uint16_t n : show) t.u16(n);
  t.u16(0xFFFF);
  return t;
}

int Visible() { return std::accumulate(std::begin(S.PolyVisible), std::end(S.PolyVisible), 0); }

TEST(StepVisibility, AppliesHideThenShowAndAdvances) {
  Bytes stream;
  stream.append(Tick({}, {5, 6, 7999}));
  stream.append(Tick({}, {}));
  stream.append(Tick({5, 7999}, {9}));
  stream.append(Tick({6}, {}));
  std::memset(&S, 0, sizeof S);
  S.VisibilityCursor = stream.b.data();
  S.VisibilityEnd = stream.b.data() + stream.size();

  StepVisibility();
  EXPECT_EQ(Visible(), 3);
  EXPECT_TRUE(S.PolyVisible[5] && S.PolyVisible[6] && S.PolyVisible[7999]);
  EXPECT_EQ(S.VisibilityCursor, stream.b.data() + 10);

  // An empty tick changes nothing and moves the cursor by four bytes.
  StepVisibility();
  EXPECT_EQ(Visible(), 3);
  EXPECT_EQ(S.VisibilityCursor, stream.b.data() + 14);

  StepVisibility();
  EXPECT_EQ(Visible(), 2);
  EXPECT_TRUE(S.PolyVisible[6] && S.PolyVisible[9]);
  StepVisibility();
  EXPECT_EQ(Visible(), 1);
  EXPECT_EQ(S.VisibilityCursor, S.VisibilityEnd);

  // Past the last tick nothing changes and nothing past the stream is read.
  StepVisibility();
  EXPECT_EQ(Visible(), 1);
  EXPECT_EQ(S.VisibilityCursor, S.VisibilityEnd);
}

TEST(StepVisibility, IgnoresPolygonsOutsideTheSetAndCutTicks) {
  Bytes stream;
  stream.append(Tick({}, {8000, 65534, 3}));
  stream.u16(4);  // a tick cut short: its lists never end
  stream.u16(0xFFFF);
  stream.u16(2);
  std::memset(&S, 0, sizeof S);
  S.VisibilityCursor = stream.b.data();
  S.VisibilityEnd = stream.b.data() + stream.size();
  StepVisibility();
  EXPECT_EQ(Visible(), 1);
  const uint8_t* cut = S.VisibilityCursor;
  StepVisibility();
  EXPECT_EQ(S.VisibilityCursor, cut);
  EXPECT_EQ(S.PolyVisible[4], 0);
  EXPECT_EQ(S.PolyVisible[2], 0);
}

TEST(StepVisibility, WithoutAnEndTheStreamIsTrusted) {
  Bytes stream = Tick({}, {1, 2});
  std::memset(&S, 0, sizeof S);
  S.VisibilityCursor = stream.b.data();
  StepVisibility();
  EXPECT_EQ(Visible(), 2);
  EXPECT_EQ(S.VisibilityCursor, stream.b.data() + stream.size());
  S.VisibilityCursor = nullptr;  // no stream at all
  StepVisibility();
  EXPECT_EQ(Visible(), 2);
}

// The built-in streams, once the bundle is linked in.
TEST(StepVisibility, BuiltInStreams) {
  Asset one = FindAsset("VisibilityStream1"), two = FindAsset("VisibilityStream2");
  if (!HaveBuiltInScenes()) GTEST_SKIP() << "no built-in scenes in this build";
  struct Case {
    Asset stream;
    int ticks, most;
    size_t used;
  };
  for (const Case& c : {Case{one, 19300, 425, 461836}, Case{two, 3000, 93, 60010}}) {
    SCOPED_TRACE(c.ticks);
    std::memset(&S, 0, sizeof S);
    S.VisibilityCursor = c.stream.data;
    S.VisibilityEnd = c.stream.data + c.stream.size;
    StepVisibility();
    EXPECT_GT(Visible(), 0);  // the first view shows something
    int most = Visible();
    for (int t = 1; t < c.ticks; ++t) {
      StepVisibility();
      most = std::max(most, Visible());
    }
    EXPECT_LE(most, c.most);
    EXPECT_EQ(static_cast<size_t>(S.VisibilityCursor - c.stream.data), c.used);
    // A step past the last tick reads nothing further.
    StepVisibility();
    EXPECT_EQ(static_cast<size_t>(S.VisibilityCursor - c.stream.data), c.used);
  }
}

// The walk over the visible set visits exactly the marked polygons of its
// range, in order, whatever the range's ends are against the 16-byte groups.
TEST(ForEachVisible, VisitsTheMarkedPolygonsOfTheRangeInOrder) {
  std::mt19937 rng(15);
  std::memset(&S, 0, sizeof S);
  for (uint8_t& b : S.PolyVisible) b = rng() % 7 == 0 ? static_cast<uint8_t>(1 + rng() % 255) : 0;
  S.PolyVisible[0] = S.PolyVisible[15] = S.PolyVisible[16] = S.PolyVisible[7999] = 1;
  const struct {
    uint32_t first, end;
  } ranges[] = {{0, 8000}, {0, 0}, {0, 1}, {0, 15}, {0, 16}, {0, 17}, {1, 16}, {15, 17}, {16, 16},
                {17, 31}, {5, 9}, {100, 4000}, {7983, 8000}, {7999, 8000}, {8000, 8000}, {3, 7999}};
  for (const auto& r : ranges) {
    std::vector<uint32_t> want, got;
    for (uint32_t p = r.first; p < r.end; ++p) {
      if (S.PolyVisible[p]) want.push_back(p);
    }
    ForEachVisible(r.first, r.end, [&](uint32_t p) { got.push_back(p); });
    EXPECT_EQ(got, want) << "range [" << r.first << ", " << r.end << ")";
  }
}

}  // namespace
