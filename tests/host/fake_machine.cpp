/*
 * Backs the fake machine with behaviour and, outside namespace fake, defines the pc platform
 * calls, the MIDAS sound library entry points and the asset lookup, all working on the one global
 * Machine M. Each call appends to M.log in call order, so tests can check the sequence. Port I/O
 * reads and writes M's key byte, interrupt mask and DAC. Library calls check M.failing and the
 * detect/config flags to inject failures. Registered timer callbacks are stored and run by
 * Advance, the only code here that raises the retrace clock. Reset restores defaults and test
 * assets before each test.
 */
#include "tests/host/fake_machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bundle.h"
#include "platform/pc.h"
#include "sound/midas.h"

namespace fake {

Machine M;

// Zero-padded upper-case hex: Hex(0x3C9, 3) gives "3C9" and Hex(0x4F02) gives "4F02"; a value
// wider than digits prints all its digits.
static std::string Hex(unsigned v, int digits = 4) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", digits, v);
  return b;
}

// Joins entries with sep between them and none at the front; an empty log gives "".
std::string Machine::Log(const std::string& sep) const {
  std::string s;
  for (size_t i = 0; i < log.size(); i++) s += (i ? sep : "") + log[i];
  return s;
}

// The limit check comes before the increment, so a loop that waits on the clock throws instead of
// hanging. upper_bound finds the first timeline entry after now, and its predecessor is the latest
// at or before now. With {5: 0x01}, retrace 5 sets port60 to 0x01 and later retraces keep it.
// Before the first entry port60 is left alone. The callbacks then run in pre, imm, in order, and
// only those set.
void Machine::Advance() {
  if (retrace >= maxRetraces) throw std::runtime_error("runaway: the clock passed its limit");
  retrace++;
  auto it = keyTimeline.upper_bound(retrace);
  if (it != keyTimeline.begin()) port60 = std::prev(it)->second;
  if (preVR) preVR();
  if (immVR) immVR();
  if (inVR) inVR();
}

// 1078 header and palette bytes (54 + 256 * 4) come before 7 rows of 492 bytes, and glyph c starts
// at column 5 * (c - 32). Ink (3, 6) for code 33 lands at 1078 + 2952 + 5 + 3 = 4038. The highest
// code that fits a row is 129, at column 485.
std::vector<uint8_t> MakeFont(const std::map<int, std::vector<std::pair<int, int>>>& ink) {
  std::vector<uint8_t> f(1078 + 7 * 492, 0);
  f[0] = 'B';
  f[1] = 'M';
  // Stray values other than 255 must not print.
  for (size_t i = 1078; i < f.size(); i += 3) f[i] = 7;
  for (auto& [code, pixels] : ink)
    for (auto [x, row] : pixels) f[1078 + row * 492 + 5 * (code - 32) + x] = 255;
  return f;
}

// Each picture is 65078 bytes: 1078 of header and palette plus 320 * 200 pixels. Palette entries
// are stored blue, green, red, reserved, each value cut to 8 bits.
std::vector<uint8_t> MakeEndPictures() {
  std::vector<uint8_t> all(8 * 65078, 0);
  for (int k = 0; k < 8; k++) {
    uint8_t* b = all.data() + k * 65078;
    b[0] = 'B';
    b[1] = 'M';
    for (int i = 0; i < 256; i++) {
      b[54 + 4 * i + 0] = static_cast<uint8_t>(3 * i + k);  // blue
      b[54 + 4 * i + 1] = static_cast<uint8_t>(2 * i);      // green
      b[54 + 4 * i + 2] = static_cast<uint8_t>(i);          // red
      b[54 + 4 * i + 3] = 0xAA;                             // reserved, ignored
    }
    // Clears the colour bytes of entry 0 so it is black; its reserved byte stays 0xAA.
    std::memset(b + 54, 0, 3);
    // Picture 7, row 199 gets (112 + 199) & 0xFF = 55.
    for (int row = 0; row < 200; row++) std::memset(b + 1078 + 320 * row, (k * 16 + row) & 0xFF, 320);
  }
  return all;
}

// Assigning a fresh Machine clears the log, keys, failures, callbacks and clock, and it also
// invalidates any pointer FindAsset returned earlier.
void Reset() {
  M = Machine{};
  std::map<int, std::vector<std::pair<int, int>>> ink;
  // Every printable glyph gets a mark in its top-left and bottom-right corner.
  for (int c = 33; c < 130; c++) ink[c] = {{0, 0}, {3, 6}};
  M.assets["FontBitmap"] = MakeFont(ink);
  M.assets["EndPictures"] = MakeEndPictures();
  std::vector<uint8_t> pal(768);
  // Masking keeps each component in the 6-bit DAC range: i = 10 gives 70 & 63 = 6.
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>((i * 7) & 63);
  M.assets["Part2Palette"] = pal;
  M.assets["SceneFile1"] = std::vector<uint8_t>(64, 1);
  M.assets["SceneFile2"] = std::vector<uint8_t>(64, 2);
  M.assets["VisibilityStream1"] = std::vector<uint8_t>(16, 0);
  M.assets["VisibilityStream2"] = std::vector<uint8_t>(16, 0);
}

}  // namespace fake

