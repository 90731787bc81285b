// The sound library on libxmp and the virtual PC.
//
// Three output devices: the real audio output (SDL), the silent device and
// the in-memory device of the headless machine. The real output renders in
// SDL's callback and a small dispatcher thread, our "timer interrupt" for the
// player, calls the music-sync callback when a row is heard. The silent and
// in-memory devices render on the retrace clock: each retrace the player
// renders up to the clock's sample position, so on the headless machine the
// audio and the sync calls follow the virtual clock exactly.
#include "sound/midas.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal.h"
#include "sound/config_screen.h"
#include "sound/errors.h"
#include "sound/midas_test.h"
#include "sound/module_load.h"
#include "sound/module_scan.h"

struct MIDASmoduleRec {
  xmp_context ctx = nullptr;
  sound::ModuleFormat format = sound::ModuleFormat::MOD;
  std::vector<sound::SyncCell> syncs;  // sorted by pattern, row, channel
};

namespace {

using namespace sound;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// The machine

uint64_t steady_ns() {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

uint32_t nominal_millihertz(uint32_t mhz) { return mhz ? mhz : 70000; }

const midas_test::Machine kVirtualPc = {
    [] { return pc::headless(); },
    [] { return pc::retraces(); },
    [] { return pc::refresh_millihertz(); },
    [](uint64_t seen) { pc::wait_retrace(seen); },
    [](std::function<void()> hook) { return pc::add_retrace_hook(std::move(hook)); },
    [](int handle) { pc::remove_retrace_hook(handle); },
    [](uint64_t n) { return pc::retrace_ns(n); },
    [] { return pc::getch(); },
    [] { return pc::inp(0x60) == 0x01; },
};

const midas_test::Machine* g_machine = &kVirtualPc;
const midas_test::Machine& M() { return *g_machine; }

// Test controls: they outlive MIDASstartup.
midas_test::Detect g_detect = midas_test::Detect::Auto;
midas_test::ConfigAnswer g_answer = midas_test::ConfigAnswer::Interactive;

// ---------------------------------------------------------------------------
// Library state

enum class Device { None, Sdl, Silent, Memory };

struct Settings {
  Device device = Device::None;
  std::string sdl_name;  // empty: SDL's default output
  uint32_t rate = 48000;
  bool stereo = true;
  bool sixteen_bit = true;
};

int g_last_error = 0;
Settings g_settings;
bool g_display_sync = true;  // false after a failed refresh measurement
bool g_initialized = false;

int fail(int code) {
  g_last_error = code;
  return FALSE;
}

// ---------------------------------------------------------------------------
// The player: renders ticks with libxmp and queues the start of every row,
// with its sync commands, for the moment it is heard.

struct RowEvent {
  const MIDASmoduleRec* module;
  uint64_t frame;        // output frame at which the row's first tick starts
  uint64_t rendered_ns;  // when it was rendered (latency measurement)
  uint32_t position, pattern, row;
  uint32_t sync_first, sync_count;  // range in the module's sync list
};

constexpr size_t kQueue = 512;
constexpr uint32_t kMaxBufferFrames = 512;

struct Player {
  // Render side: touched by whoever renders, under the output lock.
  MIDASmoduleRec* module = nullptr;
  int frame_bytes = 4;
  uint8_t silence = 0;
  uint64_t frames_out = 0;  // frames handed to the output since init
  const uint8_t* tick = nullptr;
  size_t tick_size = 0, tick_used = 0;

  // The queue and the heard status, under queue_mu.
  std::mutex queue_mu;
  RowEvent queue[kQueue];
  size_t head = 0, count = 0;
  MIDASplayStatus status{};
  uint64_t heard_rows = 0;
  double latency_sum_us = 0, latency_max_us = 0;

  // The sync callback; dispatch_mu is held while it may be running.
  std::mutex dispatch_mu;
  std::atomic<void (*)(uint32_t, uint32_t, uint32_t)> sync{nullptr};
};

Player g_player;

// Called under the output lock.
void push_row(const xmp_frame_info& fi, uint64_t frame) {
  const MIDASmoduleRec* m = g_player.module;
  RowEvent e{m, frame, steady_ns(), uint32_t(fi.pos), uint32_t(fi.pattern), uint32_t(fi.row), 0, 0};
  const SyncCell key{uint16_t(fi.pattern), uint16_t(fi.row), 0, 0};
  auto less = [](const SyncCell& a, const SyncCell& b) {
    return a.pattern != b.pattern ? a.pattern < b.pattern : a.row < b.row;
  };
  auto range = std::equal_range(m->syncs.begin(), m->syncs.end(), key, less);
  e.sync_first = uint32_t(range.first - m->syncs.begin());
  e.sync_count = uint32_t(range.second - range.first);
  std::lock_guard<std::mutex> lock(g_player.queue_mu);
  if (g_player.count == kQueue) {  // nobody is listening: drop the oldest
    g_player.head = (g_player.head + 1) % kQueue;
    g_player.count--;
  }
  g_player.queue[(g_player.head + g_player.count) % kQueue] = e;
  g_player.count++;
}

// Fills `frames` frames of output; silence when nothing plays. Called under
// the output lock.
void render(uint8_t* out, size_t frames) {
  Player& p = g_player;
  size_t bytes = frames * size_t(p.frame_bytes);
  uint64_t frame = p.frames_out;
  while (bytes > 0) {
    if (!p.module) {
      std::memset(out, p.silence, bytes);
      break;
    }
    if (p.tick_used == p.tick_size) {
      if (xmp_play_frame(p.module->ctx) != 0) {
        p.module = nullptr;  // the player gave up; leave silence
        continue;
      }
      xmp_frame_info fi;
      xmp_get_frame_info(p.module->ctx, &fi);
      p.tick = static_cast<const uint8_t*>(fi.buffer);
      p.tick_size = size_t(fi.buffer_size);
      p.tick_used = 0;
      if (fi.frame == 0) push_row(fi, frame);
      if (p.tick_size == 0) continue;
    }
    const size_t n = std::min(bytes, p.tick_size - p.tick_used);
    std::memcpy(out, p.tick + p.tick_used, n);
    p.tick_used += n;
    out += n;
    bytes -= n;
    frame += n / size_t(p.frame_bytes);
  }
  p.frames_out += frames;
}

// Calls the sync callback for every queued row whose first tick started
// before output frame `heard`, and moves the play status on.
void dispatch(uint64_t heard) {
  Player& p = g_player;
  std::lock_guard<std::mutex> running(p.dispatch_mu);
  for (;;) {
    RowEvent e;
    {
      std::lock_guard<std::mutex> lock(p.queue_mu);
      if (p.count == 0 || p.queue[p.head].frame >= heard) return;
      e = p.queue[p.head];
      p.head = (p.head + 1) % kQueue;
      p.count--;
      p.status.position = e.position;
      p.status.pattern = e.pattern;
      p.status.row = e.row;
      if (e.sync_count) p.status.syncInfo = e.module->syncs[e.sync_first + e.sync_count - 1].param;
      const double us = double(steady_ns() - e.rendered_ns) / 1000.0;
      p.heard_rows++;
      p.latency_sum_us += us;
      p.latency_max_us = std::max(p.latency_max_us, us);
    }
    auto cb = p.sync.load();
    for (uint32_t i = 0; cb && i < e.sync_count; i++) cb(e.module->syncs[e.sync_first + i].param, e.position, e.row);
  }
}

void clear_queue() {
  std::lock_guard<std::mutex> running(g_player.dispatch_mu);
  std::lock_guard<std::mutex> lock(g_player.queue_mu);
  g_player.head = g_player.count = 0;
}

// ---------------------------------------------------------------------------
// The real output (SDL)

struct SdlOutput {
  SDL_AudioDeviceID device = 0;
  bool subsystem = false;
  uint32_t rate = 0;
  uint32_t buffer_frames = 0;
  // The heard clock: what the last callback handed over, and when.
  std::mutex clock_mu;
  uint64_t cb_ns = 0, cb_first = 0, cb_frames = 0;
  // The dispatcher thread.
  std::thread dispatcher;
  std::mutex wake_mu;
  std::condition_variable wake;
  bool stop = false;
};

SdlOutput g_sdl;

bool sdl_audio_up() {
  if (g_sdl.subsystem) return true;
  pc::detail::QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  g_sdl.subsystem = true;
  return true;
}

void sdl_audio_down() {
  if (g_sdl.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_sdl.subsystem = false;
}

SDL_AudioSpec wanted_spec(const Settings& s) {
  SDL_AudioSpec want{};
  want.freq = int(s.rate);
  want.format = s.sixteen_bit ? AUDIO_S16SYS : AUDIO_U8;
  want.channels = s.stereo ? 2 : 1;
  // About 11 ms at 44.1 and 48 kHz (12 ms at 22 kHz): with the one the
  // device holds, a row is heard within some 22 ms of its rendering.
  want.samples = uint16_t(s.rate > 32000 ? kMaxBufferFrames : kMaxBufferFrames / 2);
  return want;
}

// Frames of the output that have been heard by now: the device holds one
// buffer beyond the one the last callback filled.
uint64_t sdl_heard(uint64_t now) {
  std::lock_guard<std::mutex> lock(g_sdl.clock_mu);
  if (g_sdl.cb_ns == 0) return 0;
  const uint64_t since = now > g_sdl.cb_ns ? now - g_sdl.cb_ns : 0;
  const uint64_t played = since * g_sdl.rate / 1000000000ull;
  uint64_t heard = g_sdl.cb_first + played;
  heard = heard > g_sdl.buffer_frames ? heard - g_sdl.buffer_frames : 0;
  return std::min(heard, g_sdl.cb_first + g_sdl.cb_frames);
}

// When frame `frame` will be heard, by the last callback's clock.
uint64_t sdl_due_ns(uint64_t frame) {
  std::lock_guard<std::mutex> lock(g_sdl.clock_mu);
  const uint64_t at = frame + g_sdl.buffer_frames;
  if (at <= g_sdl.cb_first) return g_sdl.cb_ns;
  return g_sdl.cb_ns + (at - g_sdl.cb_first) * 1000000000ull / g_sdl.rate;
}

void sdl_callback(void*, Uint8* stream, int len) {
  const uint64_t now = steady_ns();
  const uint64_t first = g_player.frames_out;
  const size_t frames = size_t(len) / size_t(g_player.frame_bytes);
  render(stream, frames);
  {
    std::lock_guard<std::mutex> lock(g_sdl.clock_mu);
    g_sdl.cb_ns = now;
    g_sdl.cb_first = first;
    g_sdl.cb_frames = frames;
  }
  g_sdl.wake.notify_one();
}

void sdl_dispatcher() {
  std::unique_lock<std::mutex> lock(g_sdl.wake_mu);
  while (!g_sdl.stop) {
    lock.unlock();
    dispatch(sdl_heard(steady_ns()));
    uint64_t next = steady_ns() + 20000000ull;
    {
      std::lock_guard<std::mutex> q(g_player.queue_mu);
      if (g_player.count) next = std::min<uint64_t>(next, sdl_due_ns(g_player.queue[g_player.head].frame) + 500000ull);
    }
    lock.lock();
    if (g_sdl.stop) break;
    const uint64_t now = steady_ns();
    if (next > now) g_sdl.wake.wait_for(lock, std::chrono::nanoseconds(next - now));
  }
}

int sdl_open(const Settings& s) {
  if (!sdl_audio_up()) return errAudioSystem;
  SDL_AudioSpec want = wanted_spec(s), have{};
  want.callback = sdl_callback;
  g_player.frame_bytes = (s.sixteen_bit ? 2 : 1) * (s.stereo ? 2 : 1);
  g_player.silence = s.sixteen_bit ? 0 : 0x80;
  {
    pc::detail::QuietStderr quiet;
    g_sdl.device = SDL_OpenAudioDevice(s.sdl_name.empty() ? nullptr : s.sdl_name.c_str(), 0, &want, &have, 0);
  }
  if (g_sdl.device == 0) {
    sdl_audio_down();
    return errAudioOpen;
  }
  g_sdl.rate = uint32_t(have.freq);
  g_sdl.buffer_frames = have.samples;
  g_sdl.cb_ns = g_sdl.cb_first = g_sdl.cb_frames = 0;
  g_sdl.stop = false;
  try {
    g_sdl.dispatcher = std::thread(sdl_dispatcher);
  } catch (...) {
    SDL_CloseAudioDevice(g_sdl.device);
    g_sdl.device = 0;
    sdl_audio_down();
    return errTimerStart;
  }
  SDL_PauseAudioDevice(g_sdl.device, 0);
  return errOK;
}

void sdl_close() {
  if (g_sdl.device) {
    SDL_CloseAudioDevice(g_sdl.device);  // waits for a running callback
    g_sdl.device = 0;
  }
  if (g_sdl.dispatcher.joinable()) {
    {
      std::lock_guard<std::mutex> lock(g_sdl.wake_mu);
      g_sdl.stop = true;
    }
    g_sdl.wake.notify_one();
    g_sdl.dispatcher.join();
  }
  sdl_audio_down();
}

// Whether a real output opens with these settings (closed again at once).
bool sdl_probe(const Settings& s) {
  if (!sdl_audio_up()) return false;
  SDL_AudioSpec want = wanted_spec(s), have{};
  want.callback = nullptr;
  pc::detail::QuietStderr quiet;
  const SDL_AudioDeviceID dev =
      SDL_OpenAudioDevice(s.sdl_name.empty() ? nullptr : s.sdl_name.c_str(), 0, &want, &have, 0);
  if (dev) SDL_CloseAudioDevice(dev);
  return dev != 0;
}

// ---------------------------------------------------------------------------
// The clocked devices: silent and in-memory

struct ClockOutput {
  int hook = -1;
  std::mutex mu;  // the output lock
  uint64_t retraces = 0;  // hook calls since the device opened
  uint32_t millihertz = 70000;  // the display's, read when the device opened
  uint32_t rate = 48000;
  bool capture = false;
  std::vector<int16_t> captured;
  std::vector<uint8_t> scratch;
};

ClockOutput g_clock;

void clock_tick() {
  uint64_t target;
  {
    std::lock_guard<std::mutex> lock(g_clock.mu);
    const uint64_t elapsed = ++g_clock.retraces;
    target = uint64_t((unsigned __int128)elapsed * g_clock.rate * 1000u / g_clock.millihertz);
    const bool keep = g_settings.device == Device::Memory && g_clock.capture;
    while (g_player.frames_out < target) {
      const size_t n = size_t(std::min<uint64_t>(target - g_player.frames_out, kMaxBufferFrames));
      uint8_t* buf = g_clock.scratch.data();
      render(buf, n);
      if (keep) {
        const int16_t* s = reinterpret_cast<const int16_t*>(buf);
        g_clock.captured.insert(g_clock.captured.end(), s, s + n * 2);
      }
    }
  }
  dispatch(target);
}

int clock_open(const Settings& s) {
  g_clock.rate = s.rate;
  g_player.frame_bytes = 4;  // 16-bit stereo, whatever was asked for
  g_player.silence = 0;
  try {
    g_clock.scratch.assign(kMaxBufferFrames * 4, 0);
  } catch (const std::bad_alloc&) {
    return errOutOfMemory;
  }
  g_clock.retraces = 0;
  // Hooks run beside the main flow and ask the machine nothing.
  g_clock.millihertz = nominal_millihertz(M().refresh_millihertz());
  g_clock.hook = M().add_retrace_hook(clock_tick);
  return g_clock.hook < 0 ? errTimerStart : errOK;
}

void clock_close() {
  if (g_clock.hook >= 0) M().remove_retrace_hook(g_clock.hook);
  g_clock.hook = -1;
}

// The output lock of whichever device is open.
void lock_output() {
  if (g_settings.device == Device::Sdl && g_sdl.device)
    SDL_LockAudioDevice(g_sdl.device);
  else
    g_clock.mu.lock();
}
void unlock_output() {
  if (g_settings.device == Device::Sdl && g_sdl.device)
    SDL_UnlockAudioDevice(g_sdl.device);
  else
    g_clock.mu.unlock();
}

// ---------------------------------------------------------------------------
// The timer with the three frame callbacks

struct Timer {
  bool installed = false;
  int hook = -1;
  std::thread thread;
  std::mutex mu;
  std::condition_variable wake;
  bool stop = false;
};

Timer g_timer;

struct Callbacks {
  void (*pre)();
  void (*imm)();
  void (*in)();
  void operator()() const {
    if (pre) pre();  // just before the retrace
    if (imm) imm();  // as it begins
    if (in) in();    // right after
  }
};

// The plain-rate timer of the real machine: skips whatever fell due while
// the callbacks ran.
void plain_timer(Callbacks cb, uint64_t period_ns) {
  uint64_t next = steady_ns() + period_ns;
  std::unique_lock<std::mutex> lock(g_timer.mu);
  for (;;) {
    const uint64_t now = steady_ns();
    if (now < next) {
      g_timer.wake.wait_for(lock, std::chrono::nanoseconds(next - now));
      if (g_timer.stop) return;
      continue;
    }
    if (g_timer.stop) return;
    lock.unlock();
    cb();
    lock.lock();
    if (g_timer.stop) return;
    const uint64_t after = steady_ns();
    next += period_ns;
    if (after >= next) next += ((after - next) / period_ns + 1) * period_ns;
  }
}

void remove_timer() {
  if (!g_timer.installed) return;
  if (g_timer.hook >= 0) M().remove_retrace_hook(g_timer.hook);
  g_timer.hook = -1;
  if (g_timer.thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(g_timer.mu);
      g_timer.stop = true;
    }
    g_timer.wake.notify_one();
    g_timer.thread.join();
  }
  g_timer.installed = false;
}

// ---------------------------------------------------------------------------
// Modules

std::vector<MIDASmoduleRec*> g_modules;

bool known(MIDASmoduleRec* m) {
  return m && std::find(g_modules.begin(), g_modules.end(), m) != g_modules.end();
}

MIDASmoduleRec* g_started = nullptr;  // the module whose player is started

void free_module(MIDASmoduleRec* m) {
  xmp_release_module(m->ctx);
  xmp_free_context(m->ctx);
  delete m;
}

void close_all() {
  g_player.sync.store(nullptr);
  remove_timer();
  if (g_initialized) {
    lock_output();
    g_player.module = nullptr;
    unlock_output();
    if (g_settings.device == Device::Sdl)
      sdl_close();
    else
      clock_close();
    clear_queue();
  }
  if (g_started) xmp_end_player(g_started->ctx);
  g_started = nullptr;
  for (MIDASmoduleRec* m : g_modules) free_module(m);
  g_modules.clear();
  sdl_audio_down();
  g_initialized = false;
}

int open_error(int err) {
  if (err == ENOENT || err == ENOTDIR) return errFileNotFound;
  if (err == EACCES || err == EPERM) return errFileAccess;
  return errFileRead;
}

int read_file(const char* name, std::vector<uint8_t>& data) {
  if (!name || !*name) return errNoFileName;
  // Only a regular file is opened: opening a FIFO waits for a writer, and a
  // device may never end. Should the name change between the two looks, the
  // open does not wait either and the second look refuses it.
  struct stat st;
  if (stat(name, &st) != 0) return open_error(errno);
  if (!S_ISREG(st.st_mode)) return errNotRegularFile;
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return open_error(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &st) != 0) return errFileRead;
  if (!S_ISREG(st.st_mode)) return errNotRegularFile;
  if (st.st_size == 0) return errFileEmpty;
  if (st.st_size > 64 * 1024 * 1024) return errFileTooLarge;
  try {
    data.resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return errOutOfMemory;
  }
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return errFileRead;
    done += size_t(n);
  }
  return errOK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The library's calls

BOOL MIDASstartup() {
  close_all();
  g_settings = Settings{};
  g_display_sync = true;
  g_last_error = 0;
  return TRUE;
}

BOOL MIDASdetectSoundCard() {
  g_last_error = 0;
  if (g_initialized) return fail(errAlreadyInitialized);
  switch (g_detect) {
    case midas_test::Detect::Found:
      g_settings.device = M().headless() ? Device::Memory : Device::Sdl;
      return TRUE;
    case midas_test::Detect::SilentOnly:
      g_settings.device = Device::Silent;
      return FALSE;
    case midas_test::Detect::Fail:
      return fail(errDetectFailed);
    case midas_test::Detect::Auto:
      break;
  }
  if (M().headless()) {
    g_settings.device = Device::Memory;
    return TRUE;
  }
  if (!sdl_audio_up()) return fail(errDetectFailed);
  Settings s = g_settings;
  s.sdl_name.clear();
  const bool found = sdl_probe(s);
  sdl_audio_down();
  if (!found) {
    g_settings.device = Device::Silent;
    return FALSE;
  }
  g_settings.device = Device::Sdl;
  g_settings.sdl_name.clear();
  return TRUE;
}

// A failed detection's error stays pending: leaving the set-up then is
// that failure, not the user's choice.
BOOL MIDASconfig() {
  if (g_initialized) return fail(errAlreadyInitialized);
  midas_test::ConfigAnswer answer = g_answer;
  if (answer == midas_test::ConfigAnswer::Interactive && M().headless()) answer = midas_test::ConfigAnswer::Confirm;
  switch (answer) {
    case midas_test::ConfigAnswer::Confirm:
      if (g_settings.device == Device::None || g_settings.device == Device::Silent)
        g_settings.device = M().headless() ? Device::Memory : Device::Sdl;
      return TRUE;
    case midas_test::ConfigAnswer::Exit:
      return FALSE;
    case midas_test::ConfigAnswer::Fail:
      return fail(errNoTerminal);
    case midas_test::ConfigAnswer::Interactive:
      break;
  }

  std::vector<ConfigDevice> devices;
  if (sdl_audio_up()) {
    // Only the outputs that open: a driver may list what it cannot open.
    Settings probe = g_settings;
    probe.sdl_name.clear();
    const char* driver = SDL_GetCurrentAudioDriver();
    if (sdl_probe(probe))
      devices.push_back({std::string("Audio output (") + (driver ? driver : "default") + ")", false, ""});
    int n;
    {
      pc::detail::QuietStderr quiet;
      n = SDL_GetNumAudioDevices(0);
    }
    for (int i = 0; i < n && i < 16; i++) {
      const char* name = SDL_GetAudioDeviceName(i, 0);
      if (!name) continue;
      probe.sdl_name = name;
      if (sdl_probe(probe)) devices.push_back({std::string("  ") + name, false, name});
    }
    sdl_audio_down();
  }
  // Why the list is that short.
  const std::string note =
      devices.empty() ? "No audio output could be opened: \"No sound\" runs the show without sound." : "";
  devices.push_back({"No sound", true, ""});

  ConfigChoice choice{0, g_settings.rate, g_settings.stereo, g_settings.sixteen_bit};
  if (g_settings.device == Device::Silent) choice.device = int(devices.size()) - 1;
  const int result = run_config_screen(devices, choice, M().getch, note);
  if (result < 0) return fail(-result);
  if (result == 0) return FALSE;
  const ConfigDevice& d = devices[size_t(choice.device)];
  g_settings.device = d.silent ? Device::Silent : Device::Sdl;
  g_settings.sdl_name = d.name;
  g_settings.rate = choice.rate;
  g_settings.stereo = choice.stereo;
  g_settings.sixteen_bit = choice.sixteen_bit;
  return TRUE;
}

uint32_t MIDASgetDisplayRefreshRate() {
  // Six windows of five retraces, timed by the card's own stamps of each
  // retrace's start, so a late wake-up of this thread costs nothing. The
  // reading is steady when most windows (four or more) lie within 10% of the
  // median one; a display that stutters spoils a window or two, not the
  // reading. The rate is that of the windows that agree.
  constexpr int kWindows = 6, kRetraces = 5, kAgree = 4;
  const midas_test::Machine& m = M();
  m.wait_retrace(m.retraces());
  uint64_t r0 = m.retraces(), t0 = m.retrace_ns(r0);
  double periods[kWindows];
  for (int w = 0; w < kWindows; w++) {
    // A user on the way out is not kept waiting: the display's nominal rate.
    if (m.esc_down && m.esc_down()) {
      g_display_sync = true;
      return nominal_millihertz(m.refresh_millihertz());
    }
    const uint64_t until = r0 + kRetraces;
    while (m.retraces() < until) m.wait_retrace(m.retraces());
    const uint64_t r1 = m.retraces(), t1 = m.retrace_ns(r1);
    periods[w] = t1 > t0 ? double(t1 - t0) / double(r1 - r0) : 0.0;
    r0 = r1;
    t0 = t1;
  }
  std::sort(periods, periods + kWindows);
  const double median = periods[kWindows / 2];
  double sum = 0;
  int agree = 0;
  for (double p : periods) {
    if (p > 0 && std::fabs(p - median) <= median * 0.10) {
      sum += p;
      agree++;
    }
  }
  uint32_t mhz = 0;
  if (agree >= kAgree) {
    const double value = 1e12 / (sum / agree) + 0.5;
    if (value >= 35000.0 && value < 250001.0) mhz = uint32_t(value);
  }
  g_display_sync = mhz != 0;
  if (!mhz) g_last_error = errRefreshMeasure;
  return mhz;
}

BOOL MIDASinit() {
  if (g_initialized) return fail(errAlreadyInitialized);
  Settings& s = g_settings;
  if (s.device == Device::Sdl && M().headless()) s.device = Device::Memory;
  if (s.device == Device::None) {
    if (M().headless()) {
      s.device = Device::Memory;
    } else {
      s.device = sdl_probe(s) ? Device::Sdl : Device::Silent;
      sdl_audio_down();
    }
  }
  if (s.rate < 8000 || s.rate > 48000) return fail(errBadMixingRate);
  g_player.frames_out = 0;
  g_player.module = nullptr;
  clear_queue();
  const int result = s.device == Device::Sdl ? sdl_open(s) : clock_open(s);
  if (result != errOK) return fail(result);
  g_initialized = true;
  return TRUE;
}

MIDASmodule MIDASloadModule(const char* fileName) {
  std::vector<uint8_t> data;
  int result = read_file(fileName, data);
  if (result != errOK) {
    g_last_error = result;
    return nullptr;
  }
  std::unique_ptr<MIDASmoduleRec> m;
  try {
    m = std::make_unique<MIDASmoduleRec>();
    m->format = detect_format(data.data(), data.size());
    result = scan_module(data.data(), data.size(), m->format, m->syncs);
  } catch (const std::bad_alloc&) {
    result = errOutOfMemory;
  }
  if (result != errOK) {
    g_last_error = result;
    return nullptr;
  }
  m->ctx = xmp_create_context();
  if (!m->ctx) {
    g_last_error = errOutOfMemory;
    return nullptr;
  }
  result = load_module(m->ctx, data.data(), data.size(), m->format);
  if (result != errOK) {
    xmp_free_context(m->ctx);
    g_last_error = result;
    return nullptr;
  }
  try {
    g_modules.push_back(m.get());
  } catch (const std::bad_alloc&) {
    xmp_release_module(m->ctx);
    xmp_free_context(m->ctx);
    g_last_error = errOutOfMemory;
    return nullptr;
  }
  return m.release();
}

BOOL MIDASsetTimerCallbacks(uint32_t rate, BOOL displaySync, void (*preVR)(), void (*immVR)(), void (*inVR)()) {
  if (!g_initialized) return fail(errNotInitialized);
  if (g_timer.installed) return fail(errTimerInstalled);
  if (rate < 1000 || rate > 1000000) return fail(errBadTimerRate);
  const Callbacks cb{preVR, immVR, inVR};
  g_timer.stop = false;
  if (displaySync && g_display_sync) {
    // Locked to the retrace. The machine runs its hooks one retrace at a
    // time and skips the retraces that passed while they ran.
    g_timer.hook = M().add_retrace_hook(cb);
    if (g_timer.hook < 0) return fail(errTimerStart);
  } else if (M().headless()) {
    // The plain rate on the virtual clock.
    struct Plain {
      uint64_t retraces, done;
      uint32_t rate, millihertz;
    };
    auto st = std::make_shared<Plain>(Plain{0, 0, rate, nominal_millihertz(M().refresh_millihertz())});
    g_timer.hook = M().add_retrace_hook([cb, st] {
      const uint64_t elapsed = ++st->retraces;
      const uint64_t due = uint64_t((unsigned __int128)elapsed * st->rate / st->millihertz);
      while (st->done < due) {
        st->done++;
        cb();
      }
    });
    if (g_timer.hook < 0) return fail(errTimerStart);
  } else {
    try {
      g_timer.thread = std::thread(plain_timer, cb, 1000000000000ull / rate);
    } catch (...) {
      return fail(errTimerStart);
    }
  }
  g_timer.installed = true;
  return TRUE;
}

BOOL MIDASremoveTimerCallbacks() {
  if (!g_timer.installed) return fail(errTimerNotInstalled);
  remove_timer();
  return TRUE;
}

BOOL MIDASplayModule(MIDASmodule module, int numEffectChannels) {
  if (!g_initialized) return fail(errNotInitialized);
  if (!known(module)) return fail(errBadModule);
  if (numEffectChannels < 0) return fail(errInvalidArgument);
  if (numEffectChannels > 32) return fail(errTooManyEffectChannels);
  if (g_started) return fail(errAlreadyPlaying);
  int flags = 0;
  uint32_t rate = g_clock.rate;
  if (g_settings.device == Device::Sdl) {
    rate = g_sdl.rate;
    if (!g_settings.sixteen_bit) flags |= XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED;
    if (!g_settings.stereo) flags |= XMP_FORMAT_MONO;
  }
  if (xmp_start_player(module->ctx, int(rate), flags) != 0) return fail(errPlayerStart);
  xmp_set_player(module->ctx, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  clear_queue();
  {
    std::lock_guard<std::mutex> lock(g_player.queue_mu);
    g_player.status = MIDASplayStatus{0, 0, 0, -1};
    g_player.heard_rows = 0;
    g_player.latency_sum_us = g_player.latency_max_us = 0;
  }
  lock_output();
  g_player.module = module;
  g_player.tick_size = g_player.tick_used = 0;
  unlock_output();
  g_started = module;
  pc::trace("play");
  return TRUE;
}

BOOL MIDASsetMusicSyncCallback(void (*callback)(uint32_t syncNum, uint32_t position, uint32_t row)) {
  if (!g_started) return fail(errNotPlaying);
  // Once this returns, the old callback is not running and will not run.
  std::lock_guard<std::mutex> running(g_player.dispatch_mu);
  g_player.sync.store(callback);
  return TRUE;
}

BOOL MIDASstopModule(MIDASmodule module) {
  if (!known(module)) return fail(errBadModule);
  if (module != g_started) return fail(errNotPlaying);
  lock_output();
  g_player.module = nullptr;
  g_player.tick_size = g_player.tick_used = 0;
  unlock_output();
  clear_queue();
  xmp_end_player(module->ctx);
  g_started = nullptr;
  return TRUE;
}

BOOL MIDASfreeModule(MIDASmodule module) {
  if (!known(module)) return fail(errBadModule);
  if (module == g_started) MIDASstopModule(module);
  g_modules.erase(std::find(g_modules.begin(), g_modules.end(), module));
  free_module(module);
  return TRUE;
}

BOOL MIDASclose() {
  close_all();
  return TRUE;
}

BOOL MIDASgetPlayStatus(MIDASplayStatus* status) {
  if (!status) return fail(errInvalidArgument);
  if (!g_started) return fail(errNotPlaying);
  std::lock_guard<std::mutex> lock(g_player.queue_mu);
  *status = g_player.status;
  return TRUE;
}

int MIDASgetLastError() { return g_last_error; }

const char* MIDASgetErrorMessage(int errorCode) { return error_text(errorCode); }

// ---------------------------------------------------------------------------
// Test controls

namespace midas_test {

void set_machine(const Machine* machine) { g_machine = machine ? machine : &kVirtualPc; }
void set_detect_outcome(Detect outcome) { g_detect = outcome; }
void set_config_answer(ConfigAnswer answer) { g_answer = answer; }

void capture_audio(bool on) {
  std::lock_guard<std::mutex> lock(g_clock.mu);
  g_clock.capture = on;
}

std::vector<int16_t> take_audio() {
  std::lock_guard<std::mutex> lock(g_clock.mu);
  std::vector<int16_t> out;
  out.swap(g_clock.captured);
  return out;
}

uint32_t audio_rate() { return g_clock.rate; }

Latency latency() {
  std::lock_guard<std::mutex> lock(g_player.queue_mu);
  Latency l{g_player.heard_rows, 0, g_player.latency_max_us, g_sdl.buffer_frames, g_sdl.rate};
  if (g_player.heard_rows) l.mean_us = g_player.latency_sum_us / double(g_player.heard_rows);
  return l;
}

bool write_wav(const char* path, const int16_t* frames, size_t frame_count, uint32_t rate) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const uint64_t bytes = uint64_t(frame_count) * 4;
  if (bytes > 0xFFFFFFFFull - 36) {
    std::fclose(f);
    return false;
  }
  uint8_t h[44];
  auto put32 = [&h](int at, uint32_t v) {
    for (int i = 0; i < 4; i++) h[at + i] = uint8_t(v >> (8 * i));
  };
  auto put16 = [&h](int at, uint16_t v) {
    h[at] = uint8_t(v);
    h[at + 1] = uint8_t(v >> 8);
  };
  std::memcpy(h, "RIFF", 4);
  put32(4, uint32_t(36 + bytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, rate);
  put32(28, rate * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(40, uint32_t(bytes));
  bool ok = std::fwrite(h, 1, 44, f) == 44;
  uint8_t chunk[8192];
  for (size_t i = 0; ok && i < frame_count * 2;) {
    size_t n = 0;
    for (; n < sizeof chunk && i < frame_count * 2; i++, n += 2) {
      const uint16_t v = uint16_t(frames[i]);
      chunk[n] = uint8_t(v);
      chunk[n + 1] = uint8_t(v >> 8);
    }
    ok = std::fwrite(chunk, 1, n, f) == n;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace midas_test
