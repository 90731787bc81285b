// The real varn binary, run as a user runs it: options, messages and exit
// statuses, a missing module, a show ended by Esc typed in the terminal or
// by Ctrl-C during its start-up, the sound set-up without a sound device and
// signals in it, closed standard streams. SDL's dummy video and audio drivers
// stand in for the display and the sound card.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  int status = -1;  // exit status; -1 when killed or timed out
  std::string output;
};

// `dir`: the working directory.
void SetEnvironment(const std::string& dir = VARN_DIR) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (chdir(dir.c_str()) != 0) _exit(126);
}

[[noreturn]] void Exec(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(VARN_BINARY, argv.data());
  _exit(127);
}

// forkpty, with the new terminal's mode read into `before` while only this
// process has it: once the child runs, it may have changed the mode already.
pid_t ForkInTerminal(int* master, termios* before) {
  int slave = -1;
  if (openpty(master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  tcgetattr(*master, before);
  const pid_t pid = fork();
  if (pid == 0) {
    close(*master);
    if (login_tty(slave) != 0) _exit(126);
    return 0;
  }
  close(slave);
  if (pid < 0) close(*master);
  return pid;
}

// Reads what the child writes until it exits or the deadline passes; `onOutput`
// may write to the child's terminal.
Result Collect(pid_t pid, int fd, int seconds, const std::function<void(const std::string&)>& onOutput = {}) {
  Result r;
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      char buf[4096];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) r.output.append(buf, n);
    }
    if (onOutput) onOutput(r.output);
    int st;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      // What is still buffered.
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) r.output.append(buf, n);
      r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      return r;
    }
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "varn did not end in " << seconds << " s; output so far:\n" << r.output;
      return r;
    }
  }
}

// Standard output and error through a pipe; standard input a pipe holding
// `input`.
Result RunPiped(const std::vector<std::string>& args, const std::string& input = "", int seconds = 60,
                const std::string& dir = VARN_DIR) {
  int pipefd[2], infd[2];
  if (pipe(pipefd) != 0 || pipe(infd) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    SetEnvironment(dir);
    dup2(infd[0], 0);
    close(infd[1]);
    dup2(pipefd[1], 1);
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    Exec(args);
  }
  close(pipefd[1]);
  close(infd[0]);
  (void)!write(infd[1], input.data(), input.size());
  fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
  Result r = Collect(pid, pipefd[0], seconds);
  close(pipefd[0]);
  close(infd[1]);
  return r;
}

const char* const kUsage =
    "VARN V1.0ß  By  ZIRM\n"
    "Syntax:  VARN  [options]\n"
    "Options:      ( /option is also accepted )\n\n"
    "-? or -h      Display this little help\n"
    "-setup        Allow manual sound-device selection\n"
    "-vesa         Plays the demo in 640*400\n"
    "-fuzzy        Plays the demo in fuzzy mode\n"
    "\n"
    "Options parameters are case sensitive!\n";

TEST(Varn, HelpPrintsTheUsageText) {
  for (const char* option : {"-h", "-?", "/h"}) {
    Result r = RunPiped({"varn", option});
    EXPECT_EQ(r.status, 255) << option;
    EXPECT_EQ(r.output, kUsage) << option;
  }
}

TEST(Varn, BadArgumentPrintsTheErrorAndTheUsage) {
  for (const char* option : {"-x", "-VESA", "--vesa"}) {
    Result r = RunPiped({"varn", option});
    EXPECT_EQ(r.status, 255) << option;
    EXPECT_EQ(r.output, std::string("■ ERROR: Bad argument ■\n") + kUsage) << option;
  }
}

// Shown when the display's refresh cannot be measured; any key but Esc
// goes on.
const char* const kRefreshWarning =
    "Warning! Unable to synchronize to display refresh!\n"
    "This can lead to problems in music output and flickering.\n"
    "This usually happens only when running under Windows 95 - please consider\n"
    "running DOS programs in DOS instead.\n"
    "Press Esc to quit or any other key to continue\n";

std::string WithoutRefreshWarning(std::string output) {
  const std::string warning = kRefreshWarning;
  if (output.rfind(warning, 0) == 0) output.erase(0, warning.size());
  return output;
}

