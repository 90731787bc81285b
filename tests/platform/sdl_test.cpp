// The SDL machine on SDL's dummy video driver: the presenter's path, the
// clock thread, exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <SDL.h>

#include "../xvfb.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

pc::sdl::Options quiet() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::sdl::Options o;
  o.terminal_keys = false;
  return o;
}

void set_mode(uint16_t ax) {
  pc::REGS r{};
  r.w.ax = ax;
  pc::int386(0x10, &r, &r);
}

// Waits up to `retraces` for the window to show `want` at (x, y).
bool shown(int x, int y, uint32_t want, int width, int retraces = 300) {
  for (int i = 0; i < retraces; ++i) {
    pc::idle();
    pc::Screen s = pc::sdl::presented();
    if (s.width == width && s.pixel(x, y) == want) return true;
  }
  return false;
}

int frame_program(int, char**) {
  if (pc::headless()) return 10;
  set_mode(0x0013);
  uint8_t* vga = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  pc::outp(0x3C8, 1);
  pc::outp(0x3C9, 63), pc::outp(0x3C9, 32), pc::outp(0x3C9, 1);
  vga[5 * 320 + 7] = 1;
  if (!shown(7, 5, 0xFF8204, 320)) return 11;
  // The palette changes at the next retrace too.
  pc::outp(0x3C8, 1);
  pc::outp(0x3C9, 0), pc::outp(0x3C9, 0), pc::outp(0x3C9, 63);
  if (!shown(7, 5, 0x0000FF, 320)) return 12;
  // A 32-bit VESA mode through the LFB.
  pc::REGS r{};
  r.w.ax = 0x0800, r.w.bx = 0xE000, r.w.cx = 0, r.w.si = 0x40, r.w.di = 0;
  pc::int386(0x31, &r, &r);
  if (r.x.cflag) return 13;
  const uint32_t lfb = (uint32_t{r.w.bx} << 16) | r.w.cx;
  r = {};
  r.w.ax = 0x4F02, r.w.bx = 0x410F;
  pc::int386(0x10, &r, &r);
  const uint32_t px = 0x00123456;
  std::memcpy(pc::linear(lfb + (199 * 320 + 319) * 4, 4), &px, 4);
  if (!shown(319, 199, 0x123456, 320)) return 14;
  set_mode(0x0003);
  return 0;
}

TEST(SdlMachine, FramesComeBackThroughThePresenter) {
  for (const char* driver : {"dummy", "offscreen"}) {
    pc::sdl::Options o = quiet();
    setenv("SDL_VIDEODRIVER", driver, 1);
    EXPECT_EQ(pc::sdl::run(0, nullptr, frame_program, o), 0) << driver;
  }
}

int exit_program(int, char**) {
  pc::printf("bye\n");
  pc::exit(7);
}

TEST(SdlMachine, ExitEndsTheRunWithItsStatus) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, exit_program, quiet()), 7);
}

std::atomic<uint32_t> g_ticks{0};

int clock_program(int, char**) {
  if (pc::refresh_millihertz() != 70000) return 20;  // nothing to measure on the dummy driver
  int h = pc::add_retrace_hook([] { g_ticks.fetch_add(1); });
  // Hooks run before the count moves: a wait for the next retrace sees them.
  for (int i = 0; i < 5; ++i) {
    const uint32_t before = g_ticks.load();
    const uint64_t seen = pc::retraces();
    pc::wait_retrace(seen);
    if (g_ticks.load() == before) return 21;
  }
  // The engine's retrace wait: while in retrace, then while not.
  for (int i = 0; i < 3; ++i) {
    while (pc::inp(0x3DA) & 8) {
    }
    while (!(pc::inp(0x3DA) & 8)) {
    }
  }
  pc::remove_retrace_hook(h);
  const uint32_t after = g_ticks.load();
  pc::wait_retrace(pc::retraces() + 2);
  if (g_ticks.load() != after) return 23;
  return 0;
}

TEST(SdlMachine, ClockThreadRunsHooks) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, clock_program, quiet()), 0);
}

}  // namespace

namespace {

int close_program(int, char**) {
  set_mode(0x0013);  // the window opens with the first graphics mode
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  for (int i = 0; i < 300 && pc::inp(0x60) != 0x01; ++i) pc::idle();
  if (pc::inp(0x60) != 0x01) return 30;
  pc::idle();
  if (pc::inp(0x60) != 0x01) return 31;  // held, not pressed once
  if (pc::getch() != 27) return 32;
  return 0;
}

TEST(SdlMachine, ClosingTheWindowHoldsEsc) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, close_program, quiet()), 0);
}

}  // namespace

