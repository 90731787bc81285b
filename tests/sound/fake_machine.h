// A stand-in for the virtual PC's display clock: a retrace counter that the
// test advances, retrace hooks run synchronously, and a clock whose reading
// stamp per retrace the test can disturb.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>

#include "sound/midas_test.h"

struct FakeMachine {
  static inline bool is_headless = true;
  static inline uint64_t count = 0;
  static inline uint32_t millihertz = 70000;
  // Extra nanoseconds on the clock reading at retrace n (jitter).
  static inline std::function<int64_t(uint64_t)> jitter;
  static inline std::map<int, std::function<void()>> hooks;
  static inline int next_handle = 1;
  static inline bool refuse_hooks = false;  // add_retrace_hook fails
  static inline bool esc = false;           // the user is leaving

  static void reset() {
    is_headless = true;
    count = 1000;
    millihertz = 70000;
    jitter = nullptr;
    refuse_hooks = false;
    esc = false;
    hooks.clear();
  }

  static void advance(uint64_t retraces) {
    for (uint64_t i = 0; i < retraces; i++) {
      count++;
      // A copy: hooks may be removed while this runs.
      auto snapshot = hooks;
      for (auto& [handle, hook] : snapshot)
        if (hooks.count(handle)) hook();
    }
  }

  // Keys from standard input, decoded as the virtual PC's terminal does:
  // Esc alone is 27, the arrows are 0 and their scan code.
  static int getch_from_stdin() {
    static int pending = -1;
    if (pending >= 0) {
      const int c = pending;
      pending = -1;
      return c;
    }
    unsigned char c;
    if (read(0, &c, 1) != 1) return -1;
    if (c != 27) return c;
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return 27;
    unsigned char seq[2];
    if (read(0, &seq[0], 1) != 1 || read(0, &seq[1], 1) != 1) return -1;
    if (seq[1] == 'A') pending = 0x48;
    if (seq[1] == 'B') pending = 0x50;
    return pending >= 0 ? 0 : '?';
  }

  static const midas_test::Machine* machine() {
    static const midas_test::Machine m = {
        [] { return is_headless; },
        [] { return count; },
        [] { return millihertz; },
        [](uint64_t seen) {
          while (count <= seen) advance(1);
        },
        [](std::function<void()> hook) {
          if (refuse_hooks) return -1;
          const int h = next_handle++;
          hooks[h] = std::move(hook);
          return h;
        },
        [](int handle) { hooks.erase(handle); },
        [](uint64_t n) {
          const uint64_t t = uint64_t((unsigned __int128)n * 1000000000000ull / millihertz);
          return jitter ? uint64_t(int64_t(t) + jitter(n)) : t;
        },
        getch_from_stdin,
        [] { return esc; },
    };
    return &m;
  }
};