// A music file that cannot be played is a sound-library failure: the
// library's message on one line and status 255, never a crash.
TEST(Varn, UnplayableModules) {
  // Relative to the folder varn runs in: a name that starts with "/" is an
  // option word.
  const std::string corpus = std::filesystem::relative(VARN_CORPUS, VARN_DIR).string();
  const std::string fifo = ::testing::TempDir() + "varn-fifo-" + std::to_string(getpid()) + ".xm";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string file, message;
  } cases[] = {
      {"no-such-module.xm", "Module file not found"},
      {corpus + "/hostile-mk.mod", "Not an XM, S3M or MOD module"},
      {corpus + "/hostile-asylum.amf", "Not an XM, S3M or MOD module"},
      {corpus + "/hostile-padded.it", "Not an XM, S3M or MOD module"},
      {std::filesystem::relative(fifo, VARN_DIR).string(), "Module file is not a regular file"},
  };
  for (const Case& c : cases) {
    Result r = RunPiped({"varn", c.file}, " ");
    EXPECT_EQ(r.status, 255) << c.file;
    EXPECT_EQ(WithoutRefreshWarning(r.output),
              "Initializing MIDAS Sound System\nLoading music\nMIDAS error: " + c.message + "\n")
        << c.file;
  }
  unlink(fifo.c_str());
}

// Runs varn in a terminal from `dir` and types Esc from the moment the show
// runs, every half second: the intro ends on the first, and a later one ends
// the part then running. `restored`: whether the terminal is back in the mode
// the program found it in.
Result ShowEndedByEsc(const std::vector<std::string>& args, const std::string& dir, bool* restored = nullptr) {
  int master = -1;
  termios before = {};
  pid_t pid = ForkInTerminal(&master, &before);
  if (pid < 0) return {};
  if (pid == 0) {
    SetEnvironment(dir);
    Exec(args);
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  auto lastEsc = Clock::now() - std::chrono::seconds(1);
  bool warned = false;
  Result r = Collect(pid, master, 90, [&](const std::string& output) {
    if (!warned && output.find("Press Esc to quit or any other key") != std::string::npos) {
      warned = true;
      (void)!write(master, " ", 1);
    }
    if (output.find("Loading music") == std::string::npos) return;
    if (Clock::now() - lastEsc < std::chrono::milliseconds(500)) return;
    lastEsc = Clock::now();
    (void)!write(master, "\x1b", 1);
  });
  termios after = {};
  if (restored && tcgetattr(master, &after) == 0)
    *restored = (after.c_lflag & (ICANON | ECHO)) == (before.c_lflag & (ICANON | ECHO));
  close(master);
  return r;
}

TEST(Varn, EscTypedInTheTerminalEndsTheShow) {
  bool restored = false;
  Result r = ShowEndedByEsc({"varn"}, VARN_DIR, &restored);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Initializing MIDAS Sound System"), std::string::npos) << r.output;
  EXPECT_TRUE(restored);
}

// A music file named relative to the working directory is found there; the
// default module, when the working directory has none, beside the program.
TEST(Varn, TheMusicFileIsFoundFromAnyWorkingDirectory) {
  const std::string dir = ::testing::TempDir() + "varn-music-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/songs");
  std::filesystem::copy_file(VARN_DIR "/vandrel2.xm", dir + "/songs/mysong.xm");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"varn", "songs/mysong.xm"},
                                               std::vector<std::string>{"varn"}}) {
    Result r = ShowEndedByEsc(args, dir);
    EXPECT_EQ(r.status, 0) << args.back() << ":\n" << r.output;
    EXPECT_EQ(r.output.find("MIDAS error"), std::string::npos) << args.back() << ":\n" << r.output;
  }
  // The working directory's file of the default name comes first.
  std::filesystem::copy_file(VARN_CORPUS "/hostile-padded.it", dir + "/vandrel2.xm");
  Result r = RunPiped({"varn"}, " ", 60, dir);
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("MIDAS error: Not an XM, S3M or MOD module\n"), std::string::npos) << r.output;
  std::filesystem::remove_all(dir);
}