namespace {

int blind_program(int, char**) {
  set_mode(0x0013);
  if (pc::refresh_millihertz() != 70000) return 40;
  const uint64_t seen = pc::retraces();
  pc::wait_retrace(seen);
  return pc::retraces() > seen ? 0 : 41;
}

// Without a display the show goes on unseen (and a text-only run, such as
// the usage text, never needs one).
TEST(SdlMachine, NoDisplayRunsUnseen) {
  pc::sdl::Options o = quiet();
  setenv("SDL_VIDEODRIVER", "nonesuch", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::sdl::run(0, nullptr, blind_program, o), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("goes on unseen"), std::string::npos);
}

// SDL falls back on its own to a driver with no screen where there is no
// display: that is said, once. A driver asked for by name is taken as meant.
TEST(SdlMachine, FallbackWithoutADisplaySaysSoOnce) {
  pc::sdl::Options o = quiet();
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  if (SDL_VideoInit(nullptr) != 0) GTEST_SKIP() << "no video driver at all";
  const std::string driver = SDL_GetCurrentVideoDriver();
  SDL_VideoQuit();
  if (driver != "offscreen" && driver != "dummy") GTEST_SKIP() << "a display without DISPLAY: " << driver;
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::sdl::run(0, nullptr, blind_program, o), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const size_t first = said.find("goes on unseen");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("goes on unseen", first + 1), std::string::npos) << said;

  setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pc::sdl::run(0, nullptr, blind_program, o), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

void push_key(bool down, SDL_Scancode sc, SDL_Keycode sym, Uint16 mod = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

bool port_becomes(uint8_t want) {
  for (int i = 0; i < 300; ++i) {
    if (pc::inp(0x60) == want) return true;
    pc::idle();
  }
  return false;
}

int keys_program(int, char**) {
  set_mode(0x0013);
  struct Key {
    SDL_Scancode sc;
    SDL_Keycode sym;
    uint8_t make;
    int ch;
  };
  const Key keys[] = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0x01, 27},  {SDL_SCANCODE_C, SDLK_c, 0x2E, 'c'},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0x4E, '+'}, {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 0x4A, '-'},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 0x39, ' '},   {SDL_SCANCODE_RETURN, SDLK_RETURN, 0x1C, 13},
      {SDL_SCANCODE_7, SDLK_7, 0x08, '7'},
  };
  for (const Key& k : keys) {
    push_key(true, k.sc, k.sym);
    if (!port_becomes(k.make)) return 50;
    push_key(false, k.sc, k.sym);
    if (!port_becomes(k.make | 0x80)) return 51;
    if (pc::getch() != k.ch) return 52;
  }
  // Arrows: their make codes, and 0 then the code for getch.
  push_key(true, SDL_SCANCODE_LEFT, SDLK_LEFT);
  if (!port_becomes(0x4B)) return 53;
  if (pc::getch() != 0 || pc::getch() != 0x4B) return 54;
  // F11 and Alt+Enter toggle full screen and reach neither the port nor getch.
  push_key(true, SDL_SCANCODE_F11, SDLK_F11);
  push_key(false, SDL_SCANCODE_F11, SDLK_F11);
  push_key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
  push_key(true, SDL_SCANCODE_X, SDLK_x);
  if (!port_becomes(0x2D)) return 55;
  if (pc::getch() != 'x') return 56;
  return 0;
}

TEST(SdlMachine, WindowKeysReachThePortAndGetch) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, keys_program, quiet()), 0);
}

}  // namespace

namespace {

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A loop that computes and watches the keyboard port (like the blend-table
// build) keeps its pace; a loop that only polls the port gives up the
// processor until something changes.
int polling_program(int, char**) {
  set_mode(0x0013);
  const uint64_t r0 = pc::retraces();
  volatile uint32_t work = 0;
  for (int i = 0; i < 200000; ++i) {
    work = work * 33 + i;
    if (pc::inp(0x60) == 0x2E) return 60;
  }
  // Sleeping to a retrace edge every hundred reads would take minutes.
  if (pc::retraces() - r0 > 70) return 61;

  // A loop still reading the same value after a million reads waits: the
  // machine starts to sleep in its reads (a read that takes a millisecond).
  pc::inp(0x21);  // a new run of reads
  for (uint64_t n = 0;; ++n) {
    const uint64_t t0 = SDL_GetTicks64();
    pc::inp(0x60);
    if (n > 1000000 && SDL_GetTicks64() - t0 >= 2) break;
    if (n > 100000000) return 63;
  }
  const double cpu0 = thread_cpu_seconds();
  const uint64_t r1 = pc::retraces();
  while (pc::retraces() - r1 < 42) pc::inp(0x60);  // about 0.6 s of waiting
  if (thread_cpu_seconds() - cpu0 > 0.3) return 62;
  return 0;
}

TEST(SdlMachine, ComputingLoopsKeepTheirPaceAndWaitingLoopsSleep) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, polling_program, quiet()), 0);
}

