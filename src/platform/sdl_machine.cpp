// The SDL machine: a window, real keys, the real display's refresh.
//
// Threads:
// - the window thread (the process's main thread): SDL events and
//   presentation; it touches nothing of the machine but the published
//   snapshot (under a mutex) and atomics;
// - the main flow (the program's thread): owns memory, the DAC and the video
//   state; at its first platform call after each retrace it publishes a
//   snapshot of the visible picture and the DAC (not inside a run of DAC
//   writes, so a palette is never shown half loaded);
// - the clock thread: the retraces, locked to the window's vsync where that
//   works, else on a steady timer; it runs the retrace hooks;
// - the terminal thread: keys typed in the terminal.
#include <SDL.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core.h"
#include "platform/terminal.h"

namespace pc::sdl {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

struct Snapshot {
  detail::ScreenLayout layout;
  std::vector<uint8_t> pixels;
  uint8_t dac[768] = {};
};

// Make code of a window key, 0 for keys the PC keyboard would not send.
uint8_t scan_of(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return detail::scan_of_char('a' + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return static_cast<uint8_t>(0x02 + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0: return 0x0B;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 0x1C;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_KP_9:
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_KP_0:
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_DELETE: return 0x53;
    default: return 0;
  }
}

// getch() code of a window key (-1: none; arrows give 0 and their code).
int char_of(const SDL_Keysym& k, int* second) {
  *second = -1;
  switch (k.sym) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_UP: *second = 0x48; return 0;
    case SDLK_DOWN: *second = 0x50; return 0;
    case SDLK_LEFT: *second = 0x4B; return 0;
    case SDLK_RIGHT: *second = 0x4D; return 0;
    default: break;
  }
  if (k.sym >= 32 && k.sym < 127) {
    int c = k.sym;
    if ((k.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z') c -= 32;
    return c;
  }
  return -1;
}

class SdlMachine final : public detail::Machine {
 public:
  SdlMachine() : Machine(VesaCardSpec{}) {}

  // ---- main flow
  bool is_headless() const override { return false; }
  uint64_t retraces() override { return count.load(std::memory_order_acquire); }
  uint32_t refresh_millihertz() override { return millihertz.load(); }
  uint64_t retrace_ns(uint64_t n) override { return stamps[n % kStamps].load(std::memory_order_acquire); }

  void wait_retrace(uint64_t seen) override {
    publish();
    for (;;) {
      uint64_t c = count.load(std::memory_order_acquire);
      if (c > seen) return;
      count.wait(c, std::memory_order_acquire);
    }
  }

  void idle() override {
    publish();
    uint64_t c = count.load(std::memory_order_acquire);
    count.wait(c, std::memory_order_acquire);
  }

  int getch() override {
    publish();
    std::unique_lock lock(chars_mu);
    // With the input at its end and no window to type in, no key can come:
    // that counts as Esc, as a held Esc does.
    chars_cv.wait(lock, [&] { return !chars.empty() || esc_held.load() || (input_ended && !window_keys.load()); });
    if (chars.empty()) return 27;
    int c = chars.front();
    chars.pop_front();
    return c;
  }

  bool no_more_keys() override {
    if (window_keys.load()) return false;
    std::lock_guard lock(chars_mu);
    return !terminal_keys || input_ended;
  }

  void console_write(const char* bytes, size_t n) override {
    std::fflush(stdout);
    std::string text = cp437_to_utf8(std::string_view(bytes, n));
    for (size_t done = 0; done < text.size();) {
      ssize_t w = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  }

  uint8_t status_port() override {
    seen_epoch = epoch.load(std::memory_order_acquire);
    return status.load(std::memory_order_relaxed);
  }
  uint8_t keyboard_port() override {
    seen_epoch = epoch.load(std::memory_order_acquire);
    return esc_held.load(std::memory_order_relaxed) ? 0x01 : key.load(std::memory_order_relaxed);
  }
  unsigned idle_reads(uint16_t port) const override { return port == 0x3DA ? 32 : 100; }
  void unchanged_reads(uint16_t port, uint64_t run) override {
    // A loop that polls and finds nothing new sleeps until a retrace edge or
    // a key. Waiting on the retrace bit is always such a loop. A loop that
    // reads the keyboard port may instead be computing and watching for a
    // key (the blend-table build reads it 65,536 times, however fast each of
    // its steps is): it keeps its pace for its first million reads, which a
    // computing loop ends well within on any machine; one that is still
    // reading the same value after that is waiting.
    if (port != 0x3DA) {
      if (run != poll_run) poll_run = run, poll_reads = 0;
      poll_reads += idle_reads(port);
      if (poll_reads < kComputeReads) return;
    }
    publish();
    epoch.wait(seen_epoch, std::memory_order_acquire);
  }
  void platform_call() override {
    if (count.load(std::memory_order_relaxed) != published) publish();
  }
  void mode_set() override {
    // The window opens with the first graphics mode, and the display's
    // refresh is known from then on.
    if (kind != detail::VideoKind::Text && !window_asked) {
      window_asked = true;
      std::unique_lock lock(win_mu);
      win_wanted = true;
      win_cv.notify_all();
      win_cv.wait(lock, [&] { return win_settled; });
    }
    publish();
  }
  void take_mouse(int* dx, int* dy, bool* left) override {
    *dx = mouse_dx.exchange(0);
    *dy = mouse_dy.exchange(0);
    *left = mouse_left.load();
  }

  static bool same_layout(const detail::ScreenLayout& a, const detail::ScreenLayout& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.bits == b.bits &&
           a.pitch == b.pitch && a.red_size == b.red_size && a.red_pos == b.red_pos &&
           a.green_size == b.green_size && a.green_pos == b.green_pos && a.blue_size == b.blue_size &&
           a.blue_pos == b.blue_pos;
  }

  void publish() {
    published = count.load(std::memory_order_acquire);
    const detail::ScreenLayout l = layout();
    const uint8_t* from = nullptr;
    size_t bytes = 0;
    if (l.kind != detail::VideoKind::Text && l.pixels && l.height > 0) {
      from = l.pixels;
      bytes = static_cast<size_t>(l.pitch) * (l.height - 1) + static_cast<size_t>(l.width) * ((l.bits + 7) / 8);
    }
    // A program that redraws the same picture every frame (the last end
    // picture, held until a key) hands the window nothing new: a still
    // picture is neither converted nor uploaded again.
    if (sent_any && same_layout(l, sent.layout) && bytes == sent.pixels.size() &&
        (bytes == 0 || std::memcmp(from, sent.pixels.data(), bytes) == 0) &&
        std::memcmp(dac, sent.dac, sizeof dac) == 0)
      return;
    staging.layout = l;
    staging.pixels.assign(from, from + bytes);
    std::memcpy(staging.dac, dac, sizeof dac);
    sent.layout = l;
    sent.pixels = staging.pixels;
    std::memcpy(sent.dac, dac, sizeof dac);
    sent_any = true;
    {
      std::lock_guard lock(snap_mu);
      std::swap(staging, ready);
      ++ready_seq;
    }
    wake_window();
  }

  // ---- any thread
  void wake_window() {
    if (!window_open.load()) return;
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
  void bump_epoch() {
    epoch.fetch_add(1, std::memory_order_release);
    epoch.notify_all();
  }
  void port_byte(uint8_t b) {
    key.store(b, std::memory_order_relaxed);
    bump_epoch();
  }
  // `second`: the code after the 0 of an extended key, -1 for none.
  void typed(int c, int second = -1) {
    {
      // Like the BIOS's keyboard buffer: 15 entries, later keys are dropped.
      // An extended key takes two entries or none: half of one would pair
      // with the next key.
      std::lock_guard lock(chars_mu);
      if (chars.size() + (second >= 0 ? 2 : 1) > 15) return;
      chars.push_back(c);
      if (second >= 0) chars.push_back(second);
    }
    chars_cv.notify_all();
  }
  void end_input() {
    {
      std::lock_guard lock(chars_mu);
      input_ended = true;
    }
    chars_cv.notify_all();
  }
  void hold_esc() {
    esc_held.store(true);
    {
      std::lock_guard lock(chars_mu);  // getch() checks under the lock
    }
    chars_cv.notify_all();
    bump_epoch();
  }

  // ---- clock thread
  void clock_loop() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake on time, not up to 50 us late
    // The retrace is an interrupt: run it ahead of ordinary threads where the
    // system allows (it does not for most users; then nothing changes).
    sched_param sp{};
    sp.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
    auto next = Clock::now() + nanoseconds(static_cast<int64_t>(1e12 / millihertz.load()));
    uint64_t seen_vsync = 0;
    bool free_running = false;
    std::unique_lock lock(clock_mu);
    for (;;) {
      const nanoseconds period(static_cast<int64_t>(1e12 / millihertz.load()));
      const nanoseconds retrace_len = period / 20;
      if (vsync_clock.load()) {
        // Tick right after the window's vsync; free-run when none comes.
        const bool synced = clock_cv.wait_until(lock, free_running ? next : next + period / 2,
                                                [&] { return stop_clock || vsyncs != seen_vsync; });
        free_running = !synced;
        seen_vsync = vsyncs;
      } else {
        clock_cv.wait_until(lock, next, [&] { return stop_clock; });
      }
      if (stop_clock) return;
      lock.unlock();
      const auto tick = Clock::now();
      // The edge is the vsync that woke us, or the tick's due time on the
      // steady timer (a late wake-up does not move the card's retrace).
      const auto edge = vsync_clock.load() ? tick : std::min(next, tick);
      stamps[(count.load(std::memory_order_relaxed) + 1) % kStamps].store(
          uint64_t(std::chrono::duration_cast<nanoseconds>(edge.time_since_epoch()).count()),
          std::memory_order_relaxed);
      status.store(0x09, std::memory_order_relaxed);
      bump_epoch();
      hooks.run();
      count.fetch_add(1, std::memory_order_release);
      count.notify_all();
      bump_epoch();
      std::this_thread::sleep_until(tick + retrace_len);
      status.store(0x00, std::memory_order_relaxed);
      bump_epoch();
      lock.lock();
      // The next retrace is due one period after this one was; ticks that
      // fell due while the hooks ran are skipped. Scheduling from the due
      // time rather than the wake-up keeps a late wake-up from moving the
      // retraces after it.
      next = (vsync_clock.load() ? tick : next) + period;
      const auto now = Clock::now();
      while (next <= now) next += period;
    }
  }
  void signal_vsync() {
    {
      std::lock_guard lock(clock_mu);
      ++vsyncs;
    }
    clock_cv.notify_all();
  }
  void stop_clock_thread() {
    {
      std::lock_guard lock(clock_mu);
      stop_clock = true;
    }
    clock_cv.notify_all();
  }

  // Shared with the other threads.
  std::atomic<uint64_t> count{0};
  // When each of the last retraces began (steady clock, ns), by count.
  static constexpr unsigned kStamps = 64;
  std::atomic<uint64_t> stamps[kStamps] = {};
  std::atomic<uint32_t> epoch{0};
  std::atomic<uint8_t> status{0}, key{0};
  std::atomic<bool> esc_held{false};
  std::atomic<int> mouse_dx{0}, mouse_dy{0};
  std::atomic<bool> mouse_left{false};
  std::mutex chars_mu;
  std::condition_variable chars_cv;
  std::deque<int> chars;
  bool input_ended = false;  // under chars_mu
  bool terminal_keys = false;  // standard input is a terminal read for keys; set before the threads start
  std::mutex snap_mu;
  Snapshot ready;
  uint64_t ready_seq = 0;
  std::mutex clock_mu;
  std::condition_variable clock_cv;
  uint64_t vsyncs = 0;
  bool stop_clock = false;
  // Set when the window opens.
  std::atomic<uint32_t> millihertz{70000};
  std::atomic<bool> vsync_clock{false};
  std::atomic<bool> window_open{false};
  std::atomic<bool> window_keys{false};  // a window on a real display, which may send keys
  uint32_t wake_event = 0;
  std::mutex win_mu;
  std::condition_variable win_cv;
  bool win_wanted = false, win_settled = false, program_done = false;

  // Main flow only.
  Snapshot staging;
  Snapshot sent;  // what the window was last handed
  bool sent_any = false;
  uint64_t published = ~uint64_t{0};
  uint32_t seen_epoch = 0;
  static constexpr uint64_t kComputeReads = 1u << 20;
  uint64_t poll_run = ~uint64_t{0}, poll_reads = 0;
  bool window_asked = false;
};

// What the window shows last, for presented(), and where it is, for
// opened_window().
std::mutex g_shown_mu;
int g_shown_w = 0, g_shown_h = 0;
std::vector<uint32_t> g_shown;
Rect g_window_rect;
std::atomic<uint64_t> g_uploads{0};

void note_window_rect(SDL_Window* window) {
  Rect r;
  SDL_GetWindowPosition(window, &r.x, &r.y);
  SDL_GetWindowSize(window, &r.w, &r.h);
  std::lock_guard lock(g_shown_mu);
  g_window_rect = r;
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* source = nullptr;   // the picture, nearest
  SDL_Texture* scaled = nullptr;   // an integer upscale, filtered down to the window
  int src_w = 0, src_h = 0, scaled_w = 0, scaled_h = 0;
  bool targets = false;
  SDL_Rect dest{};

  ~Window() {
    if (scaled) SDL_DestroyTexture(scaled);
    if (source) SDL_DestroyTexture(source);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  void fit() {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    int w = ow, h = ow * 3 / 4;
    if (h > oh) h = oh, w = oh * 4 / 3;
    dest = {(ow - w) / 2, (oh - h) / 2, std::max(w, 1), std::max(h, 1)};
  }

  void draw(const std::vector<uint32_t>& xrgb, int w, int h) {
    fit();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (w > 0 && h > 0) {
      if (!source || w != src_w || h != src_h) {
        if (source) SDL_DestroyTexture(source);
        source = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
        src_w = w, src_h = h;
      }
      SDL_UpdateTexture(source, nullptr, xrgb.data(), w * 4);
      g_uploads.fetch_add(1, std::memory_order_relaxed);
      const int kx = std::clamp((dest.w + w - 1) / w, 1, 8), ky = std::clamp((dest.h + h - 1) / h, 1, 8);
      if (targets && (kx > 1 || ky > 1)) {
        if (!scaled || scaled_w != w * kx || scaled_h != h * ky) {
          if (scaled) SDL_DestroyTexture(scaled);
          scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET, w * kx, h * ky);
          SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
          scaled_w = w * kx, scaled_h = h * ky;
        }
        if (scaled && SDL_SetRenderTarget(renderer, scaled) == 0) {
          SDL_RenderCopy(renderer, source, nullptr, nullptr);
          SDL_SetRenderTarget(renderer, nullptr);
          SDL_RenderCopy(renderer, scaled, nullptr, &dest);
        } else {
          targets = false;
          SDL_RenderCopy(renderer, source, nullptr, &dest);
        }
      } else {
        SDL_RenderCopy(renderer, source, nullptr, &dest);
      }
    }
    SDL_RenderPresent(renderer);
  }
};

// Opens the window and measures the display's refresh; null with a message
// when there is no display.
std::unique_ptr<Window> open_window(SdlMachine& m, const Options& options) {
  int video;
  {
    detail::QuietStderr quiet;  // the drivers SDL tries and finds wanting say so there
    video = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  if (video != 0) {
    std::fprintf(stderr, "varn: cannot open the display (%s); the show goes on unseen\n", SDL_GetError());
    return nullptr;
  }
  auto win = std::make_unique<Window>();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 && SDL_GetDisplayBounds(0, &usable) != 0) usable = {0, 0, 960, 720};
  Rect at = first_window({usable.x, usable.y, usable.w, usable.h});
  win->window = SDL_CreateWindow(options.title, at.x, at.y, at.w, at.h, flags);
  if (win->window) {
    SDL_SetWindowMinimumSize(win->window, 320, 240);
    // The frame is known once the window is up, where the system tells it at
    // all: a window that no longer fits with it is made smaller.
    Borders frame;
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(win->window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
        !options.fullscreen) {
      const Rect framed = first_window({usable.x, usable.y, usable.w, usable.h}, frame);
      if (framed != at) {
        SDL_SetWindowSize(win->window, framed.w, framed.h);
        SDL_SetWindowPosition(win->window, framed.x, framed.y);
      }
    }
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool real_display = driver && std::strcmp(driver, "dummy") && std::strcmp(driver, "offscreen");
  if (win->window) {
    // No display to wait for: spare the GL stack and its threads.
    if (!real_display) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (real_display)
      win->renderer = SDL_CreateRenderer(win->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!win->renderer) win->renderer = SDL_CreateRenderer(win->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!win->renderer) {
    std::fprintf(stderr, "varn: cannot open a window (%s); the show goes on unseen\n", SDL_GetError());
    return nullptr;
  }
  if (!real_display) {
    // SDL falls back to a driver with no screen on its own; say so, unless
    // that driver is the one asked for.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked || !driver || SDL_strcasecmp(asked, driver) != 0)
      std::fprintf(stderr, "varn: no display to show the picture on; the show goes on unseen\n");
  }
  win->targets = SDL_RenderTargetSupported(win->renderer);
  m.wake_event = SDL_RegisterEvents(1);

  // The display's refresh: measured on the vsync when presents wait for it,
  // else the mode's rate of a real display, else 70 Hz.
  std::vector<double> gaps;
  auto last = Clock::now();
  const std::vector<uint32_t> black;
  // A user already on the way out (Ctrl-C) is not kept for the measurement.
  for (int i = 0; i < 28 && !m.esc_held.load(); ++i) {
    win->draw(black, 0, 0);
    const auto now = Clock::now();
    if (i >= 4) gaps.push_back(std::chrono::duration<double>(now - last).count());
    last = now;
  }
  std::vector<double> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  double sum = 0;
  int n = 0;
  for (double g : gaps)
    if (std::fabs(g - median) < median * 0.2) sum += g, ++n;
  SDL_DisplayMode dm{};
  const int display = SDL_GetWindowDisplayIndex(win->window);
  if (median > 1.0 / 250 && median < 1.0 / 35 && n >= 16) {
    m.millihertz.store(static_cast<uint32_t>(std::lround(1000.0 * n / sum)));
    m.vsync_clock.store(true);
  } else if (real_display && display >= 0 && SDL_GetCurrentDisplayMode(display, &dm) == 0 &&
             dm.refresh_rate >= 35 && dm.refresh_rate <= 250) {
    m.millihertz.store(static_cast<uint32_t>(dm.refresh_rate) * 1000);
  }
  m.window_keys.store(real_display);
  m.window_open.store(true);
  note_window_rect(win->window);
  return win;
}

// The window thread's loop: events and presentation until the program ends.
void show(SdlMachine& mach, Window& win, const std::atomic<bool>& done) {
  std::vector<uint32_t> xrgb;
  int pic_w = 0, pic_h = 0;
  uint64_t shown_seq = 0;
  Snapshot snap;
  double motion_x = 0, motion_y = 0;
  auto last_present = Clock::now();
  bool dirty = true;
  while (!done.load()) {
    const bool vsync = mach.vsync_clock.load();
    SDL_Event e;
    bool got = vsync ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, 100);
    while (got) {
      switch (e.type) {
        case SDL_QUIT:
          SDL_HideWindow(win.window);
          mach.hold_esc();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            SDL_HideWindow(win.window);
            mach.hold_esc();
          }
          if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            note_window_rect(win.window);
          dirty = true;
          break;
        case SDL_KEYDOWN: {
          const SDL_Keysym& k = e.key.keysym;
          if (k.scancode == SDL_SCANCODE_F11 || (k.scancode == SDL_SCANCODE_RETURN && (k.mod & KMOD_ALT))) {
            if (!e.key.repeat) {
              const bool full = SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
              SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            break;
          }
          if (uint8_t sc = scan_of(k.scancode); sc && !e.key.repeat) mach.port_byte(sc);
          int second;
          if (int c = char_of(k, &second); c >= 0) mach.typed(c, second);
          break;
        }
        case SDL_KEYUP:
          if (uint8_t sc = scan_of(e.key.keysym.scancode)) mach.port_byte(static_cast<uint8_t>(sc | 0x80));
          break;
        case SDL_MOUSEMOTION:
          // Motion in the picture's pixels.
          if (pic_w > 0 && win.dest.w > 0) {
            motion_x += double(e.motion.xrel) * pic_w / win.dest.w;
            motion_y += double(e.motion.yrel) * pic_h / win.dest.h;
            const int dx = static_cast<int>(motion_x), dy = static_cast<int>(motion_y);
            motion_x -= dx, motion_y -= dy;
            mach.mouse_dx.fetch_add(dx);
            mach.mouse_dy.fetch_add(dy);
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT) mach.mouse_left.store(e.type == SDL_MOUSEBUTTONDOWN);
          break;
        default: break;
      }
      got = SDL_PollEvent(&e);
    }
    {
      std::lock_guard lock(mach.snap_mu);
      if (mach.ready_seq != shown_seq) {
        shown_seq = mach.ready_seq;
        std::swap(snap, mach.ready);
        dirty = true;
      }
    }
    if (dirty && shown_seq) {
      snap.layout.pixels = snap.pixels.empty() ? nullptr : snap.pixels.data();
      detail::to_xrgb(snap.layout, snap.dac, xrgb);
      const bool text = snap.layout.kind == detail::VideoKind::Text;
      pic_w = text ? 0 : snap.layout.width;
      pic_h = text ? 0 : snap.layout.height;
    }
    // presented() tells of a picture once it has been drawn.
    auto drawn = [&] {
      trace("present");
      dirty = false;
      std::lock_guard lock(g_shown_mu);
      g_shown = xrgb;
      g_shown_w = pic_w, g_shown_h = pic_h;
    };
    const nanoseconds period(static_cast<int64_t>(1e12 / mach.millihertz.load()));
    if (vsync && dirty) {
      // A new picture is presented at the next vblank, which is a retrace of
      // the clock. A hidden window may stop waiting for the vblank: keep the
      // pace then.
      win.draw(xrgb, pic_w, pic_h);
      drawn();
      if (Clock::now() - last_present < period / 4) std::this_thread::sleep_until(last_present + period);
      last_present = Clock::now();
      mach.signal_vsync();
    } else if (vsync) {
      // A still picture is not drawn again: the clock goes on at the
      // vblanks' pace from the last present.
      auto due = last_present + period;
      if (due < Clock::now() - period) due = Clock::now();
      std::this_thread::sleep_until(due);
      last_present = due;
      mach.signal_vsync();
    } else if (dirty) {
      win.draw(xrgb, pic_w, pic_h);
      drawn();
    }
  }
}

}  // namespace

int run(int argc, char** argv, int (*program)(int, char**), const Options& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Console text written to a pipe that has closed is lost text, not the end
  // of the show (which would leave the terminal raw).
  signal(SIGPIPE, SIG_IGN);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  auto m = std::make_unique<SdlMachine>();
  SdlMachine& mach = *m;
  detail::current = m.get();
  {
    std::lock_guard lock(g_shown_mu);
    g_shown.clear();
    g_shown_w = g_shown_h = 0;
    g_window_rect = {};
  }
  g_uploads.store(0);

  detail::Terminal terminal;
  if (options.terminal_keys) {
    mach.terminal_keys = terminal.start({[&](uint8_t b) { mach.port_byte(b); },
                                         [&](int c, int second) { mach.typed(c, second); },
                                         [&] { mach.hold_esc(); }, [&] { mach.end_input(); }});
  }

  std::thread clock([&] { mach.clock_loop(); });
  std::atomic<bool> done{false};
  int result = 0;
  std::thread flow([&] {
    try {
      result = program(argc, argv);
    } catch (const Exit& e) {
      result = e.status;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "varn: %s\n", e.what());
      result = 255;
    }
    // SDL keeps per-thread data (its error text) for a thread that called
    // it, and frees it by itself only for threads that it started.
    SDL_TLSCleanup();
    done.store(true);
    {
      std::lock_guard lock(mach.win_mu);
      mach.program_done = true;
    }
    mach.win_cv.notify_all();
    mach.wake_window();
  });

  // This thread becomes the window's when the program first asks for it.
  std::unique_ptr<Window> win;
  {
    std::unique_lock lock(mach.win_mu);
    mach.win_cv.wait(lock, [&] { return mach.win_wanted || mach.program_done; });
  }
  if (!done.load()) {
    win = open_window(mach, options);
    {
      std::lock_guard lock(mach.win_mu);
      mach.win_settled = true;
    }
    mach.win_cv.notify_all();
    if (win) {
      show(mach, *win, done);
    } else {
      std::unique_lock lock(mach.win_mu);
      mach.win_cv.wait(lock, [&] { return mach.program_done; });
    }
  }

  flow.join();
  mach.stop_clock_thread();
  clock.join();
  terminal.stop();
  detail::current = nullptr;
  m.reset();
  win.reset();
  SDL_Quit();
  return result;
}

Screen presented() {
  std::lock_guard lock(g_shown_mu);
  return detail::to_screen(g_shown_w, g_shown_h, g_shown);
}

uint64_t uploads() { return g_uploads.load(); }

Rect opened_window() {
  std::lock_guard lock(g_shown_mu);
  return g_window_rect;
}

}  // namespace pc::sdl