// A machine with no sound device: ALSA with a configuration that names no
// device, as on a machine without a sound card. The set-up comes up with
// only what can be opened, and without the driver's complaints.
TEST(Varn, NoSoundDeviceGivesAQuietSetUpWithWhatOpens) {
  char conf[] = "/tmp/varn_alsa_XXXXXX";
  const int conf_fd = mkstemp(conf);
  ASSERT_GE(conf_fd, 0);
  close(conf_fd);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SetEnvironment();
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CONFIG_PATH", conf, 1);
    Exec({"varn"});
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  bool left = false;
  Result r = Collect(pid, master, 30, [&](const std::string& output) {
    if (!left && output.find("Esc: leave the set-up") != std::string::npos) {
      left = true;
      (void)!write(master, "\x1b", 1);
    }
  });
  unlink(conf);
  close(master);
  EXPECT_TRUE(left) << r.output;
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("No sound"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Audio output"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("User exit!"), std::string::npos) << r.output;
}

// The set-up says why it offers nothing but "No sound" when no audio output
// opens, and says nothing of the kind when one does.
TEST(Varn, TheSetUpSaysWhenNoAudioOutputOpens) {
  char conf[] = "/tmp/varn_alsa_XXXXXX";
  const int conf_fd = mkstemp(conf);
  ASSERT_GE(conf_fd, 0);
  close(conf_fd);
  struct Case {
    const char* label;
    const char* driver;  // SDL's audio driver
    bool note;
  } cases[] = {
      {"ALSA with no device", "alsa", true},
      {"SDL's dummy output", "dummy", false},
  };
  const std::string kNote = "No audio output could be opened: \"No sound\" runs the show without sound.";
  for (const Case& c : cases) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetEnvironment();
      setenv("SDL_AUDIODRIVER", c.driver, 1);
      setenv("ALSA_CONFIG_PATH", conf, 1);
      Exec({"varn", "-setup"});
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    bool left = false;
    Result r = Collect(pid, master, 30, [&](const std::string& output) {
      if (!left && output.find("Esc: leave the set-up") != std::string::npos) {
        left = true;
        (void)!write(master, "\x1b", 1);
      }
    });
    close(master);
    EXPECT_EQ(r.status, 1) << c.label << ":\n" << r.output;
    EXPECT_EQ(r.output.find(kNote) != std::string::npos, c.note) << c.label << ":\n" << r.output;
  }
  unlink(conf);
}

// A burst of arrows fills the keyboard buffer; an arrow that does not fit
// whole is dropped whole, so the Esc after it is read as Esc (half an arrow
// left behind took it for its second half).
TEST(Varn, EscAfterABurstOfArrowsLeavesTheSetUp) {
  int master = -1;
  termios before = {};
  pid_t pid = ForkInTerminal(&master, &before);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SetEnvironment();
    Exec({"varn", "-setup"});
  }
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::string downs;
  for (int i = 0; i < 20; ++i) downs += "\x1b[B";
  enum { kWaiting, kArrowsSent, kEscSent } step = kWaiting;
  auto sent = Clock::now();
  Result r = Collect(pid, master, 20, [&](const std::string& output) {
    if (step == kWaiting && output.find("Esc: leave the set-up") != std::string::npos) {
      step = kArrowsSent;
      sent = Clock::now();
      (void)!write(master, downs.data(), downs.size());
    } else if (step == kArrowsSent && Clock::now() - sent > std::chrono::milliseconds(500)) {
      step = kEscSent;
      (void)!write(master, "\x1b", 1);
    }
  });
  termios after = {};
  const bool restored = tcgetattr(master, &after) == 0 && (after.c_lflag & (ICANON | ECHO)) == (before.c_lflag & (ICANON | ECHO));
  close(master);
  EXPECT_EQ(step, kEscSent);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("User exit!"), std::string::npos) << r.output;
  EXPECT_TRUE(restored);
}

