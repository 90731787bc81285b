// The virtual PC: what the demo's own code sees of the machine it runs on.
//
// The host, the engine, the intro and the mesher were written for a DOS PC:
// they poke VGA ports, write into the 0xA0000 window, call the video BIOS and
// DPMI through software interrupts and print code page 437 text. This header
// is all of that machine they get. Two machines implement it: the SDL machine
// (a real window, real keys, the real display's refresh) and the headless
// machine (a virtual clock that tests advance, scripted keys, readback).
//
// Threads: the demo's code runs on one thread (the "main flow"). Retrace hooks
// (on_retrace) run once per virtual vertical retrace: on the SDL machine on a
// clock thread beside the main flow, as the timer interrupt did; on the
// headless machine synchronously inside the call that advances the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pc {

// ---------------------------------------------------------------------------
// Port I/O
//
// 0x3C7 DAC read index, 0x3C8 DAC write index, 0x3C9 DAC data (red, green,
// blue, auto-increment, 6-bit values); 0x3DA input status (bit 3: vertical
// retrace in progress); 0x60 keyboard data (last scan-code byte: make code on
// press, make | 0x80 on release); 0x21 interrupt-controller mask (reads back
// what was written). Other ports read 0xFF and ignore writes.
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// ---------------------------------------------------------------------------
// Linear memory
//
// 1 MiB of conventional memory (the 64,000-byte VGA window at 0xA0000 inside
// it), plus the VESA linear frame buffer once DPMI 0800h has mapped it.
// linear() gives a host pointer to [address, address + length) after checking
// that the whole range lies in one region; a range outside every region is a
// fault of the caller and aborts with a message naming it.
constexpr uint32_t kConventionalSize = 0x100000;
constexpr uint32_t kVgaWindow = 0xA0000;
constexpr uint32_t kVgaWindowSize = 64000;
uint8_t* linear(uint32_t address, size_t length);
// The same check without aborting: null when the range is not mapped.
uint8_t* try_linear(uint32_t address, size_t length);

// ---------------------------------------------------------------------------
// Software interrupts
//
// The register record of the DOS extender's int386: 32-bit registers with
// their 16- and 8-bit views, and the carry flag as the result of the call.
struct DWORDREGS {
  uint32_t eax, ebx, ecx, edx, esi, edi;
  uint32_t cflag;
};
struct WORDREGS {
  uint16_t ax, _ax, bx, _bx, cx, _cx, dx, _dx, si, _si, di, _di;
  uint32_t cflag;
};
struct BYTEREGS {
  uint8_t al, ah, _ax[2], bl, bh, _bx[2], cl, ch, _cx[2], dl, dh, _dx[2];
};
union REGS {
  DWORDREGS x;
  WORDREGS w;
  BYTEREGS h;
};
struct SREGS {
  uint16_t es, cs, ss, ds, fs, gs;
};

// The standard real-mode call structure of DPMI function 0300h (50 bytes).
struct RMREGS {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};

// int 10h: AX=0003h text mode (the terminal), AX=0013h mode 13h (clears the
// window), VBE 4F00h/4F01h/4F02h/4F07h on the virtual VESA card.
// int 31h (DPMI): 0100h/0101h DOS memory, 0300h simulate a real-mode
// interrupt (the call structure is passed as `rm`, where DOS had ES:EDI;
// only int 10h is served), 0800h physical address mapping.
// int 33h (mouse): 05h, 0Bh (motion counts since the last call).
// Returns out->x.eax, as int386 did.
int int386(int intno, REGS* in, REGS* out);
int int386x(int intno, REGS* in, REGS* out, SREGS* sregs, RMREGS* rm = nullptr);

// ---------------------------------------------------------------------------
// Text console (mode 03h). The program writes code page 437 bytes; the
// terminal shows them as UTF-8, the headless machine records the bytes.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int puts(const char* text);  // adds the line feed
void setbuf_unbuffered();    // setbuf(stdout, NULL)
// One unechoed key, blocking: from the terminal or from the window. 27 is Esc.
int getch();
// Ends the process with a status, through the machine (which restores the
// terminal first; the headless machine throws pc::Exit instead).
[[noreturn]] void exit(int status);
struct Exit {
  int status;
};

// ---------------------------------------------------------------------------
// The display clock: the virtual card's vertical retrace.
//
// retraces(): retraces since the machine started. refresh_millihertz(): the
// nominal refresh of the display (70000 when it cannot be known).
// wait_retrace(n): give up the processor until retraces() > n (the headless
// machine advances its clock to get there).
// idle(): a polling loop found nothing changed; give up the processor until
// the next retrace (headless: advance one retrace).
uint64_t retraces();
uint32_t refresh_millihertz();
// When retrace n began, in nanoseconds of the machine's steady clock, as the
// card stamped it: a reader that wakes late still gets the edge's own time.
// n must be one of the last 64 retraces (headless: any; its time is n
// periods).
uint64_t retrace_ns(uint64_t n);
void wait_retrace(uint64_t seen);
void idle();

// Run `hook` once per retrace, as the timer interrupt did, until it is
// removed. Returns a handle for remove_retrace_hook. remove_retrace_hook
// returns only once the hook is no longer running and will not run again.
int add_retrace_hook(std::function<void()> hook);
void remove_retrace_hook(int handle);

// True on the headless machine (no window, no audio device).
bool headless();

// True when no key can reach the program any more: no window that takes
// keys, and standard input not a terminal or at its end. (The headless
// machine's keys are scripted: false.)
bool no_more_keys();

// For benchmarks that watch the real program start: when the environment
// names a descriptor in VARN_TRACE_FD (3 or above) that is open when
// start_trace() runs, each call writes the line "<steady-clock ns> <event>"
// to it ("play": the music starts; "present": the window showed a frame).
// Otherwise, and on any write error, nothing. start_trace() runs first in
// main, before anything opens a file; a variable naming no open descriptor
// is ignored with a warning.
void start_trace();
void trace(const char* event);

}  // namespace pc