using fake::M;

// ---------------------------------------------------------------------------
// The virtual PC.
namespace pc {

// Port 0x3C9 reads the DAC component at dacIndex and steps it, wrapping at 768. Unlisted ports
// read 0xFF.
uint8_t inp(uint16_t port) {
  switch (port) {
    case 0x60:
      if (M.logKeyReads) M.log.push_back("key");
      return M.port60;
    case 0x21:
      return M.port21;
    case 0x3C9: {
      uint8_t v = M.dac[M.dacIndex];
      M.dacIndex = (M.dacIndex + 1) % 768;
      return v;
    }
    default:
      return 0xFF;
  }
}

// A write to 0x21 is always logged, so with logPorts on it shows twice, as "out 021 .." and "out
// 21 ..".
void outp(uint16_t port, uint8_t value) {
  if (M.logPorts) M.log.push_back("out " + fake::Hex(port, 3) + " " + fake::Hex(value, 2));
  switch (port) {
    case 0x21:
      M.port21 = value;
      M.log.push_back("out 21 " + fake::Hex(value, 2));
      break;
    case 0x3C7:
    case 0x3C8:
      // A colour index becomes a component index: outp(0x3C8, 10) makes the next three 0x3C9
      // writes fill dac[30..32].
      M.dacIndex = value * 3;
      break;
    case 0x3C9:
      M.dac[M.dacIndex] = value & 63;
      M.dacIndex = (M.dacIndex + 1) % 768;
      break;
    default:
      break;
  }
}

// Each range must lie wholly inside conventional memory (below 0x100000) or the 4 MiB linear frame
// buffer. The checks subtract instead of adding address + length, so they cannot wrap.
uint8_t* try_linear(uint32_t address, size_t length) {
  if (address < M.memory.size() && length <= M.memory.size() - address) return M.memory.data() + address;
  if (address >= fake::kLfbAddress && address - fake::kLfbAddress < fake::kLfbSize &&
      length <= fake::kLfbSize - (address - fake::kLfbAddress))
    return M.lfb.data() + (address - fake::kLfbAddress);
  return nullptr;
}

uint8_t* linear(uint32_t address, size_t length) {
  uint8_t* p = try_linear(address, length);
  if (!p) throw std::runtime_error("linear: range not mapped: " + fake::Hex(address, 8));
  return p;
}

int int386(int intno, REGS* in, REGS* out) {
  // Works on a copy, so in and out may point to the same REGS.
  REGS r = *in;
  if (intno == 0x10) {
    std::string entry = "int10 ";
    entry += fake::Hex(r.w.ax);
    if (r.w.ax == 0x4F02) entry.append(" ").append(fake::Hex(r.w.bx));
    M.log.push_back(entry);
    // Setting mode 0x13 clears the 64000 bytes at 0xA0000. VESA calls 0x4F02 and 0x4F07 report
    // success with AX = 0x004F, and other AX values pass back unchanged.
    if (r.w.ax == 0x0013) std::memset(M.Vga(), 0, 64000);
    if (r.w.ax == 0x4F02 || r.w.ax == 0x4F07) r.w.ax = 0x004F;
  } else {
    M.log.push_back("int" + fake::Hex(intno, 2) + " " + fake::Hex(r.w.ax));
  }
  *out = r;
  // Returns the output EAX, so a VESA call returns 0x4F in its low word.
  return static_cast<int>(out->x.eax);
}

// Segment registers and the real-mode block are ignored.
int int386x(int intno, REGS* in, REGS* out, SREGS*, RMREGS*) { return int386(intno, in, out); }

int printf(const char* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  // Text longer than 4095 bytes is cut in the console, but n is still the full length vsnprintf
  // reports.
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  M.console += buf;
  return n;
}

int puts(const char* text) {
  M.log.push_back(std::string("puts ") + text);
  M.console += text;
  M.console += '\n';
  return 1;
}

void setbuf_unbuffered() { M.log.push_back("setbuf"); }

int getch() {
  M.log.push_back("getch");
  // An empty queue answers 13 (Enter), so a wait for a key ends.
  if (M.keys.empty()) return 13;
  int k = M.keys.front();
  M.keys.pop_front();
  return k;
}

void exit(int status) {
  M.log.push_back("exit " + std::to_string(status));
  // Throws instead of ending the process, after logging, so a test can catch the status.
  throw Exit{status};
}

uint64_t retraces() { return M.retrace; }
uint32_t refresh_millihertz() { return M.refreshRate; }
void wait_retrace(uint64_t seen) {
  while (M.retrace <= seen) M.Advance();
}
void idle() { M.Advance(); }
// Hooks are not kept and always get id 0.
int add_retrace_hook(std::function<void()>) { return 0; }
void remove_retrace_hook(int) {}
bool headless() { return true; }
bool no_more_keys() { return M.noMoreKeys; }

}  // namespace pc