// A music file name is taken whole or refused: cut at 255 bytes it named
// another file, which was played, or reported missing.
TEST(Varn, MusicFileNamesOver255BytesAreRefused) {
  const std::string dir = ::testing::TempDir() + "varn-long-" + std::to_string(getpid());
  std::filesystem::remove_all(dir);
  std::string folder;
  for (int i = 0; i < 4; ++i) folder += std::string(60, char('a' + i)) + "/";  // 244 bytes
  std::filesystem::create_directories(dir + "/" + folder);
  const std::string name255 = folder + std::string(255 - folder.size(), 'x');
  const std::string name256 = folder + std::string(256 - folder.size() - 3, 'x') + ".xm";
  const std::string name300 = folder + std::string(300 - folder.size() - 3, 'x') + ".xm";
  ASSERT_EQ(name255.size(), 255u);
  // The 255-byte name, also the first 255 bytes of the 300-byte one, is a
  // file that is no module; the 300-byte one is the show's own music.
  std::filesystem::copy_file(VARN_CORPUS "/hostile-mk.mod", dir + "/" + name255);
  std::filesystem::copy_file(VARN_DIR "/vandrel2.xm", dir + "/" + name300);
  const std::string refused = "■ ERROR: Music file name longer than 255 bytes ■\n";
  struct Case {
    std::string name, output;
  } cases[] = {
      {name255, "Initializing MIDAS Sound System\nLoading music\nMIDAS error: Not an XM, S3M or MOD module\n"},
      {name256, refused},
      {name300, refused},
  };
  for (const Case& c : cases) {
    Result r = RunPiped({"varn", c.name}, " ", 60, dir);
    EXPECT_EQ(r.status, 255) << c.name.size() << " bytes:\n" << r.output;
    EXPECT_EQ(WithoutRefreshWarning(r.output), c.output) << c.name.size() << " bytes";
  }
  std::filesystem::remove_all(dir);
}

// A signal that ends the program in the sound set-up gives the terminal
// back with its cursor shown and its mode as it was.
TEST(Varn, SignalsInTheSetUpRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    int master = -1;
    termios before = {};
    pid_t pid = ForkInTerminal(&master, &before);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetEnvironment();
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      Exec({"varn", "-setup"});
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    bool sent = false;
    Result r = Collect(pid, master, 30, [&](const std::string& output) {
      if (!sent && output.find("Esc: leave the set-up") != std::string::npos) {
        sent = true;
        kill(pid, sig);
      }
    });
    EXPECT_TRUE(sent) << r.output;
    const size_t hidden = r.output.rfind("\x1b[?25l");
    ASSERT_NE(hidden, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\x1b[?25h", hidden), std::string::npos) << r.output;
    termios after = {};
    if (tcgetattr(master, &after) == 0) {
      EXPECT_EQ(after.c_lflag & (ICANON | ECHO), before.c_lflag & (ICANON | ECHO));
    }
    close(master);
  }
}

// Whether a process has a handler for SIGINT.
bool CatchesSigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
  return false;
}

// Ctrl-C (as closing the window) at any moment of the start-up ends the
// process through the program's own way out, without waiting for the
// start-up to finish (it took five seconds).
TEST(Varn, CtrlCDuringTheStartUpEndsPromptly) {
  for (int delay_ms : {0, 200, 400, 700}) {
    SCOPED_TRACE(delay_ms);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetEnvironment();
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1), dup2(out[1], 2);
      close(out[0]);
      Exec({"varn"});
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    // From when the program catches Ctrl-C (before, it is the default end).
    for (int i = 0; i < 1000 && !CatchesSigint(pid); ++i) usleep(10000);
    usleep(delay_ms * 1000);
    kill(pid, SIGINT);
    const auto sent = Clock::now();
    Result r = Collect(pid, out[0], 30);
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    close(out[0]);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(seconds, VARN_PROMPT_EXIT_SECONDS) << r.output;
  }
}

// Standard input and output closed by the caller (varn <&- >&-): the
// program holds them on /dev/null, so that no file it opens takes their
// place (the key-wake pipe there read the console text back as keys, and the
// show ended at once).
TEST(Varn, ClosedStandardStreamsStayOnDevNull) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SetEnvironment();
    close(0);
    close(1);
    Exec({"varn"});
  }
  auto link = [&](int fd) {
    char target[256] = {};
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string("(closed)");
  };
  // Long enough for the machine to have started its threads and opened its
  // files, and for a show that ends at once to have ended.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 30 && ended == 0; ++i) {
    usleep(50000);
    ended = waitpid(pid, &status, WNOHANG);
  }
  if (ended == 0) {
    EXPECT_EQ(link(0), "/dev/null");
    EXPECT_EQ(link(1), "/dev/null");
    kill(pid, SIGINT);  // ends the show as Esc does
    Collect(pid, -1, 60);
  } else {
    ADD_FAILURE() << "varn ended at once, status " << status;
  }
}

