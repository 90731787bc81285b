// The headless machine: ports, memory, video BIOS, console, clock.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

namespace hl = pc::hl;

// SetUp starts a fresh headless machine for each test and TearDown stops it, so port, memory,
// clock and console state from one test does not reach the next.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override { hl::start(); }
  void TearDown() override { hl::stop(); }

  // Sets a video mode as the engine does, through the video BIOS interrupt 10h with the mode
  // number in AX: 0x13 is 320x200 in 256 colours, 0x03 is text.
  static void set_mode(uint16_t ax) {
    pc::REGS r{};
    r.w.ax = ax;
    pc::int386(0x10, &r, &r);
  }
};

TEST_F(Headless, DacWritesAutoIncrementMaskedAndReadBack) {
  pc::outp(0x3C8, 254);
  // Values keep only six bits, so 0x40 reads back as 0 and 0xFF as 0x3F; nine writes from entry
  // 254 fill entries 254 and 255, then 7, 8 and 9 land in entry 0.
  for (uint8_t v : {0x3F, 0x40, 0xFF, 1, 2, 3, 7, 8, 9}) pc::outp(0x3C9, v);  // wraps to entry 0
  pc::outp(0x3C7, 254);
  const uint8_t want[] = {0x3F, 0x00, 0x3F, 1, 2, 3, 7, 8, 9};
  for (uint8_t w : want) EXPECT_EQ(pc::inp(0x3C9), w);
  // A new write index restarts at red.
  pc::outp(0x3C8, 5);
  pc::outp(0x3C9, 10);
  // The 10 written after the first index 5 is dropped: after the second index, 11, 12 and 13
  // become entry 5's red, green and blue.
  pc::outp(0x3C8, 5);
  pc::outp(0x3C9, 11);
  pc::outp(0x3C9, 12);
  pc::outp(0x3C9, 13);
  pc::outp(0x3C7, 5);
  EXPECT_EQ(pc::inp(0x3C9), 11);
  EXPECT_EQ(pc::inp(0x3C9), 12);
  EXPECT_EQ(pc::inp(0x3C9), 13);
}

TEST_F(Headless, PortsWithoutDevicesAndTheInterruptMask) {
  // Port 0x378 has no device, so reads give 0xFF and writes are ignored, while the interrupt mask
  // at 0x21 keeps what was written.
  EXPECT_EQ(pc::inp(0x378), 0xFF);
  pc::outp(0x378, 1);
  EXPECT_EQ(pc::inp(0x378), 0xFF);
  pc::outp(0x21, 0xB8);
  EXPECT_EQ(pc::inp(0x21), 0xB8);
}

TEST_F(Headless, Mode13ClearsTheWindowAndShowsThroughTheDac) {
  EXPECT_EQ(hl::video_mode(), 3);
  EXPECT_EQ(hl::screen().width, 0);
  uint8_t* vga = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  std::memset(vga, 7, pc::kVgaWindowSize);
  set_mode(0x0013);
  EXPECT_EQ(hl::video_mode(), 0x13);
  // Setting mode 13h clears the whole window that was filled with 7s.
  for (size_t i = 0; i < pc::kVgaWindowSize; ++i) ASSERT_EQ(vga[i], 0) << i;
  pc::outp(0x3C8, 1);
  pc::outp(0x3C9, 63), pc::outp(0x3C9, 32), pc::outp(0x3C9, 1);
  vga[5 * 320 + 7] = 1;
  pc::Screen s = hl::screen();
  ASSERT_EQ(s.width, 320);
  ASSERT_EQ(s.height, 200);
  // 6-bit values expand as (v << 2) | (v >> 4).
  EXPECT_EQ(s.pixel(7, 5), 0xFF8204u);
  EXPECT_EQ(s.pixel(8, 5), 0u);
  set_mode(0x0003);
  EXPECT_EQ(hl::screen().width, 0);
}

