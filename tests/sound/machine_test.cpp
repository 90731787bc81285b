// The library on the virtual PC's own machines: the headless machine's
// virtual clock, and the SDL machine with SDL's dummy drivers.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/machine.h"
#include "sound/midas.h"
#include "sound/midas_test.h"

namespace {

// on_sync appends to g_syncs and check_syncs reads it, both under g_mu; g_frames counts timer
// calls and is atomic.
std::mutex g_mu;
std::vector<fixtures::Sync> g_syncs;
std::atomic<uint32_t> g_frames{0};

void count_frame() { g_frames++; }
void on_sync(uint32_t param, uint32_t position, uint32_t row) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_syncs.push_back({param, position, row});
}

std::string g_module;

// The host's sequence of calls, as far as the music goes; `run` lets the
// clock go on while the music plays.
int host_sequence(void (*run)()) {
  // Each step that fails returns its own code, 1 to 13, so the failing EXPECT names the step. A
  // failed detection falls back to MIDASconfig, and that is an error only if both fail.
  if (!MIDASstartup()) return 1;
  if (!MIDASdetectSoundCard() && !MIDASconfig()) return 2;
  const uint32_t rate = MIDASgetDisplayRefreshRate();
  if (rate == 0) return 3;
  if (!MIDASinit()) return 4;
  MIDASmodule m = MIDASloadModule(g_module.c_str());
  if (!m) return 5;
  if (!MIDASsetTimerCallbacks(rate, TRUE, count_frame, nullptr, nullptr)) return 6;
  if (!MIDASplayModule(m, 0)) return 7;
  if (!MIDASsetMusicSyncCallback(on_sync)) return 8;
  run();
  if (!MIDASsetMusicSyncCallback(nullptr)) return 9;
  if (!MIDASstopModule(m)) return 10;
  if (!MIDASfreeModule(m)) return 11;
  if (!MIDASremoveTimerCallbacks()) return 12;
  if (!MIDASclose()) return 13;
  return 0;
}

// Requires at least at_least calls, then compares call i with pass[i % 9], the first pass
// repeated.
void check_syncs(size_t at_least) {
  std::lock_guard<std::mutex> lock(g_mu);
  const auto pass = fixtures::sync_xm_first_pass();
  ASSERT_GE(g_syncs.size(), at_least);
  for (size_t i = 0; i < g_syncs.size(); i++) EXPECT_EQ(g_syncs[i], pass[i % pass.size()]) << i;
}

class OnMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    midas_test::set_machine(nullptr);
    g_module = ::testing::TempDir() + "machine.xm";
    ASSERT_TRUE(fixtures::write_file(g_module, fixtures::sync_xm()));
    g_syncs.clear();
    g_frames = 0;
  }
};

// Four seconds of virtual time at each rate: 4 * 70000 / 1000 = 280 timer calls at 70 Hz and 240
// at 60 Hz. The audio is 4 s * 48000 frames * 2 values.
TEST_F(OnMachine, HeadlessAt60And70Hz) {
  for (uint32_t mhz : {70000u, 60000u}) {
    pc::hl::Config config;
    config.refresh_millihertz = mhz;
    pc::hl::start(config);
    g_syncs.clear();
    g_frames = 0;
    midas_test::capture_audio(true);
    midas_test::take_audio();
    EXPECT_EQ(host_sequence([] { pc::hl::advance(4 * pc::refresh_millihertz() / 1000); }), 0)
        << MIDASgetErrorMessage(MIDASgetLastError());
    EXPECT_EQ(g_frames, 4 * mhz / 1000);
    check_syncs(12);
    EXPECT_EQ(midas_test::take_audio().size(), size_t(4 * 48000 * 2));
    const uint32_t frames = g_frames;
    // Retraces after MIDASclose must not raise g_frames.
    pc::hl::advance(10);
    EXPECT_EQ(g_frames, frames) << "a callback after close";
    midas_test::capture_audio(false);
    pc::hl::stop();
  }
}

}  // namespace