// The whole show, about six minutes, twice side by side with no display to
// type in: with standard input a pipe at its end, no key can ever come, and
// the last picture's wait ends by itself; from a terminal, a key can, and it
// waits for Esc.
TEST(VarnWholeShow, TheLastPictureEndsByItselfWhenNoKeyCanCome) {
  int out[2], in[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(in), 0);
  const pid_t alone = fork();
  ASSERT_GE(alone, 0);
  if (alone == 0) {
    SetEnvironment();
    dup2(in[0], 0);
    dup2(out[1], 1), dup2(out[1], 2);
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    Exec({"varn"});
  }
  close(out[1]);
  close(in[0]);
  (void)!write(in[1], " ", 1);  // for the warning of an unsteady refresh, if it comes
  close(in[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);

  int master = -1;
  termios before = {};
  const pid_t typed = ForkInTerminal(&master, &before);
  ASSERT_GE(typed, 0);
  if (typed == 0) {
    SetEnvironment();
    Exec({"varn"});
  }
  fcntl(master, F_SETFL, O_NONBLOCK);

  std::string alone_out, typed_out;
  int alone_status = -1, typed_status = -1;
  bool alone_ended = false, typed_ended = false, warned = false, esc_sent = false;
  auto read_from = [](int fd, std::string& to) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) to.append(buf, size_t(n));
  };
  auto reap = [](pid_t pid, bool& ended, int& status) {
    int st;
    if (!ended && waitpid(pid, &st, WNOHANG) == pid) {
      ended = true;
      status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
  };
  const auto start = Clock::now();
  Clock::time_point alone_end{};
  while (Clock::now() - start < std::chrono::seconds(600) && !(alone_ended && typed_ended)) {
    pollfd p[2] = {{out[0], POLLIN, 0}, {master, POLLIN, 0}};
    poll(p, 2, 100);
    read_from(out[0], alone_out);
    read_from(master, typed_out);
    if (!warned && typed_out.find("Press Esc to quit or any other key") != std::string::npos) {
      warned = true;
      (void)!write(master, " ", 1);
    }
    if (!alone_ended) {
      reap(alone, alone_ended, alone_status);
      if (alone_ended) alone_end = Clock::now();
    }
    reap(typed, typed_ended, typed_status);
    // The terminal's show waits on; ten seconds on, Esc ends it.
    if (alone_ended && !esc_sent && Clock::now() - alone_end > std::chrono::seconds(10)) {
      EXPECT_FALSE(typed_ended) << "the show in the terminal ended by itself:\n" << typed_out;
      esc_sent = true;
      (void)!write(master, "\x1b", 1);
    }
  }
  for (auto [pid, ended] : {std::pair{alone, alone_ended}, std::pair{typed, typed_ended}}) {
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  close(out[0]);
  close(master);
  EXPECT_TRUE(alone_ended) << "the show with no key to come never ended:\n" << alone_out;
  EXPECT_EQ(alone_status, 0) << alone_out;
  EXPECT_TRUE(esc_sent);
  EXPECT_EQ(typed_status, 0) << typed_out;
}

// A run of the real program for the tests below: standard input /dev/null,
// standard output and error to a pipe; `display` empty: SDL's dummy video.
// `trace`: a pipe on descriptor 3 and VARN_TRACE_FD=3; `trace_fd`: that
// variable only, naming a descriptor that is not open.
struct Running {
  pid_t pid = -1;
  int out = -1, trace = -1;
  std::string output, traced;

  Running(const std::string& display, bool with_trace, const char* trace_fd = nullptr) {
    int o[2], t[2] = {-1, -1};
    if (pipe(o) != 0 || (with_trace && pipe(t) != 0)) return;
    pid = fork();
    if (pid == 0) {
      SetEnvironment();
      if (!display.empty()) {
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", display.c_str(), 1);
      }
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(o[1], 1), dup2(o[1], 2);
      if (with_trace) {
        dup2(t[1], 3);
        setenv("VARN_TRACE_FD", "3", 1);
      } else if (trace_fd) {
        setenv("VARN_TRACE_FD", trace_fd, 1);
      }
      // Nothing else stays open past exec.
      for (int fd = with_trace ? 4 : 3; fd < 1024; ++fd) close(fd);
      Exec({"varn"});
    }
    close(o[1]);
    out = o[0];
    fcntl(out, F_SETFL, O_NONBLOCK);
    if (with_trace) {
      close(t[1]);
      trace = t[0];
      fcntl(trace, F_SETFL, O_NONBLOCK);
    }
  }
  ~Running() {
    if (out >= 0) close(out);
    if (trace >= 0) close(trace);
  }

  void Drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0) output.append(buf, size_t(n));
    while (trace >= 0 && (n = read(trace, buf, sizeof buf)) > 0) traced.append(buf, size_t(n));
  }
  // Waits until the trace shows `event` (true) or the program ends or the
  // time is up (false).
  bool WaitTraced(const std::string& event, int seconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline) {
      Drain();
      if (traced.find(" " + event + "\n") != std::string::npos) return true;
      if (output.find("Unable to synchronize") != std::string::npos) return false;  // waits for a key
      if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
      usleep(50000);
    }
    return false;
  }
  // Ctrl-C, then the exit status (-1: killed after `seconds`).
  int Interrupt(int seconds) {
    kill(pid, SIGINT);
    Result r = Collect(pid, out, seconds);
    Drain();
    output += r.output;
    return r.status;
  }
};

