// The library's threads: the real audio output (SDL's dummy driver in tests)
// with the sync dispatcher, and the plain-rate timer of the real machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_machine.h"
#include "fixtures.h"
#include "sound/midas.h"
#include "sound/midas_test.h"

namespace {

// The library's threads call these callbacks while the test thread reads the results, so g_mu
// guards the vector and the string.
std::mutex g_mu;
std::vector<fixtures::Sync> g_syncs;
std::string g_order;
std::atomic<int> g_ticks{0};

void on_sync(uint32_t param, uint32_t position, uint32_t row) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_syncs.push_back({param, position, row});
}
// pre, imm and in each append their own letter, so g_order records the order of calls on every
// timer tick.
void pre() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_order += 'p';
}
void imm() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_order += 'i';
}
void in() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_order += 'n';
  g_ticks++;
}

// Waits for a condition, giving up after a generous bound.
template <class F>
bool eventually(F done) {
  // 2000 checks 5 ms apart, about 10 s at most.
  for (int i = 0; i < 2000; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMachine::reset();
    // Not headless, and detection reports a card, so MIDASinit tries a real output. TearDown
    // restores automatic detection.
    FakeMachine::is_headless = false;
    midas_test::set_machine(FakeMachine::machine());
    midas_test::set_detect_outcome(midas_test::Detect::Found);
    g_syncs.clear();
    g_order.clear();
    g_ticks = 0;
    MIDASstartup();
  }
  void TearDown() override {
    MIDASclose();
    midas_test::set_machine(nullptr);
    midas_test::set_detect_outcome(midas_test::Detect::Auto);
  }
};

TEST_F(Threads, RealOutputCallsSyncWhenRowsAreHeard) {
  const std::string path = ::testing::TempDir() + "threads.xm";
  ASSERT_TRUE(fixtures::write_file(path, fixtures::sync_xm()));
  ASSERT_TRUE(MIDASdetectSoundCard());
  // Without a usable output the test is skipped rather than failed.
  if (!MIDASinit()) GTEST_SKIP() << "no audio output: " << MIDASgetErrorMessage(MIDASgetLastError());
  MIDASmodule m = MIDASloadModule(path.c_str());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(MIDASplayModule(m, 0));
  ASSERT_TRUE(MIDASsetMusicSyncCallback(on_sync));
  const auto pass = fixtures::sync_xm_first_pass();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(g_mu);
    // One more than a pass makes sure the song has looped at least once.
    return g_syncs.size() >= pass.size() + 1;
  }));
  ASSERT_TRUE(MIDASsetMusicSyncCallback(nullptr));
  size_t seen;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    seen = g_syncs.size();
    for (size_t i = 0; i < g_syncs.size(); i++) EXPECT_EQ(g_syncs[i], pass[i % pass.size()]) << i;
  }
  const midas_test::Latency l = midas_test::latency();
  std::printf("render to output: mean %.1f ms, max %.1f ms over %llu rows (%u frames at %u Hz)\n",
              l.mean_us / 1000, l.max_us / 1000, (unsigned long long)l.rows, l.buffer_frames, l.rate);
  EXPECT_LE(l.buffer_frames, 512u);  // a row is heard within about 22 ms
  MIDASplayStatus st;
  EXPECT_TRUE(MIDASgetPlayStatus(&st));
  EXPECT_TRUE(MIDASstopModule(m));
  // 50 ms after stopping, any late sync would already have arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> lock(g_mu);
  EXPECT_EQ(g_syncs.size(), seen) << "a sync call after removal";
}

TEST_F(Threads, PlainRateTimerRunsInOrderAndStopsOnRemoval) {
  FakeMachine::millihertz = 20000;  // out of range: the timer will not lock
  // Out of range, the refresh rate reads as 0, so the timer below runs at its own plain rate.
  ASSERT_EQ(MIDASgetDisplayRefreshRate(), 0u);
  midas_test::set_detect_outcome(midas_test::Detect::SilentOnly);
  MIDASdetectSoundCard();
  ASSERT_TRUE(MIDASinit());
  // 500000 millihertz is 500 Hz, so 20 ticks take about 40 ms.
  ASSERT_TRUE(MIDASsetTimerCallbacks(500000, TRUE, pre, imm, in));  // 500 Hz
  ASSERT_TRUE(eventually([] { return g_ticks >= 20; }));
  ASSERT_TRUE(MIDASremoveTimerCallbacks());
  std::string order;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    order = g_order;
  }
  // Each tick must call pre, then imm, then in, so the record is whole triples of "pin".
  ASSERT_EQ(order.size() % 3, 0u);
  for (size_t i = 0; i < order.size(); i += 3) ASSERT_EQ(order.substr(i, 3), "pin");
  // 30 ms is about 15 ticks at 500 Hz, so a callback still running after removal would show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  std::lock_guard<std::mutex> lock(g_mu);
  EXPECT_EQ(g_order, order) << "a callback after removal";
}

}  // namespace
