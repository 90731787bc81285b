#include "engine/visibility.h"

#include <gtest/gtest.h>

#include <numeric>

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

}  // namespace
