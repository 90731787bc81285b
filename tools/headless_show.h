// The program run whole on the headless machine, as the tools run it.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/startup.h"
#include "platform/machine.h"

namespace tools {

// Answers for the program's key reads: the given keys, over and over.
inline void ScriptGetch(const std::vector<int>& keys) {
  std::vector<int> script;
  for (int i = 0; i < 64; i++) script.insert(script.end(), keys.begin(), keys.end());
  pc::hl::getch_script(script);
}

// VarnMain with the arguments (the program name first); its exit status, or
// -1 when the show stopped on an exception (told on standard error).
inline int RunVarn(std::vector<std::string> args, const char* tool) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  try {
    return VarnMain(static_cast<int>(argv.size()), argv.data()) & 0xFF;
  } catch (const pc::Exit& e) {
    return e.status & 0xFF;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: the show stopped: %s\n", tool, e.what());
    return -1;
  }
}

}  // namespace tools
