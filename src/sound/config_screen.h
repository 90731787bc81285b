// The interactive sound set-up in the terminal: device, then mixing rate and
// output mode as the device needs them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound {

struct ConfigDevice {
  std::string label;
  bool silent;       // needs no rate or mode
  std::string name;  // the output's own name; empty for the default output
};

struct ConfigChoice {
  int device;  // index into the list
  uint32_t rate;
  bool stereo;
  bool sixteen_bit;
};

// Runs the screens on the terminal behind standard input and output, with
// keys from `getch` (the machine's, which reads the terminal and the window);
// `note`, when not empty, is a line shown under each screen's title.
// Returns
// 1 when the user confirmed (choice filled in), 0 when the user left with Esc,
// or a library error code negated. Always leaves the screen cleared with the
// cursor at the top left once it has drawn anything.
int run_config_screen(const std::vector<ConfigDevice>& devices, ConfigChoice& choice, int (*getch)(),
                      const std::string& note = "");

}  // namespace sound
