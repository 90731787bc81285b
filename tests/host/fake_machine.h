// A recording stand-in for the virtual PC, the sound library and the asset
// bundle, for tests of the host and the engine: every BIOS call, library
// call and key read lands in one ordered log, failures can be injected, and
// the clock moves only when the code under test idles.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

constexpr uint32_t kLfbAddress = 0xE0000000u;
constexpr size_t kLfbSize = 4u << 20;

struct Machine {
  std::vector<uint8_t> memory = std::vector<uint8_t>(0x100000);
  std::vector<uint8_t> lfb = std::vector<uint8_t>(kLfbSize);
  uint8_t dac[768] = {};
  int dacIndex = 0;  // component index, 0 .. 767
  uint8_t port21 = 0xB8;
  uint8_t port60 = 0x9C;  // a break code: no key down
  std::string console;    // code page 437 bytes
  std::deque<int> keys;   // for getch; Enter when empty
  bool noMoreKeys = false;  // what pc::no_more_keys answers
  uint64_t retrace = 0;
  std::map<uint64_t, uint8_t> keyTimeline;  // port 0x60 from that retrace on
  std::vector<std::string> log;
  bool logPorts = false;    // log every outp
  bool logKeyReads = false;
  uint64_t maxRetraces = 2000000;  // a runaway loop fails the test instead of hanging

  // Sound library.
  std::set<std::string> failing;  // calls that return FALSE / null
  int errorOnFailure = 3;         // the error code a failing call leaves
  bool detectFinds = true;        // detection finds a real device
  bool detectFails = false;       // detection fails with an error pending
  bool configConfirms = true;
  bool configFails = false;
  uint32_t refreshRate = 70000;
  int lastError = 0;
  void (*preVR)() = nullptr;
  void (*immVR)() = nullptr;
  void (*inVR)() = nullptr;
  void (*sync)(uint32_t, uint32_t, uint32_t) = nullptr;

  // Assets by name.
  std::map<std::string, std::vector<uint8_t>> assets;

  void Advance();  // one retrace: keys, then the timer callbacks
  uint8_t* Vga() { return memory.data() + 0xA0000; }
  std::string Log(const std::string& sep = " ") const;
};

extern Machine M;
// A fresh machine with the default test assets.
void Reset();

// Test assets: a font strip with glyph ink from `ink` (x, row) per code, and
// eight end pictures whose pixels are (k * 16 + stored row) & 0xFF with
// palette entry i = (i, 2i, 3i) in 8 bits, entry 0 black.
std::vector<uint8_t> MakeFont(const std::map<int, std::vector<std::pair<int, int>>>& ink);
std::vector<uint8_t> MakeEndPictures();

}  // namespace fake
