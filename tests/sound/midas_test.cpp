// The library's calls on a fake display clock (headless, deterministic).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_machine.h"
#include "fixtures.h"
#include "sound/errors.h"
#include "sound/midas.h"
#include "sound/midas_test.h"

namespace {

using fixtures::Sync;

// on_sync records each call's arguments and the fake retrace count at that moment, so tests can
// check both the order and the timing.
std::vector<Sync> g_syncs;
std::vector<uint64_t> g_sync_retrace;
// The timer callbacks append p, i and n, so the string shows how many times and in what order they
// ran.
std::string g_order;

void on_sync(uint32_t param, uint32_t position, uint32_t row) {
  g_syncs.push_back({param, position, row});
  g_sync_retrace.push_back(FakeMachine::count);
}
void pre() { g_order += 'p'; }
void imm() { g_order += 'i'; }
void in() { g_order += 'n'; }

class Midas : public ::testing::Test {
 protected:
  // Each test starts at retrace 1000, 70 Hz, with no jitter, automatic detection and interactive
  // set-up. take_audio empties anything left from earlier. MIDASstartup comes last, once the fake
  // machine is in place.
  void SetUp() override {
    FakeMachine::reset();
    midas_test::set_machine(FakeMachine::machine());
    midas_test::set_detect_outcome(midas_test::Detect::Auto);
    midas_test::set_config_answer(midas_test::ConfigAnswer::Interactive);
    midas_test::capture_audio(false);
    midas_test::take_audio();
    g_syncs.clear();
    g_sync_retrace.clear();
    g_order.clear();
    ASSERT_TRUE(MIDASstartup());
  }
  // An empty hook map shows that MIDASclose removed every retrace hook the library added.
  void TearDown() override {
    EXPECT_TRUE(MIDASclose());
    EXPECT_TRUE(FakeMachine::hooks.empty()) << "a hook outlived MIDASclose";
    midas_test::set_machine(nullptr);
  }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(fixtures::write_file(path, bytes));
    return path;
  }
};

// Codes 0 to 47 each give a distinct, non-empty text; 48, which is errCount, and negative codes
// give the unknown-code text.
TEST_F(Midas, ErrorTexts) {
  EXPECT_STREQ(MIDASgetErrorMessage(0), "OK");
  std::vector<std::string> seen;
  for (int code = 0; code < 48; code++) {
    const std::string text = MIDASgetErrorMessage(code);
    EXPECT_FALSE(text.empty());
    for (const std::string& s : seen) EXPECT_NE(s, text) << "code " << code;
    seen.push_back(text);
  }
  EXPECT_EQ(sound::errCount, 48);
  EXPECT_STREQ(MIDASgetErrorMessage(48), "Unknown error code");
  EXPECT_STREQ(MIDASgetErrorMessage(-1), "Unknown error code");
}

