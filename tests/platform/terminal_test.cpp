// The terminal as keyboard and screen, on a pseudo-terminal: raw mode while
// the program runs, keys to port 0x60 and getch, the mode restored on every
// way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// Polls port 0x60 until it reads `want`, for at most `retraces`.
bool port_becomes(uint8_t want, int retraces = 500) {
  for (int i = 0; i < retraces; ++i) {
    if (pc::inp(0x60) == want) return true;
    pc::idle();
  }
  return false;
}

int keys_program(int, char**) {
  pc::printf("ready \xFE\n");
  if (pc::getch() != 'x') return 10;
  if (pc::getch() != 27) return 11;
  if (pc::getch() != 0 || pc::getch() != 0x48) return 12;  // an arrow
  pc::printf("more\n");
  if (!port_becomes(0x2E)) return 13;  // C down
  if (!port_becomes(0xAE)) return 14;  // and up again
  return 0;
}

int forever_program(int, char**) {
  pc::printf("ready\n");
  for (;;) pc::idle();
}

int esc_program(int, char**) {
  pc::printf("ready\n");
  return port_becomes(0x01, 100000) ? 5 : 6;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios t;
    tcgetattr(slave_, &t);
    t.c_lflag |= ICANON | ECHO | ISIG;
    tcsetattr(slave_, TCSANOW, &t);
  }
  void TearDown() override {
    // The child's sanitizer reports land on the terminal.
    EXPECT_EQ(out_.find("Sanitizer"), std::string::npos) << out_;
    close(master_);
    close(slave_);
  }

  void spawn(int (*program)(int, char**)) {
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
      close(master_);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      _exit(pc::sdl::run(0, nullptr, program));
    }
  }

  void drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) out_.append(buf, static_cast<size_t>(n));
    }
  }

  // Output until `text` shows up (or 20 seconds pass).
  bool expect_output(const std::string& text) {
    for (int i = 0; i < 200 && out_.find(text) == std::string::npos; ++i) drain(100);
    return out_.find(text) != std::string::npos;
  }

  void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

  bool raw() {
    termios t;
    tcgetattr(slave_, &t);
    return !(t.c_lflag & (ICANON | ECHO));
  }

  int wait_child() {
    int status = 0;
    for (int i = 0; i < 400; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) return status;
      drain(50);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    return -1;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

TEST_F(Terminal, KeysReachGetchAndThePort) {
  spawn(keys_program);
  ASSERT_TRUE(expect_output("ready ■"));  // CP437 shown as UTF-8
  EXPECT_TRUE(raw());
  type("x");
  type("\x1b");
  usleep(200000);  // a lone Esc, not the start of a sequence
  type("\x1b[A");
  ASSERT_TRUE(expect_output("more"));
  type("c");
  int status = wait_child();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(raw());
}

TEST_F(Terminal, FatalSignalRestoresTheMode) {
  spawn(forever_program);
  ASSERT_TRUE(expect_output("ready"));
  EXPECT_TRUE(raw());
  kill(pid_, SIGTERM);
  int status = wait_child();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_FALSE(raw());
}

TEST_F(Terminal, FirstCtrlCActsAsEsc) {
  spawn(esc_program);
  ASSERT_TRUE(expect_output("ready"));
  type("\x03");
  int status = wait_child();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 5);
  EXPECT_FALSE(raw());
}

}  // namespace

namespace {

int piped_program(int, char**) {
  if (pc::getch() != 'n') return 40;
  if (pc::getch() != 27) return 41;
  return port_becomes(0x81) ? 0 : 42;  // Esc released
}

// Keys from a pipe, as a script would send them; the Esc at the very end of
// the input still counts.
TEST(PipedKeys, ReachGetchAndThePort) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]), close(fds[1]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _exit(pc::sdl::run(0, nullptr, piped_program));
  }
  close(fds[0]);
  ASSERT_EQ(write(fds[1], "n\x1b", 2), 2);
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
