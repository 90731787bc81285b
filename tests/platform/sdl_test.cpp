// The SDL machine on SDL's dummy video driver: the presenter's path, the
// clock thread, exit statuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <SDL.h>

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
  EXPECT_EQ(pc::sdl::run(0, nullptr, frame_program, quiet()), 0);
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

}  // namespace