// The card stamps each retrace with the time it was due, so a reader that
// wakes late still sees whole periods between the edges.
int stamps_program(int, char**) {
  set_mode(0x0013);
  if (pc::refresh_millihertz() != 70000) return 70;
  const uint64_t period = 1000000000000ull / 70000;
  pc::wait_retrace(pc::retraces() + 1);
  const uint64_t n0 = pc::retraces(), t0 = pc::retrace_ns(n0);
  SDL_Delay(60);  // a late wake-up
  const uint64_t n1 = pc::retraces(), t1 = pc::retrace_ns(n1);
  if (n1 < n0 + 2) return 71;
  // Ticks the clock thread skipped while it was held up count as periods too.
  if ((t1 - t0) % period > 1 && period - (t1 - t0) % period > 1) return 72;
  if ((t1 - t0 + 1) / period < n1 - n0) return 73;
  return 0;
}

TEST(SdlMachine, RetraceStampsAreTheCardsOwnEdges) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, stamps_program, quiet()), 0);
}

}  // namespace

namespace {

// The window's first size: the largest whole multiple of 320x240 that fits
// the usable area, frame included, centred in it.
TEST(SdlMachine, FirstWindowIsTheLargestWholeMultipleThatFits) {
  using pc::sdl::Rect;
  struct Case {
    Rect usable;
    pc::sdl::Borders frame;
    Rect want;
  };
  const Case cases[] = {
      {{0, 0, 800, 600}, {}, {80, 60, 640, 480}},
      {{0, 0, 1920, 1080}, {}, {320, 60, 1280, 960}},
      // A panel at the top and a window frame: 1280x960 no longer fits.
      {{0, 40, 1920, 990}, {30, 2, 2, 2}, {480, 189, 960, 720}},
      {{0, 0, 640, 480}, {}, {0, 0, 640, 480}},
      {{0, 0, 959, 720}, {}, {159, 120, 640, 480}},
      {{0, 0, 2560, 1440}, {}, {320, 0, 1920, 1440}},
      // A second screen to the right, and one too small for even 1x.
      {{1920, 0, 1024, 768}, {}, {1952, 24, 960, 720}},
      {{0, 0, 300, 200}, {20, 1, 1, 1}, {1, 20, 320, 240}},
      {{10, 10, 0, 0}, {}, {10, 10, 320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usable.x << "," << c.usable.y << " " << c.usable.w << "x" << c.usable.h);
    const Rect got = pc::sdl::first_window(c.usable, c.frame);
    EXPECT_EQ(got, c.want) << got.x << "," << got.y << " " << got.w << "x" << got.h;
  }
}

}  // namespace

namespace {

int placed_program(int, char**) {
  set_mode(0x0013);
  for (int i = 0; i < 10; ++i) pc::idle();
  const pc::sdl::Rect r = pc::sdl::opened_window();
  std::printf("window at %d,%d, %dx%d\n", r.x, r.y, r.w, r.h);
  return r == pc::sdl::Rect{80, 60, 640, 480} ? 0 : 1;
}

// On a real X display of 800x600 the window opens at 2x, whole and centred.
// In a child process: the display's libraries (D-Bus, the graphics driver)
// keep blocks to the end, which the leak check of this process would report.
TEST(SdlMachine, WindowOpensWholeOnASmallScreen) {
  test::Xvfb x(800, 600);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb";
  std::fflush(stdout);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pc::sdl::Options o = quiet();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", x.display().c_str(), 1);
    const int status = pc::sdl::run(0, nullptr, placed_program, o);
    std::fflush(stdout);
    _exit(status);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

namespace {

// Draws the whole picture and loads the whole palette, as the end pictures
// do on every frame; `shade` is colour 1's blue.
void draw_picture(uint8_t shade) {
  uint8_t* vga = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  for (int i = 0; i < 64000; ++i) vga[i] = static_cast<uint8_t>(i % 7 == 0);
  pc::outp(0x3C8, 0);
  for (int c = 0; c < 256; ++c) {
    pc::outp(0x3C9, 0), pc::outp(0x3C9, 0), pc::outp(0x3C9, c == 1 ? shade : 0);
  }
}

int still_program(int, char**) {
  set_mode(0x0013);
  draw_picture(63);
  if (!shown(0, 0, 0x0000FF, 320)) return 80;
  // The same picture, redrawn every frame, is not uploaded again.
  const uint64_t before = pc::sdl::uploads();
  for (int i = 0; i < 30; ++i) {
    draw_picture(63);
    pc::wait_retrace(pc::retraces());
  }
  if (pc::sdl::uploads() != before) return 81;
  // A change of the palette alone is.
  draw_picture(32);
  if (!shown(0, 0, 0x000082, 320)) return 82;
  if (pc::sdl::uploads() == before) return 83;
  return 0;
}

TEST(SdlMachine, AStillPictureIsNotUploadedAgain) {
  EXPECT_EQ(pc::sdl::run(0, nullptr, still_program, quiet()), 0);
}

}  // namespace
