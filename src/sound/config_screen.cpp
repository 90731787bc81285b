#include "sound/config_screen.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sound/errors.h"

namespace sound {

namespace {

enum Key { kUp, kDown, kEnter, kEsc, kOther, kFailed };

// One key from the raw terminal. A lone Esc is told from the start of an
// arrow key's sequence by the pause after it.
Key read_key() {
  unsigned char c;
  if (read(STDIN_FILENO, &c, 1) != 1) return kFailed;
  if (c == '\r' || c == '\n') return kEnter;
  if (c != 27) return kOther;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return kEsc;
  unsigned char seq[2];
  if (read(STDIN_FILENO, &seq[0], 1) != 1) return kFailed;
  if (seq[0] != '[' && seq[0] != 'O') return kOther;
  if (read(STDIN_FILENO, &seq[1], 1) != 1) return kFailed;
  // Swallow the rest of longer sequences (Page Up "\e[5~" and the like).
  unsigned char rest = seq[1];
  while (rest >= '0' && rest <= '9') {
    if (poll(&p, 1, 50) <= 0 || read(STDIN_FILENO, &rest, 1) != 1) break;
  }
  if (seq[1] == 'A') return kUp;
  if (seq[1] == 'B') return kDown;
  return kOther;
}

void out(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fflush(stdout);
}

void draw(const char* title, const char* step, const std::vector<std::string>& items, int selected) {
  std::string s = "\x1b[0m\x1b[2J\x1b[H\x1b[44;97m";
  std::string bar = std::string("  Sound set-up") + std::string(80 - 14, ' ');
  s += bar.substr(0, 80) + "\x1b[0m\n\n";
  s += std::string("  ") + title + "\n\n";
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
int menu(const char* title, const char* step, const std::vector<std::string>& items, int& selected) {
  for (;;) {
    draw(title, step, items, selected);
    switch (read_key()) {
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

int run_config_screen(const std::vector<ConfigDevice>& devices, ConfigChoice& choice) {
  if (devices.empty()) return -errNoDevice;
  if (!isatty(STDIN_FILENO)) return -errNoTerminal;
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return -errNoTerminal;
  termios raw = saved;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -errTerminalIO;
  out("\x1b[?25l");

  static const uint32_t kRates[] = {48000, 44100, 22050};
  static const char* const kRateNames[] = {"48000 Hz", "44100 Hz", "22050 Hz"};
  static const char* const kModes[] = {"16-bit stereo", "16-bit mono", "8-bit stereo", "8-bit mono"};

  int result;
  {
    std::vector<std::string> names;
    for (const ConfigDevice& d : devices) names.push_back(d.label);
    int dev = choice.device >= 0 && choice.device < int(devices.size()) ? choice.device : 0;
    result = menu("Select the sound device:", "Step 1: device", names, dev);
    choice.device = dev;
    if (result == 1 && !devices[dev].silent) {
      int rate = 0;
      for (int i = 0; i < 3; i++)
        if (kRates[i] == choice.rate) rate = i;
      result = menu("Select the mixing rate:", "Step 2: mixing rate",
                    {kRateNames[0], kRateNames[1], kRateNames[2]}, rate);
      choice.rate = kRates[rate];
      if (result == 1) {
        int mode = (choice.sixteen_bit ? 0 : 2) + (choice.stereo ? 0 : 1);
        result = menu("Select the output mode:", "Step 3: output mode",
                      {kModes[0], kModes[1], kModes[2], kModes[3]}, mode);
        choice.sixteen_bit = mode < 2;
        choice.stereo = (mode & 1) == 0;
      }
    }
  }

  out("\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return result;
}

}  // namespace sound
