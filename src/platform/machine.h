// Starting and controlling the two machines behind pc.h.
//
// The SDL machine is what the real program runs on: pc::sdl::run() owns the
// process's main thread for the window and runs the program on a thread of its
// own. The headless machine is for tests and tools: pc::hl::start()
// makes a fresh one (dropping the previous), and everything then happens on
// the caller's thread, under a virtual clock that only the test advances.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace pc {

// ---------------------------------------------------------------------------
// The virtual VESA card.

struct VesaModeSpec {
  uint16_t number = 0;
  uint16_t width = 0, height = 0;
  uint8_t bits = 8;             // BitsPerPixel as reported
  uint16_t bytes_per_line = 0;  // 0: width times the bytes per pixel
  // Colour layout (mask size, field position); all zero: derived from bits.
  uint8_t red_size = 0, red_pos = 0, green_size = 0, green_pos = 0, blue_size = 0, blue_pos = 0;
  bool lfb = true;          // attribute bit 7
  bool hardware = true;     // attribute bit 0
  bool fail_info = false;   // 4F01h answers AH = 1 for this mode
};

// A mode with the colour layout its depth usually has.
VesaModeSpec vesa_mode(uint16_t number, uint16_t width, uint16_t height, uint8_t bits,
                       uint16_t bytes_per_line = 0);

struct VesaCardSpec {
  bool vbe = true;                 // false: 4Fxxh calls come back unanswered
  uint16_t version = 0x0200;
  uint32_t memory = 4u << 20;      // bytes; reported in 64 KB units
  uint32_t phys_base = 0xE0000000; // PhysBasePtr of every LFB mode
  std::string oem = "Virtual VGA BIOS";
  std::string vendor = "varn";
  std::string product = "Virtual SVGA";
  std::string revision = "1.0";
  // Mode list inside the controller block's reserved area (as many VBE 2.0
  // BIOSes do), else in the video BIOS ROM area at C000h.
  bool list_in_block = true;
  bool mode_list = true;  // false: the controller reports no list (pointer 0)
  std::vector<VesaModeSpec> modes = default_modes();

  // 8, 15 (5-5-5), 16 (5-6-5) and 32 bits, all with LFB: 640x400x8,
  // 640x480x8, 800x600x8, 320x200x15/16/32, 640x480x15/16/32, 640x400x16/32.
  static std::vector<VesaModeSpec> default_modes();
};

// DPMI failure injection: a call fails from its n-th use on (0 = the first,
// -1 = never). Counts start with the machine.
struct Fault {
  int from = -1;
  bool fails(int call) const { return from >= 0 && call >= from; }
};
struct DpmiFaults {
  Fault alloc;    // 0100h
  Fault free;     // 0101h
  Fault rm_int;   // 0300h
  Fault map;      // 0800h
};

// Code page 437 bytes as UTF-8, as the terminal shows them. Line feed,
// carriage return, tab, backspace and bell stay control characters.
std::string cp437_to_utf8(std::string_view bytes);