// In a real X window (a virtual X server of 800x600) the program shows the
// show and ends cleanly on Ctrl-C; in the sanitizer build that includes its
// leak check at exit.
TEST(Varn, ARealWindowShowsTheShowAndEndsCleanly) {
  test::Xvfb x(800, 600);
  if (x.display().empty()) GTEST_SKIP() << "no Xvfb";
  Running run(x.display(), true);
  ASSERT_GT(run.pid, 0);
  const bool played = run.WaitTraced("play", 120);
  // A machine too busy to time the display gets a warning that waits for a
  // key instead: Ctrl-C ends it there, with its status.
  const bool warned = run.output.find("Unable to synchronize") != std::string::npos;
  EXPECT_TRUE(played || warned) << run.output;
  if (played) {
    EXPECT_TRUE(run.WaitTraced("present", 30)) << run.output;
  }
  EXPECT_EQ(run.Interrupt(60), played ? 0 : 255) << run.output;
  EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
}

// The trace goes to a descriptor that was open when the program started.
// One that is not is never written (the program opens descriptors of its own,
// such as its display's connection, where the lines would be taken as data):
// the variable is ignored with a warning.
TEST(Varn, TheTraceGoesOnlyToADescriptorOpenAtStart) {
  {
    Running run("", true);
    ASSERT_GT(run.pid, 0);
    EXPECT_TRUE(run.WaitTraced("play", 60)) << run.output;
    EXPECT_TRUE(run.WaitTraced("present", 30)) << run.output;
    EXPECT_EQ(run.Interrupt(30), 0) << run.output;
    EXPECT_EQ(run.output.find("VARN_TRACE_FD"), std::string::npos) << run.output;
  }
  test::Xvfb x(800, 600);
  for (const char* fd : {"3", "4", "5", "6", "7", "x"}) {
    SCOPED_TRACE(fd);
    // With a display where there is one: the connection to it is one of the
    // program's own descriptors.
    Running run(x.display(), false, fd);
    ASSERT_GT(run.pid, 0);
    for (int i = 0; i < 60 && run.output.find("Loading music") == std::string::npos; ++i) {
      usleep(100000);
      run.Drain();
    }
    usleep(1000000);  // the show under way
    // Ctrl-C ends the show (or the warning that a machine too busy to time
    // the display gets, with its status).
    const int status = run.Interrupt(30);
    EXPECT_EQ(status, run.output.find("Unable to synchronize") == std::string::npos ? 0 : 255) << run.output;
    EXPECT_NE(run.output.find("varn: VARN_TRACE_FD=" + std::string(fd) +
                              " is not a descriptor open at start; nothing is traced"),
              std::string::npos)
        << run.output;
  }
}

}  // namespace
