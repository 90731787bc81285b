// The terminal as keyboard and screen, on a pseudo-terminal: raw mode while
// the program runs, keys to port 0x60 and getch, the mode (and a hidden
// cursor) restored on every way out, Ctrl+Z and fg, a closed output pipe,
// piped keys and their end.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/terminal.h"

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

int no_keys_program(int, char**);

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

  // The program in a child that leads a session on the terminal; `out`
  // stands for its standard output when given.
  void spawn(int (*program)(int, char**), int out = -1) {
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0), dup2(out >= 0 ? out : slave_, 1), dup2(slave_, 2);
      close(master_);
      run_child(program);
    }
  }

  // The program as a shell's job: a process group of its own in the
  // foreground of the terminal, under a session leader that waits for it
  // (a group with no parent outside it in the session would not stop on
  // Ctrl+Z). pid_ is the leader, whose status is the job's; job_ the job.
  void spawn_job(int (*program)(int, char**)) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
      close(master_), close(fds[0]);
      const pid_t job = fork();
      if (job == 0) {
        close(fds[1]);
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
        run_child(program);
      }
      (void)!write(fds[1], &job, sizeof job);
      int status = 0;
      while (waitpid(job, &status, 0) != job) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(fds[1]);
    ASSERT_EQ(read(fds[0], &job_, sizeof job_), ssize_t(sizeof job_));
    close(fds[0]);
  }

  [[noreturn]] static void run_child(int (*program)(int, char**)) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    _exit(pc::sdl::run(0, nullptr, program));
  }

  // The state letter of a process (R, S, T, ...).
  static char state_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '?';
  }

  // Polls `done` for up to five seconds, reading the terminal meanwhile.
  template <class F>
  bool within_seconds(F done) {
    for (int i = 0; i < 100; ++i) {
      if (done()) return true;
      drain(50);
    }
    return done();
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
  pid_t pid_ = -1, job_ = -1;
  std::string out_;
};

// A terminal can still send keys, with no window to type in too.
TEST_F(Terminal, KeysCanStillCome) {
  spawn(no_keys_program);
  int status = wait_child();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 60);
}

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

int hidden_cursor_program(int, char**) {
  pc::detail::cursor_hidden(true);
  pc::printf("ready\n");
  for (;;) pc::idle();
}

// A signal that ends the process puts the terminal back: its mode, and the
// cursor a full-screen display had hidden.
TEST_F(Terminal, EndingSignalsRestoreTheModeAndTheCursor) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    out_.clear();
    spawn(hidden_cursor_program);
    ASSERT_TRUE(expect_output("ready"));
    ASSERT_NE(out_.find("\x1b[?25l"), std::string::npos);
    EXPECT_TRUE(raw());
    kill(pid_, sig);
    int status = wait_child();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_FALSE(raw());
    drain(100);
    EXPECT_NE(out_.find("\x1b[?25h", out_.find("ready")), std::string::npos) << out_;
  }
}

int printing_program(int, char**) {
  for (int i = 0; i < 200; ++i) pc::printf("line %d\n", i);
  return 7;
}

// Standard output a pipe whose reader has gone (varn | head -n 1): the text
// is lost, and the program goes on to its own end.
TEST_F(Terminal, ClosedOutputPipeLosesTheTextOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  spawn(printing_program, fds[1]);
  close(fds[1]);
  int status = wait_child();
  ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "");
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_FALSE(raw());
}

// Ctrl+Z stops the whole program and gives the terminal back as it was;
// fg (SIGCONT) puts it in raw mode again and the program goes on, keys and
// clock alike.
TEST_F(Terminal, CtrlZSuspendsAndContinueResumes) {
  spawn_job(esc_program);
  ASSERT_TRUE(expect_output("ready"));
  ASSERT_TRUE(within_seconds([&] { return raw(); }));
  type("\x1a");
  EXPECT_TRUE(within_seconds([&] { return state_of(job_) == 'T'; })) << state_of(job_);
  EXPECT_FALSE(raw());
  // Stays stopped.
  drain(300);
  EXPECT_EQ(state_of(job_), 'T');
  kill(job_, SIGCONT);
  EXPECT_TRUE(within_seconds([&] { return raw(); }));
  EXPECT_NE(state_of(job_), 'T');
  type("\x1b");
  int status = wait_child();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 5);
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

int eof_program(int, char**) {
  if (pc::getch() != 27) return 50;  // before any window
  pc::REGS r{};
  r.w.ax = 0x0013;
  pc::int386(0x10, &r, &r);
  if (pc::getch() != 27) return 51;  // a window no one can type in
  return 0;
}

// Twenty arrows in one go, then Esc, all in the keyboard buffer before the
// program reads a key: seven arrows fill 14 of its 15 entries, the eighth
// does not fit whole and is dropped whole, and the Esc takes the last one.
int burst_program(int, char**) {
  if (!port_becomes(0x01)) return 70;  // the Esc at the end: every key is in
  for (int i = 0; i < 7; ++i)
    if (pc::getch() != 0 || pc::getch() != 0x50) return 71;
  return pc::getch() == 27 ? 0 : 72;  // 72: half an arrow
}

// Whether the program can still get a key once a window is open (the
// dummy driver's, which no one types in): 0 when no key can come.
int no_keys_program(int, char**) {
  pc::REGS r{};
  r.w.ax = 0x0013;
  pc::int386(0x10, &r, &r);
  return pc::no_more_keys() ? 0 : 60;
}

// The program's exit status with `input` on a pipe as its standard input,
// -1 when it has not ended within ten seconds.
int run_piped(int (*program)(int, char**), const std::string& input) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[0], 0);
    close(fds[0]), close(fds[1]);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    _exit(pc::sdl::run(0, nullptr, program));
  }
  close(fds[0]);
  (void)!write(fds[1], input.data(), input.size());
  close(fds[1]);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    usleep(50000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Keys from a pipe, as a script would send them; the Esc at the very end of
// the input still counts.
TEST(PipedKeys, ReachGetchAndThePort) { EXPECT_EQ(run_piped(piped_program, "n\x1b"), 0); }

// Standard input at its end and no window to type in: a key wait cannot
// end by a key, and counts as Esc (-1: it waited for ever).
TEST(PipedKeys, EndOfInputWithNoWindowIsEsc) { EXPECT_EQ(run_piped(eof_program, ""), 0); }

TEST(PipedKeys, AnExtendedKeyTakesTwoEntriesOrNone) {
  std::string keys;
  for (int i = 0; i < 20; ++i) keys += "\x1b[B";
  EXPECT_EQ(run_piped(burst_program, keys + "\x1b"), 0);
}

// Standard input not a terminal and no window to type in: no key can come
// for the show's last picture to wait for.
TEST(PipedKeys, NoneCanComeWithNoTerminalAndNoWindow) { EXPECT_EQ(run_piped(no_keys_program, ""), 0); }

}  // namespace