// Each scripted detection gives a return value and last error. SilentOnly returns FALSE but sets
// no error.
TEST_F(Midas, DetectionAndSetUpAsScripted) {
  struct Case {
    midas_test::Detect detect;
    BOOL result;
    int error;
  } cases[] = {
      {midas_test::Detect::Auto, TRUE, 0},
      {midas_test::Detect::Found, TRUE, 0},
      {midas_test::Detect::SilentOnly, FALSE, 0},
      {midas_test::Detect::Fail, FALSE, sound::errDetectFailed},
  };
  for (const Case& c : cases) {
    MIDASstartup();
    midas_test::set_detect_outcome(c.detect);
    EXPECT_EQ(MIDASdetectSoundCard(), c.result);
    EXPECT_EQ(MIDASgetLastError(), c.error);
  }
  // The set-up after a detection: an error the detection left stays pending
  // unless the set-up fails with its own.
  struct Answer {
    midas_test::Detect detect;
    midas_test::ConfigAnswer answer;
    BOOL result;
    int error;
  } answers[] = {
      {midas_test::Detect::SilentOnly, midas_test::ConfigAnswer::Interactive, TRUE, 0},  // headless confirms
      {midas_test::Detect::SilentOnly, midas_test::ConfigAnswer::Confirm, TRUE, 0},
      {midas_test::Detect::SilentOnly, midas_test::ConfigAnswer::Exit, FALSE, 0},
      {midas_test::Detect::SilentOnly, midas_test::ConfigAnswer::Fail, FALSE, sound::errNoTerminal},
      {midas_test::Detect::Fail, midas_test::ConfigAnswer::Confirm, TRUE, sound::errDetectFailed},
      {midas_test::Detect::Fail, midas_test::ConfigAnswer::Exit, FALSE, sound::errDetectFailed},
      {midas_test::Detect::Fail, midas_test::ConfigAnswer::Fail, FALSE, sound::errNoTerminal},
  };
  for (const Answer& a : answers) {
    // Both enum values are packed into one number for the trace, detect * 10 + answer.
    SCOPED_TRACE(static_cast<int>(a.detect) * 10 + static_cast<int>(a.answer));
    MIDASstartup();
    midas_test::set_detect_outcome(a.detect);
    MIDASdetectSoundCard();
    midas_test::set_config_answer(a.answer);
    EXPECT_EQ(MIDASconfig(), a.result);
    EXPECT_EQ(MIDASgetLastError(), a.error);
  }
}

TEST_F(Midas, SetUpWithoutTerminalFails) {
  // Neither headless nor on a terminal, the set-up has nowhere to ask, so it fails with
  // errNoTerminal. The test is skipped when stdin is a terminal.
  FakeMachine::is_headless = false;
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  EXPECT_FALSE(MIDASconfig());
  EXPECT_EQ(MIDASgetLastError(), sound::errNoTerminal);
}

// 35000 to 250000 mHz are reported as set, and one step outside either end gives 0. So does a
// clock off by 20 ms at a time.
TEST_F(Midas, RefreshMeasurement) {
  struct Case {
    uint32_t millihertz;
    int64_t jitter_ns;  // added on every other retrace
    uint32_t expected;
  } cases[] = {
      {70000, 0, 70000},   {60000, 0, 60000},  {70086, 0, 70086}, {144000, 0, 144000},
      {35000, 0, 35000},   {250000, 0, 250000}, {34000, 0, 0},    {251000, 0, 0},
      {34999, 0, 0},       {250001, 0, 0},      // one past each end
      {70000, 20000000, 0},    // a clock that wanders by many milliseconds is not steady
      {70000, 400000, 70000},  // a little wake-up jitter is
  };
  for (const Case& c : cases) {
    FakeMachine::millihertz = c.millihertz;
    const int64_t j = c.jitter_ns;
    // Offsets spread over [-j, j], a different one at every retrace.
    FakeMachine::jitter = [j](uint64_t n) -> int64_t {
      // h % 2001 - 1000 lies in -1000..1000, so the offset lies in -j..j. For j = 400000 and h %
      // 2001 = 1500 it is +200000 ns.
      uint64_t h = n * 0x9E3779B97F4A7C15ull;
      h ^= h >> 31;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
      return j * (int64_t(h % 2001) - 1000) / 1000;
    };
    // Exact on an exact clock; within 0.2% of it with a little jitter.
    EXPECT_NEAR(double(MIDASgetDisplayRefreshRate()), double(c.expected), c.jitter_ns ? c.expected * 0.002 : 0.0)
        << c.millihertz << " mHz, jitter " << c.jitter_ns;
  }
}

// A user on the way out (Esc down, the window closed) is not kept for the
// measurement's second: the display's nominal rate, at once.
TEST_F(Midas, RefreshMeasurementEndsAtOnceWhenEscIsDown) {
  // Offsets of 20 ms on every odd retrace make the measurement fail. With esc set the call still
  // returns the nominal 60000 and lets at most one retrace pass.
  FakeMachine::millihertz = 60000;
  FakeMachine::jitter = [](uint64_t n) -> int64_t { return n % 2 ? 20000000 : 0; };  // unmeasurable
  FakeMachine::esc = true;
  const uint64_t before = FakeMachine::count;
  EXPECT_EQ(MIDASgetDisplayRefreshRate(), 60000u);
  EXPECT_LE(FakeMachine::count - before, 1u);
}