// An RGB picture of the visible screen (3 bytes a pixel, rows top down).
struct Screen {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t pixel(int x, int y) const {  // 0xRRGGBB
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
};

// ---------------------------------------------------------------------------
// The headless machine (pc::hl; pc::headless() is the question of pc.h).
namespace hl {

struct Config {
  VesaCardSpec card;
  DpmiFaults dpmi;
  uint32_t refresh_millihertz = 70000;
  // idle() and wait_retrace() advance the clock as far as they wait.
  bool idle_advances = true;
  // Reads of port 0x3DA that return the same value this many times in a row,
  // with no other platform call between, count as idle: a retrace in
  // progress ends, or the clock advances to the next one. 0 turns it off.
  unsigned retrace_poll_reads = 64;
  // The same for every other port (a loop polling the keyboard advances the
  // clock one retrace per this many reads). 0 (the default) turns it off.
  unsigned port_poll_reads = 0;
  // Every read of this port advances one retrace (e.g. 0x60: one refresh per
  // pass of a loop that polls the keyboard once). -1: none.
  int advance_on_read_port = -1;
};

// A fresh machine: memory zero, DAC zero, text mode, clock at 0, no hooks.
void start(const Config& config = {});
// Drops the machine; pc.h calls then abort until the next start().
void stop();
// The live configuration: tests may change faults and policies mid-run (the
// card is fixed at start).
Config& config();

// Advance the clock n retraces: each runs the scripted keys due at its count,
// then the retrace hooks, then counts; port 0x3DA shows the retrace after it.
void advance(uint64_t n = 1);

// Port 0x60 takes `byte` when retraces() reaches `at` (at once if it has).
void key(uint8_t byte, uint64_t at);
inline void press(uint8_t make, uint64_t at) { key(make, at); }
inline void release(uint8_t make, uint64_t at) { key(static_cast<uint8_t>(make | 0x80), at); }

// Answers for getch(), in order; getch() with none left throws
// std::logic_error.
void getch_script(std::vector<int> keys);
size_t getch_left();

// Relative mouse motion (mickeys) for int 33h 0Bh; left button for 05h.
void mouse_motion(int dx, int dy);
void mouse_button(bool down);

// Everything printed since start (or clear_console), as CP437 bytes.
const std::string& console();
void clear_console();

// The visible picture of the current mode (mode 13h through the DAC, VESA 8
// bits through the DAC, 15/16/32 bits as they are); empty in text mode.
Screen screen();

// The video mode now set: 0x03, 0x13, or the VBE mode number (without flags).
int video_mode();
// Display start of 4F07h, in pixels and scan lines.
void display_start(int* x, int* y);

// Every software interrupt issued, with its input registers.
struct IntCall {
  int intno;
  uint32_t eax, ebx, ecx, edx;
};
const std::vector<IntCall>& interrupts();

// The DOS memory blocks allocated with 0100h and not yet freed.
size_t dos_blocks();

}  // namespace hl

// ---------------------------------------------------------------------------
// The SDL machine.
namespace sdl {

struct Options {
  const char* title = "varn";
  bool fullscreen = false;
  // The terminal: raw keys while the program runs, when stdin is a terminal.
  bool terminal_keys = true;
};

// Runs `program(argc, argv)` as the main flow on a thread of its own and
// returns its result, or the status given to pc::exit (255, with a message,
// for an exception that escapes it). The calling thread (call it from main)
// becomes the window's: the window opens at the first graphics mode (so a
// run that only prints needs no display) and stays until the program ends;
// without a display the show runs on unseen after a message.
//
// Threads: the main flow owns memory, the DAC and the video state, and at its
// first platform call after each retrace hands a copy of the visible picture
// and the DAC to the window (never in the middle of a run of DAC writes).
// The clock thread (real-time priority where the system grants it) runs the
// retraces (after each vsync where presents wait for it, else on a timer at
// the display's rate or 70 Hz) and the retrace hooks, then counts; a hook may
// use retraces(), refresh_millihertz(), headless() and the hook calls, and
// its own atomics, nothing else of pc.h. Timing a retrace from a hook is
// steadier than timing it from the main flow, whose wake-up after the count
// moves waits for a free processor on a loaded machine.
// Keys from the window and from stdin (a terminal in raw mode, or a pipe)
// reach port 0x60 and getch(); the first Ctrl-C holds Esc, a second kills.
int run(int argc, char** argv, int (*program)(int, char**), const Options& options = {});

// The window's first place and size: the largest whole multiple of 320x240
// whose window, frame included, fits the desktop's usable area (the screen
// less its panels), at least 1x, centred in that area. Positions are the
// picture area's, as SDL's are; `frame` is the window manager's border.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
Rect first_window(const Rect& usable, const Borders& frame = {});

// For tests: the RGB picture the presenter last converted (what the window
// shows, before scaling).
Screen presented();

// For tests: the window's place and size as the system reported them once it
// had opened (all zero without a window).
Rect opened_window();

// For tests: how many pictures the window has uploaded since run() began.
uint64_t uploads();

}  // namespace sdl

}  // namespace pc