// ---------------------------------------------------------------------------
// The sound library.
struct MIDASmoduleRec {
  int dummy;
};
static MIDASmoduleRec TheModule;

// Logs the name first, so a failed call still shows in the log; a failure also leaves
// errorOnFailure as the last error.
static BOOL Call(const char* name) {
  M.log.push_back(name);
  if (M.failing.count(name)) {
    M.lastError = M.errorOnFailure;
    return FALSE;
  }
  return TRUE;
}

BOOL MIDASstartup() { return Call("MIDASstartup"); }
BOOL MIDASdetectSoundCard() {
  M.log.push_back("MIDASdetectSoundCard");
  // detectFails takes precedence over detectFinds. A "not found" FALSE leaves lastError as it was.
  if (M.detectFails) {
    M.lastError = M.errorOnFailure;
    return FALSE;
  }
  return M.detectFinds ? TRUE : FALSE;
}
BOOL MIDASconfig() {
  M.log.push_back("MIDASconfig");
  if (M.configFails) {
    M.lastError = M.errorOnFailure;
    return FALSE;
  }
  return M.configConfirms ? TRUE : FALSE;
}
uint32_t MIDASgetDisplayRefreshRate() {
  M.log.push_back("MIDASgetDisplayRefreshRate");
  return M.refreshRate;
}
BOOL MIDASinit() { return Call("MIDASinit"); }
MIDASmodule MIDASloadModule(const char* fileName) {
  if (!Call("MIDASloadModule")) return nullptr;
  // Only reached on success, so a failed load is logged as the bare name.
  M.log.back() += std::string(" ") + fileName;
  return &TheModule;
}
BOOL MIDASsetTimerCallbacks(uint32_t rate, BOOL displaySync, void (*preVR)(), void (*immVR)(), void (*inVR)()) {
  if (!Call("MIDASsetTimerCallbacks")) return FALSE;
  M.log.back().append(" ").append(std::to_string(rate)).append(" ").append(std::to_string(displaySync));
  // The callbacks are stored only on success; Advance runs them from then on.
  M.preVR = preVR;
  M.immVR = immVR;
  M.inVR = inVR;
  return TRUE;
}
BOOL MIDASplayModule(MIDASmodule module, int numEffectChannels) {
  // Checked before Call, so "bad play arguments" comes before the call's own entry.
  if (module != &TheModule || numEffectChannels != 0) M.log.push_back("bad play arguments");
  return Call("MIDASplayModule");
}
BOOL MIDASsetMusicSyncCallback(void (*callback)(uint32_t, uint32_t, uint32_t)) {
  // Clearing the callback logs under its own name, so a test can make only the clearing fail.
  if (!Call(callback ? "MIDASsetMusicSyncCallback" : "MIDASsetMusicSyncCallback(null)")) return FALSE;
  M.sync = callback;
  return TRUE;
}
BOOL MIDASstopModule(MIDASmodule) { return Call("MIDASstopModule"); }
BOOL MIDASfreeModule(MIDASmodule) { return Call("MIDASfreeModule"); }
BOOL MIDASremoveTimerCallbacks() {
  if (!Call("MIDASremoveTimerCallbacks")) return FALSE;
  M.preVR = M.immVR = M.inVR = nullptr;
  return TRUE;
}
BOOL MIDASclose() { return Call("MIDASclose"); }
BOOL MIDASgetPlayStatus(MIDASplayStatus* status) {
  if (!Call("MIDASgetPlayStatus")) return FALSE;
  *status = {0x12, 0x34, 0x3F, 0x42};
  return TRUE;
}
int MIDASgetLastError() { return M.lastError; }
const char* MIDASgetErrorMessage(int errorCode) {
  // The text lives in a static string, so the returned pointer is valid only until the next call.
  static std::string text;
  text = "fake error " + std::to_string(errorCode);
  return text.c_str();
}

// ---------------------------------------------------------------------------
// The asset bundle.
Asset FindAsset(std::string_view name) {
  auto it = M.assets.find(std::string(name));
  // The returned pointer refers to M.assets and holds only while that map entry lives.
  if (it == M.assets.end()) return {nullptr, 0};
  return {it->second.data(), it->second.size()};
}
Asset RequireAsset(std::string_view name) {
  Asset a = FindAsset(name);
  if (!a.data) throw std::runtime_error("missing asset " + std::string(name));
  return a;
}
