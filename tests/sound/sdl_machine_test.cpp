// The library on the SDL machine (dummy video and audio drivers): a real
// output, the retrace-locked timer on the machine's clock thread, sync calls
// when rows are heard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/machine.h"
#include "sound/midas.h"
#include "sound/midas_test.h"

// SDL's audio start-up beside its video keeps a small block past SDL_Quit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2-2.0.so\n"; }

namespace {

// The sync callback runs on the machine's threads while program and the test read the results, so
// g_mu guards g_syncs.
std::mutex g_mu;
std::vector<fixtures::Sync> g_syncs;
// The frame callback touches only this counter, which is atomic and needs no lock.
std::atomic<uint32_t> g_frames{0};
std::string g_module;
std::string g_failure;

void count_frame() { g_frames++; }
void on_sync(uint32_t param, uint32_t position, uint32_t row) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_syncs.push_back({param, position, row});
}

size_t syncs() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_syncs.size();
}

// The body run by pc::sdl::run. Any failing step records its name and the library's error in
// g_failure, closes the library and returns 1.
int program(int, char**) {
  auto fail = [](const char* step) {
    g_failure = std::string(step) + ": " + MIDASgetErrorMessage(MIDASgetLastError());
    MIDASclose();
    return 1;
  };
  MIDASstartup();
  if (!MIDASdetectSoundCard()) return fail("detect");
  const uint32_t rate = MIDASgetDisplayRefreshRate();
  if (!MIDASinit()) return fail("init");
  MIDASmodule m = MIDASloadModule(g_module.c_str());
  if (!m) return fail("load");
  // The rate is in millihertz. When the display rate is unknown (0), 70000 (70 Hz) is used
  // instead.
  if (!MIDASsetTimerCallbacks(rate ? rate : 70000, TRUE, count_frame, nullptr, nullptr)) return fail("timer");
  if (!MIDASplayModule(m, 0)) return fail("play");
  if (!MIDASsetMusicSyncCallback(on_sync)) return fail("sync");
  // Until a pass and a bit of the song has been heard (about 1.5 s), or 10 s.
  const uint64_t start = pc::retraces();
  // The 10 s bound in retraces is 10 × millihertz / 1000, e.g. 700 at 70 Hz.
  while (syncs() < 12 && pc::retraces() - start < 10 * pc::refresh_millihertz() / 1000)
    pc::wait_retrace(pc::retraces());
  // The sync callback is cleared before stopping, so no call arrives during teardown.
  if (!MIDASsetMusicSyncCallback(nullptr)) return fail("unsync");
  if (!MIDASstopModule(m) || !MIDASfreeModule(m)) return fail("stop");
  if (!MIDASremoveTimerCallbacks()) return fail("untimer");
  const uint32_t frames = g_frames;
  // Three more retraces pass, and the frame count must not change once the timer callbacks are
  // removed.
  pc::wait_retrace(pc::retraces() + 3);
  if (g_frames != frames) return fail("a frame callback after removal");
  if (!MIDASclose()) return fail("close");
  return 0;
}

TEST(SdlMachine, PlaysWithSyncAndFrameCallbacks) {
  // The last argument 0 keeps any driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  // With no fake machine installed, the library runs on the SDL machine.
  midas_test::set_machine(nullptr);
  g_module = ::testing::TempDir() + "sdl_machine.xm";
  ASSERT_TRUE(fixtures::write_file(g_module, fixtures::sync_xm()));
  char name[] = "test";
  char* argv[] = {name, nullptr};
  pc::sdl::Options options;
  options.terminal_keys = false;
  const int result = pc::sdl::run(1, argv, program, options);
  ASSERT_EQ(result, 0) << g_failure;
  EXPECT_GT(g_frames, 10u);
  std::lock_guard<std::mutex> lock(g_mu);
  const auto pass = fixtures::sync_xm_first_pass();
  ASSERT_GE(g_syncs.size(), 12u);
  // As the song loops, the syncs must repeat the first pass in cycle.
  for (size_t i = 0; i < g_syncs.size(); i++) EXPECT_EQ(g_syncs[i], pass[i % pass.size()]) << i;
  const midas_test::Latency l = midas_test::latency();
  std::printf("render to output: mean %.1f ms, max %.1f ms over %llu rows (%u frames at %u Hz)\n",
              l.mean_us / 1000, l.max_us / 1000, (unsigned long long)l.rows, l.buffer_frames, l.rate);
}

}  // namespace
