// The controlling terminal as a keyboard: raw mode while the program runs,
// keys turned into scan codes for port 0x60 and into getch() codes. The mode
// is restored on every way out: stop(), exit(), fatal signals, job control.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace pc::detail {

// Scan code (make) of a typed character, 0 when it has none.
uint8_t scan_of_char(int ch);

class Terminal {
 public:
  struct Sinks {
    std::function<void(uint8_t)> port;  // a make or break byte
    std::function<void(int, int)> key;  // a getch() code, and the second of an extended key (-1: none)
    std::function<void()> interrupt;    // the first Ctrl-C
    std::function<void()> ended;        // the input has ended (after its last key)
  };
  // Reads keys from stdin: from a terminal in raw mode (true), else from
  // a pipe or file as they come (false) until it ends.
  bool start(Sinks sinks);
  void stop();
  ~Terminal() { stop(); }

 private:
  void reader();
  Sinks sinks_;
  std::thread thread_;
  int wake_[2] = {-1, -1};
};

// Puts the terminal back as it was (the mode, and the cursor when
// cursor_hidden(true) hid it); safe in a signal handler.
void restore_terminal();

// While it lives, what is written to standard error goes nowhere: the
// complaints of the audio and video drivers while SDL tries them, which the
// program reports in its own words. Only for the main flow's start-up, when
// no other thread writes there.
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Hides the cursor (true) for a full-screen text display, or records that
// the display has shown it again (false); restore_terminal() shows it.
void cursor_hidden(bool hidden);

}  // namespace pc::detail
