// varn_digest: a digest of every frame the show puts on the screen, in each
// of its four modes, written as a short list per section or checked against
// one. The list guards the pictures: a change to any pixel of any frame, or
// to the tick a frame shows at, changes a line.
//
//   varn_digest --write FILE            all four modes into FILE
//   varn_digest --check FILE [--mode M] the modes (default: all) against FILE
//
// Each mode runs in a child process of its own (the program's state lives
// in globals), all at once. Run from the folder that holds the music.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pacing.h"
#include "headless_show.h"
#include "host/demo.h"
#include "platform/machine.h"
#include "sound/midas_test.h"

namespace {

const char* const kHeader =
    "# Frame digests of the whole show, one block per mode (no option, -vesa,\n"
    "# -fuzzy, -vesa -fuzzy), as the headless machine shows it with every tick\n"
    "# drawn. Per section (intro, part one, part two, end pictures): one digest of\n"
    "# all its frames, then one per 1000 ticks, so a failure says roughly where.\n"
    "# A frame's digest is FNV-1a (64 bits, four lanes over the 64-bit words of its\n"
    "# RGB pixels, folded with its size); a section's folds each shown tick's\n"
    "# number and frame digest.\n"
    "#\n"
    "# Written by varn_digest; do not edit. A deliberate change to the pictures\n"
    "# (new content, a mend) regenerates this file in the same commit, and the\n"
    "# commit message says why the pictures changed:\n"
    "#\n"
    "#   cmake --build build/release --target frame_digests\n"
    "#\n"
    "# Look at the ticks that changed with varn_capture --at FROM:TO:STEP first.\n"
    "#\n"
    "# mode section kind ticks digest\n";

struct Mode {
  const char* name;
  std::vector<std::string> args;
};
const Mode kModes[] = {{"plain", {}}, {"vesa", {"-vesa"}}, {"fuzzy", {"-fuzzy"}}, {"vesa+fuzzy", {"-vesa", "-fuzzy"}}};

constexpr uint64_t kChunkTicks = 1000;
// The end pictures show for 8 x 70 ticks; Esc goes down a while after.
constexpr uint64_t kEndTicks = 640;
// Esc in any case by then, so that a show that never ends still ends.
constexpr uint64_t kLastTick = 40000;

const char* const kSections[] = {"intro", "part-one", "part-two", "end"};

struct Fnv {
  uint64_t h = 0xCBF29CE484222325ull;
  void Add(uint64_t word) {
    h ^= word;
    h *= 0x100000001B3ull;
  }
};

// Four FNV-1a lanes over the 64-bit words in turn (one multiply chain would
// hold the whole run up), then folded with the size.
uint64_t FrameDigest(const pc::Screen& s) {
  Fnv lane[4];
  const uint8_t* p = s.rgb.data();
  const size_t n = s.rgb.size();
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    std::memcpy(w, p + i, 32);
    for (int k = 0; k < 4; ++k) lane[k].Add(w[k]);
  }
  for (int k = 0; i < n; i += 8, k = (k + 1) % 4) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, std::min<size_t>(8, n - i));
    lane[k].Add(w);
  }
  Fnv d;
  d.Add(static_cast<uint64_t>(s.width) << 32 | static_cast<uint32_t>(s.height));
  for (const Fnv& l : lane) d.Add(l.h);
  return d.h;
}

