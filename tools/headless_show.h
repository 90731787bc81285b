// The program run whole on the headless machine, as the tools run it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "host/startup.h"
#include "platform/machine.h"

namespace tools {

// A tool's way out on a bad option or a failed write: the message, status 2.
[[noreturn]] inline void Fail(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
  std::exit(2);
}

// An option's whole non-negative number (decimal, or 0x hexadecimal).
inline uint64_t Number(const char* tool, const std::string& text, const char* what) {
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-')
    Fail(tool, std::string("bad ") + what + ": \"" + text + "\"");
  return v;
}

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