// Once installed, pre, imm and in run in that order once per retrace. A second install fails while
// the first is in place; after removal none run, and a second removal fails.
TEST_F(Midas, TimerRunsOncePerRetraceInOrderUntilRemoved) {
  ASSERT_TRUE(MIDASinit());
  ASSERT_EQ(MIDASgetDisplayRefreshRate(), 70000u);
  ASSERT_TRUE(MIDASsetTimerCallbacks(70000, TRUE, pre, imm, in));
  EXPECT_EQ(g_order, "");
  FakeMachine::advance(3);
  EXPECT_EQ(g_order, "pinpinpin");
  FakeMachine::advance(2);
  EXPECT_EQ(g_order, "pinpinpinpinpin");
  EXPECT_FALSE(MIDASsetTimerCallbacks(70000, TRUE, pre, imm, in));
  EXPECT_EQ(MIDASgetLastError(), sound::errTimerInstalled);
  ASSERT_TRUE(MIDASremoveTimerCallbacks());
  FakeMachine::advance(5);
  EXPECT_EQ(g_order, "pinpinpinpinpin");
  EXPECT_FALSE(MIDASremoveTimerCallbacks());
  EXPECT_EQ(MIDASgetLastError(), sound::errTimerNotInstalled);
}

// After a failed measurement, a 35 Hz timer is paced by elapsed time: 60 retraces at 30 Hz are 2
// s, which gives 70 calls. After a good 60 Hz measurement, a 70 Hz request runs once per retrace:
// 60 calls.
TEST_F(Midas, AfterAFailedMeasurementTheTimerRunsAtThePlainRate) {
  FakeMachine::millihertz = 30000;  // out of range
  ASSERT_EQ(MIDASgetDisplayRefreshRate(), 0u);
  ASSERT_TRUE(MIDASinit());
  // 35 Hz on a 30 Hz display: not one call per retrace but 35 a second.
  ASSERT_TRUE(MIDASsetTimerCallbacks(35000, TRUE, pre, nullptr, nullptr));
  FakeMachine::advance(60);  // two seconds
  EXPECT_EQ(g_order, std::string(70, 'p'));
  ASSERT_TRUE(MIDASremoveTimerCallbacks());
  // A good measurement locks the timer to the retrace again.
  FakeMachine::millihertz = 60000;
  ASSERT_EQ(MIDASgetDisplayRefreshRate(), 60000u);
  g_order.clear();
  ASSERT_TRUE(MIDASsetTimerCallbacks(70000, TRUE, pre, nullptr, nullptr));
  FakeMachine::advance(60);
  EXPECT_EQ(g_order, std::string(60, 'p'));
}