TEST_F(Headless, LinearChecksRanges) {
  EXPECT_NE(pc::try_linear(0, pc::kConventionalSize), nullptr);
  // A range running one byte past the end of conventional memory is refused, and so is one that
  // wraps past 4 GiB.
  EXPECT_EQ(pc::try_linear(pc::kConventionalSize - 1, 2), nullptr);
  EXPECT_EQ(pc::try_linear(0xFFFFFFFF, 2), nullptr);
  EXPECT_EQ(pc::try_linear(0x40000000, 1), nullptr);  // the LFB before 0800h
}

TEST(HeadlessDeath, LinearFaultAbortsNamingTheRange) {
  hl::start();
  // Unlike try_linear, linear does not return null: the process dies with a message naming the
  // size and the address in hex.
  EXPECT_DEATH(pc::linear(0x000FFFF0, 32), "32 bytes at 0x000FFFF0");
  hl::stop();
}

TEST_F(Headless, ConsoleRecordsCp437Bytes) {
  pc::printf("%s \xCD\x10\n", "\xFE DEMO ERROR");
  pc::puts("Loading music");
  EXPECT_EQ(hl::console(), "\xFE DEMO ERROR \xCD\x10\nLoading music\n");
  // The console keeps the raw bytes, and conversion maps 0xFE, 0xCD and 0x10 to their code page
  // 437 glyphs.
  EXPECT_EQ(pc::cp437_to_utf8(hl::console()), "■ DEMO ERROR ═►\nLoading music\n");
  hl::clear_console();
  std::string long_line(2000, 'x');
  pc::printf("%s%d", long_line.c_str(), 42);
  // A 2000-character argument is kept whole, so the output is not cut to a fixed buffer.
  EXPECT_EQ(hl::console(), long_line + "42");
}

TEST(Cp437, GlyphsAndControls) {
  EXPECT_EQ(pc::cp437_to_utf8("\xE1\xFE\xCD\x10 A\r\n\t"), "ß■═► A\r\n\t");
  // NUL becomes a space and 0xFF a no-break space, while 0x01 and 0x7F become glyphs, not
  // controls.
  EXPECT_EQ(pc::cp437_to_utf8(std::string("\x00\x01\x7F\xFF", 4)), " ☺⌂\u00A0");
  EXPECT_EQ(pc::cp437_to_utf8("\xB0\xC9\xBB\xC8\xBC"), "░╔╗╚╝");
}

TEST_F(Headless, GetchAnswersFromTheScript) {
  hl::getch_script({'y', 27});
  EXPECT_EQ(pc::getch(), 'y');
  EXPECT_EQ(pc::getch(), 27);
  // Once the script runs out, getch throws rather than blocking.
  EXPECT_THROW(pc::getch(), std::logic_error);
}

TEST_F(Headless, ExitThrowsTheStatus) {
  try {
    // exit throws pc::Exit carrying the status, so control reaches the handler; FAIL runs only if
    // exit returns.
    pc::exit(255);
    FAIL();
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.status, 255);
  }
}

TEST_F(Headless, ClockRunsHooksThenCounts) {
  EXPECT_TRUE(pc::headless());
  EXPECT_EQ(pc::refresh_millihertz(), 70000u);
  std::vector<uint64_t> seen;
  int h = pc::add_retrace_hook([&] { seen.push_back(pc::retraces()); });
  hl::advance(3);
  EXPECT_EQ(pc::retraces(), 3u);
  // Each hook sees the count before it goes up, so three advances record 0, 1 and 2.
  EXPECT_EQ(seen, (std::vector<uint64_t>{0, 1, 2}));
  pc::idle();
  EXPECT_EQ(pc::retraces(), 4u);
  // The wait runs the clock until the count passes the argument, so it goes from 4 to 10; the
  // hook, removed later, has then recorded ten counts.
  pc::wait_retrace(9);
  EXPECT_EQ(pc::retraces(), 10u);
  pc::wait_retrace(3);  // already past
  EXPECT_EQ(pc::retraces(), 10u);
  pc::remove_retrace_hook(h);
  hl::advance(1);
  EXPECT_EQ(seen.size(), 10u);
}

