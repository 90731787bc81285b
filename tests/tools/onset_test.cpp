// The onset detector of varn_sync on made-up signals with events at known
// times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "onset.h"

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

struct Event {
  double time;   // s
  double level;  // peak amplitude
  bool tone;     // a struck sine note, else a click of noise
};

// The events over a faint hiss; a note rings for over a second, so that its
// end makes no click.
std::vector<float> Render(const std::vector<Event>& events, double seconds) {
  std::vector<float> x(size_t(seconds * kRate), 0.0f);
  uint32_t s = 12345;
  auto noise = [&] {
    s = s * 1664525u + 1013904223u;
    return float(int32_t(s) / 2147483648.0);
  };
  for (float& v : x) v = 0.001f * noise();
  for (const Event& e : events) {
    const size_t at = size_t(std::lround(e.time * kRate));
    for (size_t i = 0; at + i < x.size() && i < size_t(1.2 * kRate); i++) {
      const double t = double(i) / kRate;
      const double v = e.tone ? std::sin(2 * kPi * 440 * t) * std::min(1.0, t / 0.002) * std::exp(-t / 0.12)
                              : noise() * std::exp(-t / 0.004);
      x[at + i] += float(e.level * v);
    }
  }
  return x;
}

TEST(Onset, FindsEachEventNearItsAttack) {
  struct Case {
    const char* name;
    std::vector<Event> events;
  } cases[] = {
      {"clicks", {{0.5, 0.8, false}, {0.73, 0.5, false}, {1.2, 0.9, false}, {1.45, 0.3, false}}},
      {"notes", {{0.5, 0.5, true}, {0.9, 0.5, true}, {1.3, 0.7, true}}},
      {"a note, then a click on its tail", {{0.5, 0.6, true}, {0.62, 0.6, false}}},
  };
  for (const Case& c : cases) {
    const std::vector<onset::Onset> found = onset::Detect(Render(c.events, 3.0), kRate);
    ASSERT_EQ(found.size(), c.events.size()) << c.name;
    for (size_t i = 0; i < found.size(); i++)
      EXPECT_NEAR(found[i].time, c.events[i].time, 0.0025) << c.name << ", event " << i;
  }
}

TEST(Onset, NothingInHissOrSilence) {
  EXPECT_TRUE(onset::Detect(Render({}, 1.0), kRate).empty());
  EXPECT_TRUE(onset::Detect(std::vector<float>(kRate, 0.0f), kRate).empty());
}

TEST(Onset, AnAccentStandsOutFromItsNeighbours) {
  // Soft clicks every 125 ms, one loud hit among them, and a lone soft click
  // far from the rest.
  std::vector<Event> events;
  for (int i = 0; i < 24; i++) events.push_back({0.5 + 0.125 * i, i == 10 ? 0.9 : 0.15, false});
  events.push_back({9.0, 0.15, false});
  const std::vector<onset::Onset> found = onset::Detect(Render(events, 10.0), kRate);
  ASSERT_EQ(found.size(), events.size());
  const std::vector<bool> accents = onset::Accents(found);
  for (size_t i = 0; i < found.size(); i++) EXPECT_EQ(accents[i], i == 10 || i == 24) << "onset " << i;

  EXPECT_EQ(onset::Nearest(found, 1.70), 10);
  EXPECT_EQ(onset::Nearest(found, 2.40, accents), 10);
  EXPECT_EQ(onset::Nearest(found, 8.0, accents), 24);
  EXPECT_EQ(onset::Nearest({}, 1.0), -1);
}

}  // namespace