// Loading works before MIDASinit and playing does not. Pointers that are not loaded modules, and
// null, give errBadModule. Freeing a playing module succeeds, and the handle is then rejected.
TEST_F(Midas, CallsNeedInitAndValidHandles) {
  EXPECT_FALSE(MIDASsetTimerCallbacks(70000, TRUE, pre, imm, in));
  EXPECT_EQ(MIDASgetLastError(), sound::errNotInitialized);
  const std::string path = write("calls.xm", fixtures::sync_xm());
  MIDASmodule m = MIDASloadModule(path.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(MIDASplayModule(m, 0));
  EXPECT_EQ(MIDASgetLastError(), sound::errNotInitialized);
  ASSERT_TRUE(MIDASinit());
  EXPECT_FALSE(MIDASinit());
  EXPECT_EQ(MIDASgetLastError(), sound::errAlreadyInitialized);
  EXPECT_FALSE(MIDASsetMusicSyncCallback(on_sync));
  EXPECT_EQ(MIDASgetLastError(), sound::errNotPlaying);
  MIDASplayStatus st;
  EXPECT_FALSE(MIDASgetPlayStatus(&st));
  EXPECT_FALSE(MIDASstopModule(m));
  EXPECT_EQ(MIDASgetLastError(), sound::errNotPlaying);
  int not_a_module;
  // not_a_module is a stack int; the library must reject its address as a handle.
  EXPECT_FALSE(MIDASplayModule(reinterpret_cast<MIDASmodule>(&not_a_module), 0));
  EXPECT_EQ(MIDASgetLastError(), sound::errBadModule);
  EXPECT_FALSE(MIDASfreeModule(nullptr));
  EXPECT_EQ(MIDASgetLastError(), sound::errBadModule);
  ASSERT_TRUE(MIDASplayModule(m, 0));
  EXPECT_FALSE(MIDASplayModule(m, 0));
  EXPECT_EQ(MIDASgetLastError(), sound::errAlreadyPlaying);
  EXPECT_TRUE(MIDASfreeModule(m));  // stops it first
  EXPECT_FALSE(MIDASfreeModule(m));
  EXPECT_EQ(MIDASgetLastError(), sound::errBadModule);
}

// One full start-up, play and shutdown as the host makes them, checking the
// sync calls against the song's structure and against the virtual clock.
void play_song(const std::string& path, const std::vector<Sync>& pass, uint64_t retraces) {
  // Capture starts before playback, so take_audio below returns every sample of the song.
  midas_test::capture_audio(true);
  ASSERT_TRUE(MIDASdetectSoundCard());
  const uint32_t rate = MIDASgetDisplayRefreshRate();
  // The fake clock is an exact 70 Hz, so the measurement must equal it.
  ASSERT_EQ(rate, 70000u);
  ASSERT_TRUE(MIDASinit());
  MIDASmodule m = MIDASloadModule(path.c_str());
  ASSERT_NE(m, nullptr) << MIDASgetErrorMessage(MIDASgetLastError());
  // The timer is installed before playback, so p, i and n run on all `retraces` retraces: 3 *
  // retraces letters.
  ASSERT_TRUE(MIDASsetTimerCallbacks(rate, TRUE, pre, imm, in));
  const uint64_t start = FakeMachine::count;
  ASSERT_TRUE(MIDASplayModule(m, 0));
  ASSERT_TRUE(MIDASsetMusicSyncCallback(on_sync));
  FakeMachine::advance(retraces);
  ASSERT_TRUE(MIDASsetMusicSyncCallback(nullptr));
  MIDASplayStatus st;
  EXPECT_TRUE(MIDASgetPlayStatus(&st));
  ASSERT_TRUE(MIDASstopModule(m));
  ASSERT_TRUE(MIDASfreeModule(m));
  ASSERT_TRUE(MIDASremoveTimerCallbacks());
  ASSERT_TRUE(MIDASclose());

  // The song loops: the first pass, then the same again.
  ASSERT_GE(g_syncs.size(), pass.size() + 2);
  for (size_t i = 0; i < g_syncs.size(); i++) EXPECT_EQ(g_syncs[i], pass[i % pass.size()]) << "call " << i;
  // Exact samples on the virtual clock: 48 kHz at 70 Hz.
  const std::vector<int16_t> audio = midas_test::take_audio();
  // 48000 frames a second for retraces / 70 seconds, two values each: 280 retraces give 2 * 192000
  // = 384000.
  EXPECT_EQ(audio.size(), 2 * (retraces * 48000 / 70));
  EXPECT_EQ(g_order.size(), 3 * retraces);
  (void)start;
}

// 70 * 4 = 280 retraces, four seconds of virtual time.
TEST_F(Midas, XmSyncCallsFollowTheSongAndTheClock) {
  const std::string path = write("sync.xm", fixtures::sync_xm());
  // One pass: 16 rows + 2 extra for the loop + 2 more ticks' worth for the
  // delay (speed 3, 20 ms ticks) ... about 1.2 s; play three passes.
  play_song(path, fixtures::sync_xm_first_pass(), 70 * 4);
  // Timing: the first row is heard at the start; the second W (row 4, tick
  // 12 = 240 ms = 11520 frames) at the first retrace after that.
  ASSERT_GE(g_sync_retrace.size(), 2u);
  // The retrace count at the first sync call is the base; the second call is measured against it.
  const uint64_t first = g_sync_retrace[0];
  EXPECT_EQ(g_sync_retrace[1] - first, 16u);  // 11520 frames < 16 * 685.7
}

// 70 * 12 = 840 retraces, twelve seconds, checked against the same expected list as the XM.
TEST_F(Midas, S3mSyncCallsFollowTheSong) {
  const std::string path = write("sync.s3m", fixtures::sync_s3m());
  play_song(path, fixtures::sync_s3m_first_pass(), 70 * 12);
}

// The MOD has no W command, so it produces no sync calls. Its square wave must exceed 1000 in
// amplitude within 70 retraces, one second.
TEST_F(Midas, ModPlaysWithoutSyncCalls) {
  const std::string path = write("small.mod", fixtures::small_mod());
  ASSERT_TRUE(MIDASinit());
  MIDASmodule m = MIDASloadModule(path.c_str());
  ASSERT_NE(m, nullptr) << MIDASgetErrorMessage(MIDASgetLastError());
  midas_test::capture_audio(true);
  ASSERT_TRUE(MIDASplayModule(m, 0));
  ASSERT_TRUE(MIDASsetMusicSyncCallback(on_sync));
  FakeMachine::advance(70);
  EXPECT_TRUE(g_syncs.empty());
  const std::vector<int16_t> audio = midas_test::take_audio();
  int peak = 0;
  for (int16_t s : audio) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 1000) << "the module was silent";
}