TEST_F(Headless, HookMayRemoveItselfAndOthers) {
  int a = 0, b = 0, hb = 0;
  // The first hook removes the second during the same pass, so the second never runs.
  int ha = pc::add_retrace_hook([&] {
    ++a;
    pc::remove_retrace_hook(hb);
  });
  hb = pc::add_retrace_hook([&] { ++b; });
  hl::advance(2);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 0);  // removed before its turn in the first pass
  pc::remove_retrace_hook(ha);
}

TEST_F(Headless, ClockOnlyAdvancesWhenAllowed) {
  // With idle advances turned off, idle leaves the clock alone, and wait_retrace, which could
  // never finish, throws.
  hl::config().idle_advances = false;
  pc::idle();
  EXPECT_EQ(pc::retraces(), 0u);
  EXPECT_THROW(pc::wait_retrace(0), std::logic_error);
}

TEST_F(Headless, RetraceBitAndTheWaitLoop) {
  EXPECT_EQ(pc::inp(0x3DA) & 8, 0);
  hl::advance(1);
  // Bit 3 of port 0x3DA is the retrace flag, set right after an advance.
  EXPECT_EQ(pc::inp(0x3DA) & 8, 8);
  // The engine's wait: while in retrace, then while not: unchanged reads
  // count as idle, so it ends one retrace later.
  while (pc::inp(0x3DA) & 8) {
  }
  while (!(pc::inp(0x3DA) & 8)) {
  }
  // One advance to reach the retrace, then one more from the wait loop.
  EXPECT_EQ(pc::retraces(), 2u);
}

TEST_F(Headless, ScriptedKeysLatchAtTheirRetrace) {
  hl::press(0x01, 2);
  hl::release(0x01, 4);
  hl::press(0x4E, 4);  // same retrace: the later byte is what the port holds
  // Each read comes before its advance: 0x01 latches at retrace 2, and at 4 the release byte gives
  // way to 0x4E.
  const uint8_t want[] = {0x00, 0x00, 0x01, 0x01, 0x4E, 0x4E};
  for (uint8_t w : want) {
    EXPECT_EQ(pc::inp(0x60), w) << pc::retraces();
    hl::advance(1);
  }
  hl::press(0x39, 0);  // already due: at once
  EXPECT_EQ(pc::inp(0x60), 0x39);
}

TEST_F(Headless, AdvanceOnPortReadPolicy) {
  // Each read of port 0x60 now advances the clock, so three reads return the old byte before one
  // sees 0x01.
  hl::config().advance_on_read_port = 0x60;
  hl::press(0x01, 3);
  int passes = 0;
  while (pc::inp(0x60) != 0x01) ++passes;
  EXPECT_EQ(passes, 3);
}

TEST_F(Headless, UnchangedKeyboardPollsCountAsIdleWhenAsked) {
  hl::press(0x01, 3);
  hl::config().port_poll_reads = 10;
  int reads = 1;
  while (pc::inp(0x60) != 0x01) ++reads;
  EXPECT_EQ(pc::retraces(), 3u);
  // 32 reads: 11 up to the first advance, 10 for each of the next two, and one that sees 0x01 at
  // retrace 3.
  EXPECT_EQ(reads, 11 + 10 + 10 + 1);
  // Any other call between the reads starts the count again.
  hl::press(0x81, 4);
  for (int i = 0; i < 100; ++i) {
    pc::inp(0x60);
    pc::outp(0x21, 0);
  }
  // The writes to 0x21 keep resetting the count, so the clock stays at 3 and the release due at 4
  // never latches.
  EXPECT_EQ(pc::retraces(), 3u);
}

TEST_F(Headless, RestartGivesAFreshMachine) {
  pc::outp(0x21, 0x12);
  pc::linear(0x1000, 1)[0] = 9;
  pc::add_retrace_hook([] {});
  hl::advance(5);
  // Starting again without a stop resets the ports, memory, clock and console.
  hl::start();
  EXPECT_EQ(pc::inp(0x21), 0);
  EXPECT_EQ(pc::linear(0x1000, 1)[0], 0);
  EXPECT_EQ(pc::retraces(), 0u);
  EXPECT_EQ(hl::console(), "");
}

}  // namespace
