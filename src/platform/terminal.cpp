#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc::detail {

namespace {

termios g_saved;
std::atomic<bool> g_raw{false};
std::atomic<int> g_wake_fd{-1};
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_cursor_hidden{false};
bool g_handlers = false;

void write_all(const char* text) {
  for (size_t n = std::strlen(text); n > 0;) {
    const ssize_t w = write(STDOUT_FILENO, text, n);
    if (w <= 0) return;
    text += w, n -= static_cast<size_t>(w);
  }
}

void enter_raw() {
  termios raw = g_saved;
  // Keys one at a time, unechoed; output processing and Ctrl-C stay.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) g_raw.store(true);
}

void on_fatal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

void on_interrupt(int sig) {
  // The first Ctrl-C asks the show to end as Esc would; the second kills.
  if (g_interrupts.fetch_add(1) == 0) {
    int fd = g_wake_fd.load();
    if (fd >= 0) {
      char c = 'i';
      ssize_t ignored = write(fd, &c, 1);
      (void)ignored;
      return;
    }
  }
  on_fatal(sig);
}

void on_stop(int) {
  const int saved_errno = errno;
  const bool was_raw = g_raw.load();
  const bool was_hidden = g_cursor_hidden.load();
  restore_terminal();
  // Stop for real: the default action, with the signal let through (it is
  // blocked while this handler runs, and would only come back to it).
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  signal(SIGTSTP, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued: every thread stood still meanwhile, and the clocks skip the
  // retraces they missed rather than catch up.
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
  signal(SIGTSTP, on_stop);
  if (was_raw) enter_raw();
  if (was_hidden) cursor_hidden(true);
  errno = saved_errno;
}

void install_handlers() {
  if (g_handlers) return;
  g_handlers = true;
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    signal(sig, on_fatal);
  signal(SIGINT, on_interrupt);
  signal(SIGTSTP, on_stop);
  std::atexit(restore_terminal);
}

}  // namespace

void restore_terminal() {
  if (g_raw.exchange(false)) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
  if (g_cursor_hidden.exchange(false)) write_all("\x1b[0m\x1b[?25h");
}

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) dup2(null, STDERR_FILENO);
  close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

void cursor_hidden(bool hidden) {
  if (hidden) write_all("\x1b[?25l");
  g_cursor_hidden.store(hidden);
}

uint8_t scan_of_char(int ch) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (ch >= 'a' && ch <= 'z') return letters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return letters[ch - 'A'];
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(0x02 + (ch - '1'));
  switch (ch) {
    case '0': return 0x0B;
    case 27: return 0x01;
    case '\r':
    case '\n': return 0x1C;
    case ' ': return 0x39;
    case '\t': return 0x0F;
    case 8:
    case 127: return 0x0E;
    case '+': return 0x4E;  // the show's + and - are the keypad's
    case '-': return 0x4A;
    case '=': return 0x0D;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    case ';': return 0x27;
    default: return 0;
  }
}

bool Terminal::start(Sinks sinks) {
  // A terminal is put in raw mode; a pipe or a file is read as it is.
  const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &g_saved) == 0;
  if (pipe(wake_) != 0) return false;
  fcntl(wake_[1], F_SETFL, O_NONBLOCK);
  sinks_ = std::move(sinks);
  g_interrupts.store(0);
  g_wake_fd.store(wake_[1]);
  install_handlers();
  if (tty) enter_raw();
  thread_ = std::thread([this] { reader(); });
  return tty;
}

void Terminal::stop() {
  if (thread_.joinable()) {
    char c = 'q';
    ssize_t ignored = write(wake_[1], &c, 1);
    (void)ignored;
    thread_.join();
  }
  g_wake_fd.store(-1);
  restore_terminal();
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void Terminal::reader() {
  using Clock = std::chrono::steady_clock;
  // A terminal has no key releases: a key counts as held until this long
  // after its last repeat.
  constexpr auto kHold = std::chrono::milliseconds(150);
  // An Esc with nothing after it this soon is the Esc key itself.
  constexpr auto kEscWait = std::chrono::milliseconds(30);
  uint8_t held = 0;
  Clock::time_point release_at{};
  unsigned char seq[8];
  int seq_len = 0;
  bool input = true, told_end = false;
  Clock::time_point esc_at{};

  auto key = [&](uint8_t scan, int code, int code2 = -1) {
    if (scan) {
      if (held && held != scan) sinks_.port(static_cast<uint8_t>(held | 0x80));
      held = scan;
      release_at = Clock::now() + kHold;
      sinks_.port(scan);
    }
    sinks_.key(code, code2);
  };
  auto finish_sequence = [&] {
    // ESC [ A..D and ESC O A..D: the arrows (getch gives 0, then the code).
    if (seq_len == 3 && (seq[1] == '[' || seq[1] == 'O')) {
      static const uint8_t arrows[4] = {0x48, 0x50, 0x4D, 0x4B};
      if (seq[2] >= 'A' && seq[2] <= 'D') key(arrows[seq[2] - 'A'], 0, arrows[seq[2] - 'A']);
    }
    seq_len = 0;
  };

  for (;;) {
    int timeout = -1;
    auto now = Clock::now();
    auto until = [&](Clock::time_point t) {
      int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count()) + 1;
      timeout = timeout < 0 ? std::max(ms, 0) : std::min(timeout, std::max(ms, 0));
    };
    if (held) until(release_at);
    if (seq_len) until(esc_at + kEscWait);
    pollfd fds[2] = {{input ? STDIN_FILENO : -1, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int n = poll(fds, 2, timeout);
    now = Clock::now();
    if (n < 0 && errno != EINTR) return;
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char c;
      while (read(wake_[0], &c, 1) == 1) {
        if (c == 'q') return;
        if (c == 'i' && sinks_.interrupt) sinks_.interrupt();
      }
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      unsigned char c;
      const ssize_t got = read(STDIN_FILENO, &c, 1);
      if (got != 1) {
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
          // The input has ended: no more keys, but a pending Esc still counts.
          input = false;
          esc_at = now - kEscWait;
        }
      } else if (seq_len) {
        seq[seq_len++] = c;
        if (seq_len == 2 && c != '[' && c != 'O') {  // Alt+key or a lone Esc and a key
          seq_len = 0;
          key(0x01, 27);
          key(scan_of_char(c), c == '\n' ? '\r' : c);
        } else if (seq_len >= 3 && (c >= 0x40 && c <= 0x7E)) {
          finish_sequence();
        } else if (seq_len == static_cast<int>(sizeof seq)) {
          seq_len = 0;
        }
      } else if (c == 27) {
        seq[0] = c;
        seq_len = 1;
        esc_at = now;
      } else {
        key(scan_of_char(c), c == '\n' ? '\r' : c);
      }
    }
    if (seq_len == 1 && now >= esc_at + kEscWait) {
      seq_len = 0;
      key(0x01, 27);
    } else if (seq_len > 1 && now >= esc_at + kEscWait * 4) {
      seq_len = 0;
    }
    if (held && now >= release_at) {
      sinks_.port(static_cast<uint8_t>(held | 0x80));
      held = 0;
    }
    if (!input && !seq_len && !told_end) {
      told_end = true;
      if (sinks_.ended) sinks_.ended();
    }
  }
}

}  // namespace pc::detail