// A module of each format at the largest file the library reads (64 MiB,
// the song followed by padding) loads and plays; one byte more is refused.
TEST_F(Midas, ModulesAtTheLargestFileSizePlayOneByteMoreIsRefused) {
  // 64 << 20 = 67108864 bytes. Padding to one byte past it gives errFileTooLarge; truncating back
  // to the limit must then load. The file is unlinked before playing, so playback runs on the
  // loaded copy.
  constexpr size_t kLargest = size_t(64) << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> song;
  } cases[] = {{"large.xm", fixtures::sync_xm()}, {"large.s3m", fixtures::sync_s3m()}, {"large.mod", fixtures::small_mod()}};
  ASSERT_TRUE(MIDASinit());
  for (Case& c : cases) {
    std::vector<uint8_t> bytes = c.song;
    bytes.resize(kLargest + 1, 0);
    const std::string path = write(c.name, bytes);
    EXPECT_EQ(MIDASloadModule(path.c_str()), nullptr) << c.name;
    EXPECT_EQ(MIDASgetLastError(), sound::errFileTooLarge) << c.name;
    ASSERT_EQ(truncate(path.c_str(), off_t(kLargest)), 0);
    MIDASmodule m = MIDASloadModule(path.c_str());
    unlink(path.c_str());
    ASSERT_NE(m, nullptr) << c.name << ": " << MIDASgetErrorMessage(MIDASgetLastError());
    midas_test::capture_audio(true);
    ASSERT_TRUE(MIDASplayModule(m, 0)) << c.name;
    // 35 retraces, half a second at 70 Hz.
    FakeMachine::advance(35);
    const std::vector<int16_t> audio = midas_test::take_audio();
    midas_test::capture_audio(false);
    int peak = 0;
    for (int16_t v : audio) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 1000) << c.name << " was silent";
    EXPECT_TRUE(MIDASfreeModule(m));
  }
}