// The section on the screen, from what the host and the engine have run:
// part one's and part two's last drawn frames, and the part-two frame at
// which the end pictures take over.
int Section() {
  if (Part2LastFrameNumber >= 0) return MailToASM.Frame >= 2999 ? 3 : 2;
  return LastFrameNumber >= 0 ? 1 : 0;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// A run of shown ticks and the fold of their frames.
struct Span {
  uint64_t first = 0, last = 0;
  Fnv fold;
  bool empty = true;
  void Add(uint64_t tick, uint64_t frame) {
    if (empty) first = tick, empty = false;
    last = tick;
    fold.Add(tick);
    fold.Add(frame);
  }
  std::string Line(const std::string& head, const char* kind) const {
    return head + " " + kind + " " + std::to_string(first) + "-" + std::to_string(last) + " " + Hex(fold.h);
  }
};

// The mode's lines, from the show run in this process.
std::vector<std::string> RunMode(const Mode& mode, int* status) {
  pc::hl::start();
  pc::hl::key(0x01, kLastTick);
  tools::ScriptGetch({32});
  midas_test::capture_audio(false);

  std::vector<std::string> lines;
  int section = -1;
  Span whole, chunk;
  std::vector<std::string> chunks;
  bool escaped = false;
  auto flush = [&] {
    if (section < 0) return;
    const std::string head = std::string(mode.name) + " " + kSections[section];
    if (!chunk.empty) chunks.push_back(chunk.Line(head, "ticks"));
    lines.push_back(whole.Line(head, "whole"));
    lines.insert(lines.end(), chunks.begin(), chunks.end());
    chunks.clear();
    whole = chunk = Span{};
  };
  pc::add_retrace_hook([&] {
    const uint64_t now = pc::retraces();
    const pc::Screen s = pc::hl::screen();
    if (s.width == 0) return;  // text mode
    const int at = std::max(section, Section());
    if (at != section) {
      flush();
      section = at;
    }
    if (!chunk.empty && chunk.first / kChunkTicks != now / kChunkTicks) {
      chunks.push_back(chunk.Line(std::string(mode.name) + " " + kSections[section], "ticks"));
      chunk = Span{};
    }
    const uint64_t frame = FrameDigest(s);
    whole.Add(now, frame);
    chunk.Add(now, frame);
    if (section == 3 && !escaped && now >= whole.first + kEndTicks) {
      pc::hl::key(0x01, now + 1);  // held: the show ends
      escaped = true;
    }
  });
  std::vector<std::string> args = {"varn"};
  args.insert(args.end(), mode.args.begin(), mode.args.end());
  *status = tools::RunVarn(args, "varn_digest");
  flush();
  pc::hl::stop();
  return lines;
}

struct Child {
  const Mode* mode;
  pid_t pid;
  int fd;
};

// Every mode run at once, each in a child; their lines in mode order.
bool RunModes(const std::vector<const Mode*>& modes, std::vector<std::string>* lines) {
  std::vector<Child> children;
  std::fflush(nullptr);
  for (const Mode* m : modes) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(pipeFds[0]);
      int status = 0;
      std::string text;
      for (const std::string& l : RunMode(*m, &status)) text += l + "\n";
      for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(pipeFds[1], text.data() + at, text.size() - at);
        if (n <= 0) _exit(3);
        at += static_cast<size_t>(n);
      }
      _exit(status == 0 ? 0 : 4);
    }
    close(pipeFds[1]);
    children.push_back({m, pid, pipeFds[0]});
  }
  bool ok = true;
  for (const Child& c : children) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(c.fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(c.fd);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "varn_digest: the show in mode %s did not end well (status %d)\n", c.mode->name,
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      ok = false;
    }
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines->push_back(l);
  }
  return ok;
}

std::vector<std::string> ModeLines(const std::vector<std::string>& lines, const Mode& m) {
  std::vector<std::string> out;
  const std::string head = std::string(m.name) + " ";
  for (const std::string& l : lines)
    if (l.rfind(head, 0) == 0) out.push_back(l);
  return out;
}

std::string CaptureHint(const Mode& m) {
  std::string hint = "varn_capture --at FROM:TO:STEP";
  if (!m.args.empty()) hint += " --";
  for (const std::string& a : m.args) hint += " " + a;
  return hint;
}

int Usage() {
  std::fputs("usage: varn_digest --write FILE | --check FILE [--mode plain|vesa|fuzzy|vesa+fuzzy]...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string write, check;
  std::vector<const Mode*> modes;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--write") {
      write = v;
    } else if (a == "--check") {
      check = v;
    } else if (a == "--mode") {
      const Mode* found = nullptr;
      for (const Mode& m : kModes)
        if (v == m.name) found = &m;
      if (!found) return Usage();
      modes.push_back(found);
    } else {
      return Usage();
    }
  }
  if (write.empty() == check.empty() || (!write.empty() && !modes.empty())) return Usage();
  if (modes.empty())
    for (const Mode& m : kModes) modes.push_back(&m);

  std::vector<std::string> got;
  if (!RunModes(modes, &got)) return 1;

  if (!write.empty()) {
    std::ofstream out(write, std::ios::binary | std::ios::trunc);
    out << kHeader;
    for (const std::string& l : got) out << l << "\n";
    if (!out.flush()) {
      std::fprintf(stderr, "varn_digest: cannot write %s\n", write.c_str());
      return 1;
    }
    std::printf("varn_digest: %zu lines into %s\n", got.size(), write.c_str());
    return 0;
  }

  std::ifstream in(check, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "varn_digest: cannot read %s\n", check.c_str());
    return 1;
  }
  std::vector<std::string> listed;
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') listed.push_back(l);
  int differing = 0;
  for (const Mode* m : modes) {
    const std::vector<std::string> want = ModeLines(listed, *m), have = ModeLines(got, *m);
    if (want == have) continue;
    ++differing;
    std::printf("mode %s: the frames differ from the list (look: %s)\n", m->name, CaptureHint(*m).c_str());
    for (const std::string& l : want)
      if (std::find(have.begin(), have.end(), l) == have.end()) std::printf("  listed: %s\n", l.c_str());
    for (const std::string& l : have)
      if (std::find(want.begin(), want.end(), l) == want.end()) std::printf("  shown:  %s\n", l.c_str());
  }
  if (differing) {
    std::printf("A deliberate change: cmake --build build/release --target frame_digests, and say why in the commit.\n");
    return 1;
  }
  std::printf("varn_digest: %zu modes as listed\n", modes.size());
  return 0;
}
