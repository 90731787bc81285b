/*
 * Walks the user through up to three terminal menus (device, then mixing rate, then output mode)
 * and writes each highlighted entry back into a ConfigChoice. Each menu redraws the whole screen
 * with ANSI escapes, reads one key through the caller's getch, and moves a wrapping selection
 * until Enter, Esc or a failed read. A silent device skips the rate and mode menus. The cursor is
 * hidden through the terminal module's record, and shown and recorded as shown at the end.
 */
#include "sound/config_screen.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/terminal.h"
#include "sound/errors.h"

namespace sound {

namespace {

enum Key { kUp, kDown, kEnter, kEsc, kOther, kFailed };

// One key in the machine's getch() codes: the arrows come as 0 and then
// their scan code; a negative code means the keyboard is gone.
Key read_key(int (*getch)()) {
  const int c = getch();
  if (c < 0) return kFailed;
  if (c == 13 || c == 10) return kEnter;
  if (c == 27) return kEsc;
  if (c != 0) return kOther;
  // An extended key: the second code is its scan code, so 0 followed by 0x48 is Up and 0 followed
  // by 0x50 is Down; any other is ignored as kOther.
  const int code = getch();
  if (code < 0) return kFailed;
  if (code == 0x48) return kUp;
  if (code == 0x50) return kDown;
  return kOther;
}

void out(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fflush(stdout);
}

void draw(const char* title, const std::string& note, const char* step, const std::vector<std::string>& items,
          int selected) {
  // Resets attributes, clears, homes the cursor and starts a blue title bar: 14 title characters
  // plus 66 spaces fill exactly 80 columns.
  std::string s = "\x1b[0m\x1b[2J\x1b[H\x1b[44;97m";
  std::string bar = std::string("  Sound set-up") + std::string(80 - 14, ' ');
  s += bar.substr(0, 80) + "\x1b[0m\n\n";
  s += std::string("  ") + title + "\n\n";
  if (!note.empty()) s += "  " + note + "\n\n";
  for (size_t i = 0; i < items.size(); i++) {
    if (int(i) == selected)
      s += "  \x1b[7m > " + items[i] + " \x1b[0m\n";
    else
      s += "    " + items[i] + "\n";
  }
  s += std::string("\n  ") + step + "\n";
  s += "  Up/Down: choose   Enter: confirm   Esc: leave the set-up\n";
  out(s);
}

// 1: chosen (index in `selected`), 0: Esc, negative: terminal failure.
int menu(int (*getch)(), const char* title, const std::string& note, const char* step,
         const std::vector<std::string>& items, int& selected) {
  for (;;) {
    draw(title, note, step, items, selected);
    switch (read_key(getch)) {
      // Wraps around; items must not be empty. With 3 items and selected 0, Up gives (0 + 3 - 1) %
      // 3 = 2.
      case kUp: selected = (selected + int(items.size()) - 1) % int(items.size()); break;
      case kDown: selected = (selected + 1) % int(items.size()); break;
      case kEnter: return 1;
      case kEsc: return 0;
      case kFailed: return -errTerminalIO;
      case kOther: break;
    }
  }
}

}  // namespace

int run_config_screen(const std::vector<ConfigDevice>& devices, ConfigChoice& choice, int (*getch)(),
                      const std::string& note) {
  if (devices.empty()) return -errNoDevice;
  if (!isatty(STDIN_FILENO)) return -errNoTerminal;
  // Hidden with the terminal's record, so that a signal shows it again.
  pc::detail::cursor_hidden(true);

  static const uint32_t kRates[] = {48000, 44100, 22050};
  static const char* const kRateNames[] = {"48000 Hz", "44100 Hz", "22050 Hz"};
  static const char* const kModes[] = {"16-bit stereo", "16-bit mono", "8-bit stereo", "8-bit mono"};

  int result;
  {
    std::vector<std::string> names;
    for (const ConfigDevice& d : devices) names.push_back(d.label);
    // A stored device index outside the list starts the menu on the first entry.
    int dev = choice.device >= 0 && choice.device < int(devices.size()) ? choice.device : 0;
    result = menu(getch, "Select the sound device:", note, "Step 1: device", names, dev);
    choice.device = dev;
    // choice.device is written even after Esc; only a confirmed, non-silent device goes on to step
    // 2.
    if (result == 1 && !devices[dev].silent) {
      int rate = 0;
      // A stored rate missing from kRates starts on index 0, 48000 Hz.
      for (int i = 0; i < 3; i++)
        if (kRates[i] == choice.rate) rate = i;
      result = menu(getch, "Select the mixing rate:", note, "Step 2: mixing rate",
                    {kRateNames[0], kRateNames[1], kRateNames[2]}, rate);
      choice.rate = kRates[rate];
      if (result == 1) {
        // Index 0 to 3 as in kModes: 8-bit mono gives 2 + 1 = 3, and back, 3 < 2 is false and 3 &
        // 1 is 1.
        int mode = (choice.sixteen_bit ? 0 : 2) + (choice.stereo ? 0 : 1);
        result = menu(getch, "Select the output mode:", note, "Step 3: output mode",
                      {kModes[0], kModes[1], kModes[2], kModes[3]}, mode);
        choice.sixteen_bit = mode < 2;
        choice.stereo = (mode & 1) == 0;
      }
    }
  }

  // Clears and shows the cursor directly, then records it shown so restore_terminal does not write
  // the escape again.
  out("\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
  pc::detail::cursor_hidden(false);
  return result;
}

}  // namespace sound