// The library's argument ranges, at each end and one past.
TEST_F(Midas, ArgumentRangesAtTheirLimits) {
  // Timer rates 1000 to 1000000 are accepted for both sync flags, and each accepted install is
  // removed before the next try. Effect channel counts 0 to 32 are accepted; -1 is invalid and 33
  // is too many.
  ASSERT_TRUE(MIDASinit());
  struct Rate {
    uint32_t rate;
    int error;
  } rates[] = {{999, sound::errBadTimerRate}, {1000, 0}, {1000000, 0}, {1000001, sound::errBadTimerRate}};
  for (const Rate& r : rates)
    for (BOOL sync : {TRUE, FALSE}) {
      EXPECT_EQ(MIDASsetTimerCallbacks(r.rate, sync, pre, nullptr, nullptr), r.error == 0) << r.rate << " " << sync;
      if (r.error) {
        EXPECT_EQ(MIDASgetLastError(), r.error) << r.rate;
      } else {
        EXPECT_TRUE(MIDASremoveTimerCallbacks());
      }
    }
  const std::string path = write("channels.xm", fixtures::sync_xm());
  MIDASmodule m = MIDASloadModule(path.c_str());
  ASSERT_NE(m, nullptr);
  struct Channels {
    int count;
    int error;
  } channels[] = {{-1, sound::errInvalidArgument}, {0, 0}, {32, 0}, {33, sound::errTooManyEffectChannels}};
  for (const Channels& c : channels) {
    EXPECT_EQ(MIDASplayModule(m, c.count), c.error == 0) << c.count;
    if (c.error) {
      EXPECT_EQ(MIDASgetLastError(), c.error) << c.count;
    } else {
      EXPECT_TRUE(MIDASstopModule(m));
    }
  }
  EXPECT_TRUE(MIDASfreeModule(m));
}

// Each pass fails a different step, and kSteps means none fails. Whatever was set up, MIDASclose
// must remove every hook, and no callback may run afterwards.
TEST_F(Midas, CloseAfterEveryStepLeavesNothingRunning) {
  const std::string path = write("steps.xm", fixtures::sync_xm());
  // The host's steps; the one at `failing` is made to fail, then it closes.
  enum Step { kInit, kLoad, kTimer, kPlay, kSync, kSteps };
  for (int failing = kInit; failing <= kSteps; failing++) {
    SCOPED_TRACE(failing);
    FakeMachine::reset();
    g_order.clear();
    g_syncs.clear();
    MIDASstartup();
    MIDASdetectSoundCard();
    MIDASmodule m = nullptr;
    auto run = [&]() -> bool {
      // Refused hooks make MIDASinit fail on the kInit pass; refusal is lifted at once so that
      // later steps can add hooks.
      FakeMachine::refuse_hooks = failing == kInit;
      if (!MIDASinit()) return false;
      FakeMachine::refuse_hooks = false;
      m = MIDASloadModule(failing == kLoad ? "/nonexistent/steps.xm" : path.c_str());
      if (!m) return false;
      // Rate 0 is below the 1000 minimum, so the timer step fails.
      if (!MIDASsetTimerCallbacks(failing == kTimer ? 0 : 70000, TRUE, pre, imm, in)) return false;
      if (!MIDASplayModule(failing == kPlay ? nullptr : m, 0)) return false;
      // With the module stopped, MIDASsetMusicSyncCallback fails because nothing is playing.
      if (failing == kSync) MIDASstopModule(m);
      if (!MIDASsetMusicSyncCallback(on_sync)) return false;
      return true;
    };
    EXPECT_EQ(run(), failing == kSteps);
    if (failing < kSteps) {
      EXPECT_NE(MIDASgetLastError(), 0);
    }
    // Ten retraces with whatever was installed, so that close has running callbacks to stop.
    FakeMachine::advance(10);
    EXPECT_TRUE(MIDASclose());
    EXPECT_TRUE(FakeMachine::hooks.empty());
    const size_t calls = g_order.size() + g_syncs.size();
    FakeMachine::advance(10);
    EXPECT_EQ(g_order.size() + g_syncs.size(), calls) << "a callback after close";
  }
}

}  // namespace

