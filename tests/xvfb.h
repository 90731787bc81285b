// A virtual X display (Xvfb) for tests that need a real X window. Without
// Xvfb installed, display() is empty and the test skips.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace test {

class Xvfb {
 public:
  // A screen of w x h at 24 bits, on the first free display number.
  Xvfb(int w, int h) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
      // The server writes the display number it took to descriptor 3.
      dup2(fds[1], 3);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace test