// The interactive set-up on a pseudo-terminal standing in for the user's.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Stdin and stdout are swapped for the slave side of a pseudo-terminal; master_ is the user's
// side, and reader_ collects everything written to the screen into screen_.
class SetUpScreen : public ::testing::Test {
 protected:
  int master_ = -1, saved_in_ = -1, saved_out_ = -1;
  std::string screen_;
  std::thread reader_;
  std::atomic<bool> stop_{false};

  void SetUp() override {
    FakeMachine::reset();
    FakeMachine::is_headless = false;
    midas_test::set_machine(FakeMachine::machine());
    midas_test::set_config_answer(midas_test::ConfigAnswer::Interactive);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int slave;
    ASSERT_EQ(openpty(&master_, &slave, nullptr, nullptr, nullptr), 0);
    // Raw, as the virtual PC keeps the terminal while the program runs.
    termios raw;
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Flushing first sends buffered output to the real stdout before fds 0 and 1 move to the pty.
    std::fflush(stdout);
    // The original descriptors are kept so TearDown can put them back.
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    MIDASstartup();
  }
  void TearDown() override {
    std::fflush(stdout);
    // Stdio is restored before the reader is stopped, so later output goes to the real terminal.
    dup2(saved_in_, 0);
    dup2(saved_out_, 1);
    close(saved_in_);
    close(saved_out_);
    stop_reading();
    if (master_ >= 0) close(master_);
    MIDASclose();
    midas_test::set_machine(nullptr);
  }
  void type(const std::string& keys) {
    // The keys are written before MIDASconfig runs; they wait in the pty until it reads fd 0.
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    reader_ = std::thread([this] {
      char buf[4096];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // A 10 ms poll keeps the loop checking stop_ while no output arrives.
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) break;
        screen_.append(buf, size_t(n));
      }
    });
  }
  void stop_reading() {
    if (!reader_.joinable()) return;
    std::fflush(stdout);
    // 50 ms for the last output to reach the master side before the reader stops.
    usleep(50000);  // let the last of the output arrive
    stop_ = true;
    reader_.join();
  }
};

// Each key script ends the set-up with the expected result and no error. The screen must show the
// title, contain a clear-screen sequence and end with the 9 bytes ESC[H ESC[?25h: cursor home,
// cursor shown.
TEST_F(SetUpScreen, KeysDecideAndTheScreenIsLeftClear) {
  struct Case {
    const char* keys;
    BOOL result;
  } cases[] = {
      {"\x1b", FALSE},        // Esc on the first screen
      {"\x1b[A\r", TRUE},     // up wraps to "No sound", which needs nothing more
      {"\r\r\r", TRUE},       // the default output, rate and mode
      {"\r\x1b", FALSE},      // Esc on the second screen
  };
  for (const Case& c : cases) {
    // The first character is skipped, often Esc, so the trace prints readably.
    SCOPED_TRACE(c.keys + 1);
    MIDASstartup();
    screen_.clear();
    stop_ = false;
    type(c.keys);
    EXPECT_EQ(MIDASconfig(), c.result);
    EXPECT_EQ(MIDASgetLastError(), 0);
    stop_reading();
    ASSERT_GE(screen_.size(), 8u);
    EXPECT_NE(screen_.find("Sound set-up"), std::string::npos);
    EXPECT_EQ(screen_.substr(screen_.size() - 9), "\x1b[H\x1b[?25h") << "not left cleared, cursor home";
    EXPECT_NE(screen_.rfind("\x1b[2J"), std::string::npos);
  }
}

TEST_F(SetUpScreen, ATerminalThatHangsUpIsAnError) {
  // Closing the master hangs up the pty, so the set-up's terminal reads and writes fail; either
  // terminal error is accepted.
  close(master_);
  master_ = -1;
  EXPECT_FALSE(MIDASconfig());
  const int error = MIDASgetLastError();
  EXPECT_TRUE(error == sound::errTerminalIO || error == sound::errNoTerminal) << error;
}

}  // namespace
