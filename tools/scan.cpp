// varn_scan: runs the whole show on the headless machine in each video mode
// and checks every tick for what a viewer should never see: holes, one-tick
// pops, hard cuts; it also counts, per palette chapter of part one, the
// pixels of the chapter's accent ramp, and part two's pure black.
//
//   varn_scan [options]
//
// Ticks are those of varn_capture, so a flagged tick can be pulled with
// `varn_capture --at TICK -- [mode options]`. Run with --help for the rules.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bundle.h"
#include "engine/palette.h"
#include "engine/state.h"
#include "host/demo.h"
#include "headless_show.h"
#include "host/startup.h"
#include "platform/machine.h"
#include "scan_detect.h"

namespace {

const char* const kHelp =
    "usage: varn_scan [options]\n"
    "Runs the show on the headless machine once per video mode and reports each\n"
    "tick that shows a fault, with a short summary on standard output.\n"
    "options:\n"
    "  --modes LIST   comma-separated: vga, vesa, fuzzy, vesa-fuzzy (varn with no\n"
    "                 option, -vesa, -fuzzy, -vesa -fuzzy); default all four, run\n"
    "                 side by side\n"
    "  --from TICK    first tick checked (default 0)\n"
    "  --to TICK      last tick run and checked (default 25200: the end pictures)\n"
    "  --out FILE     the flagged ticks (default scan.txt), one a line:\n"
    "                 mode tick section kind measure x0 y0 x1 y1 [note]\n"
    "  --table PREFIX also write every tick's measures to PREFIX-MODE.tsv\n"
    "  --jobs N       modes run at once (default 4)\n"
    "  --check        exit with status 1 when the show is not clean: a hole, a pop,\n"
    "                 a cut or a mid-shot chapter change is flagged, more than one\n"
    "                 part-two tick in ten is over 80% black, or a chapter's accent\n"
    "                 is lit on fewer than half of its ticks\n"
    "What is flagged (sizes are for 320x200; 640x400 counts four times as many):\n"
    "  hole     part one: pixels of colour 0 in the engine's frame (the back buffer\n"
    "           is cleared to 0 before every frame and no surface has colour 0),\n"
    "           leaving out the last row and column; measure: pixels\n"
    "  pop      a region that shows something for one tick only: the tick differs\n"
    "           from both neighbours (a channel moves by more than 48) while they\n"
    "           agree, counting only pixels whose 8 neighbours do the same, in\n"
    "           groups around which no more pixels change from the tick before to\n"
    "           the tick after than the group has (else it is something moving\n"
    "           faster than its width), except within 2 ticks of a chapter\n"
    "           change that comes with a cut (the tick between the two shots);\n"
    "           measure: such pixels, flagged from 6\n"
    "  cut      over 60% of the screen changes from the tick before (parts one\n"
    "           and two: compared by palette ramp and shade, so that a palette\n"
    "           change alone is no cut), except at the start of a section, in the\n"
    "           end pictures and within 2 ticks of a palette chapter change;\n"
    "           measure: percent changed\n"
    "  midshot  a palette chapter change of part one with no cut within 2 ticks;\n"
    "           measure: percent changed at the change\n"
    "  black    part two: over 80% of the screen pure black; measure: percent\n";

[[noreturn]] void Fail(const std::string& message) { tools::Fail("varn_scan", message); }
uint64_t Number(const std::string& text, const char* what) { return tools::Number("varn_scan", text, what); }

struct Mode {
  const char* name;
  std::vector<std::string> args;
};
const Mode kModes[] = {{"vga", {}}, {"vesa", {"-vesa"}}, {"fuzzy", {"-fuzzy"}}, {"vesa-fuzzy", {"-vesa", "-fuzzy"}}};

enum Section { kIntro, kPart1, kPart2, kEnding };
const char* const kSectionNames[] = {"intro", "part1", "part2", "end"};

// Pop and cut thresholds for 320x200; 640x400 scales the pop area.
constexpr int64_t kPopArea = 6;
constexpr double kCutShare = 0.6;
constexpr double kBlackShare = 0.8;
constexpr int kNear = 2;  // ticks around a section start or a chapter change

// What one tick showed, measured.
struct Tick {
  uint64_t tick = 0;
  Section section = kIntro;
  int frame = -1;    // part one's or two's animation frame of the picture
  int palette = -1;  // part one's palette of the picture, -1 outside the chapters
  int width = 0, height = 0;
  bool indexed = false;  // the engine's frame of this picture is known
  scan::Holes holes;
  scan::Pop pop;
  double change = 0;       // share changed from the tick before
  double moving = 0;       // share of pixels in motion since the tick before
  double black = 0;        // share of pure black
  int64_t accent = 0;      // pixels of colours 240-255
};

// Parts one and two: two indices differ when they lie in different ramps of
// sixteen or more than three shades apart.
double SceneChangeShare(const uint8_t* a, const uint8_t* b, int64_t n) {
  if (n <= 0) return 0;
  int64_t changed = 0;
  for (int64_t i = 0; i < n; i++)
    changed += (a[i] >> 4) != (b[i] >> 4) || std::abs((a[i] & 15) - (b[i] & 15)) > 3;
  return static_cast<double>(changed) / static_cast<double>(n);
}

Section CurrentSection(int* partOneFirst) {
  if (FirstFrame == 0) return kIntro;
  if (*partOneFirst < 0) *partOneFirst = FirstFrame;
  if (FirstFrame == *partOneFirst) return kPart1;
  return MailToASM.Frame < 2999 ? kPart2 : kEnding;
}

// A few of part one's textures use colour 0 for their darkest texels. So
// that colour 0 in a frame means "no face here", those texels become colour
// 1 (the next shade of the same grey ramp) for the scan. Returns how many.
int64_t MarkBlackTexels() {
  int64_t count = 0;
  for (const char* name : {"TextureSet1", "SpareTextures"}) {
    const Asset a = FindAsset(name);
    for (size_t i = 0; i < a.size; i++)
      if (a.data[i] == 0) a.data[i] = 1, count++;
  }
  return count;
}

// Runs the show in one mode and measures every tick from `from` to `to`.
std::vector<Tick> RunShow(const Mode& mode, uint64_t from, uint64_t to, int* status) {
  pc::hl::start({});
  pc::hl::key(0x01, to + 1);  // Esc held: every section ends
  pc::hl::getch_script(std::vector<int>(64, 32));

  std::vector<Tick> ticks;
  int partOneFirst = -1;
  // The screen lags the engine by one tick: what the engine drew into its
  // back buffer during a pass is shown from the next tick on.
  std::vector<uint8_t> drawn, shownIndex, lastIndex;
  Tick drawnInfo;
  bool drawnValid = false;
  std::vector<uint32_t> rgb[3];  // ticks t-2, t-1, t
  pc::add_retrace_hook([&] {
    const uint64_t now = pc::retraces();
    const Section section = CurrentSection(&partOneFirst);
    Tick t;
    t.tick = now;
    t.section = section;
    if (drawnValid && drawnInfo.section == section) {
      t.frame = drawnInfo.frame;
      t.palette = drawnInfo.palette;
      t.indexed = true;
      shownIndex.swap(drawn);
    }
    // The picture drawn in the pass just ended, shown from the next tick.
    drawnValid = section == kPart1 || section == kPart2;
    if (drawnValid) {
      const EngineState& s = QueltBSS;
      drawn.assign(s.DrawBuffer, s.DrawBuffer + static_cast<size_t>(s.ScreenW) * s.ScreenH);
      drawnInfo.section = section;
      drawnInfo.frame = MailToASM.Frame;
      drawnInfo.palette = section == kPart1 ? CurrentPalette : -1;
      drawnInfo.width = s.ScreenW;
      drawnInfo.height = s.ScreenH;
    }
    if (now < from || now > to) return;

    pc::Screen screen = pc::hl::screen();
    rgb[0].swap(rgb[1]);
    rgb[1].swap(rgb[2]);
    rgb[2].resize(screen.rgb.size() / 3);
    for (size_t i = 0; i < rgb[2].size(); i++) {
      const uint8_t* p = &screen.rgb[3 * i];
      rgb[2][i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    t.width = screen.width;
    t.height = screen.height;
    const int64_t n = static_cast<int64_t>(rgb[2].size());
    const bool indexSized = t.indexed && drawnInfo.width * drawnInfo.height > 0 &&
                            shownIndex.size() == static_cast<size_t>(n);
    if (t.indexed && !indexSized) t.indexed = false;

    Tick* prev = ticks.empty() || ticks.back().tick + 1 != now ? nullptr : &ticks.back();
    if (prev && rgb[1].size() == rgb[2].size()) {
      if (t.indexed && prev->indexed && lastIndex.size() == shownIndex.size())
        t.change = SceneChangeShare(lastIndex.data(), shownIndex.data(), n);
      else
        t.change = scan::ChangedShare(rgb[1].data(), rgb[2].data(), n);
      t.moving = scan::MovingShare(rgb[1].data(), rgb[2].data(), n);
      // The tick before is now between two neighbours.
      Tick* before = ticks.size() >= 2 && ticks[ticks.size() - 2].tick + 2 == now ? &ticks[ticks.size() - 2] : nullptr;
      if (before && rgb[0].size() == rgb[1].size() && before->section == section && prev->section == section)
        prev->pop = scan::FindPop(rgb[0].data(), rgb[1].data(), rgb[2].data(), t.width, t.height);
    }
    if (t.section == kPart2 || t.section == kPart1)
      t.black = n ? static_cast<double>(scan::BlackPixels(rgb[2].data(), n)) / static_cast<double>(n) : 0;
    if (t.indexed) {
      if (section == kPart1) {
        t.holes = scan::FindHoles(shownIndex.data(), t.width, t.height);
        t.accent = scan::ColourPixels(shownIndex.data(), n, 240, 255);
      }
      lastIndex.swap(shownIndex);
    } else {
      lastIndex.clear();
    }
    ticks.push_back(t);
  });

  std::vector<std::string> args = {"varn"};
  args.insert(args.end(), mode.args.begin(), mode.args.end());
  *status = tools::RunVarn(args, "varn_scan");
  return ticks;
}

// Scales a 320x200 pixel count to a frame's size.
int64_t Scaled(int64_t count, const Tick& t) { return count * t.width * t.height / 64000; }

struct Report {
  std::string flags, summary;
  std::string faults;  // what keeps the stretch from being clean, "; "-separated
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Runs of flagged ticks (a gap of more than 2 ticks starts a new run), for
// the summary: "FIRST-LAST (max MEASURE at TICK)".
struct Runs {
  struct Run {
    uint64_t first, last, at;
    double max;
  };
  std::vector<Run> runs;
  uint64_t ticks = 0;
  void add(uint64_t tick, double measure) {
    ticks++;
    if (!runs.empty() && tick <= runs.back().last + 3) {
      Run& r = runs.back();
      r.last = tick;
      if (measure > r.max) r.max = measure, r.at = tick;
      return;
    }
    runs.push_back({tick, tick, tick, measure});
  }
  std::string text(const char* unit, size_t shown = 12) const {
    std::string s = Format("%llu ticks in %zu runs", static_cast<unsigned long long>(ticks), runs.size());
    std::vector<Run> top = runs;
    std::stable_sort(top.begin(), top.end(), [](const Run& a, const Run& b) { return a.max > b.max; });
    if (top.size() > shown) top.resize(shown);
    std::sort(top.begin(), top.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    if (!top.empty()) s += runs.size() > shown ? Format(" (the %zu largest:", shown) : std::string(" (");
    for (size_t i = 0; i < top.size(); i++)
      s += Format("%s%llu-%llu max %.0f%s at %llu", i ? ", " : (runs.size() > shown ? " " : ""),
                  static_cast<unsigned long long>(top[i].first), static_cast<unsigned long long>(top[i].last),
                  top[i].max, unit, static_cast<unsigned long long>(top[i].at));
    if (!top.empty()) s += ")";
    return s;
  }
};

Report Analyse(const Mode& mode, const std::vector<Tick>& ticks) {
  Report r;
  auto flag = [&](const Tick& t, const char* kind, double measure, const scan::Box& box, const std::string& note) {
    r.flags += Format("%s %llu %s %s %.0f %d %d %d %d%s%s\n", mode.name, static_cast<unsigned long long>(t.tick),
                      kSectionNames[t.section], kind, measure, box.x0, box.y0, box.x1, box.y1,
                      note.empty() ? "" : " ", note.c_str());
  };
  // Where sections start and chapters change.
  std::vector<uint64_t> starts, changes;
  std::map<uint64_t, size_t> byTick;
  for (size_t i = 0; i < ticks.size(); i++) byTick[ticks[i].tick] = i;
  for (size_t i = 1; i < ticks.size(); i++) {
    if (ticks[i].section != ticks[i - 1].section) starts.push_back(ticks[i].tick);
    if (ticks[i].palette >= 0 && ticks[i - 1].palette >= 0 && ticks[i].palette != ticks[i - 1].palette)
      changes.push_back(ticks[i].tick);
  }
  auto near = [](const std::vector<uint64_t>& at, uint64_t tick) {
    for (uint64_t a : at)
      if (tick + kNear >= a && tick <= a + kNear) return true;
    return false;
  };
  // The scene's largest change within 2 ticks of a chapter change, and the
  // chapter changes that come with a cut: the tick between a cut's two shots
  // shows the camera half way, for one tick, which is not a pop.
  auto largestNear = [&](uint64_t at, uint64_t* where) {
    double most = 0;
    *where = at;
    for (uint64_t k = at >= kNear ? at - kNear : 0; k <= at + kNear; k++) {
      auto it = byTick.find(k);
      if (it != byTick.end() && ticks[it->second].change > most) most = ticks[it->second].change, *where = k;
    }
    return most;
  };
  std::vector<uint64_t> cutChanges;
  for (uint64_t at : changes) {
    uint64_t where;
    if (largestNear(at, &where) > kCutShare) cutChanges.push_back(at);
  }
  Runs holes, pops, cuts, black;
  struct Chapter {
    uint64_t ticks = 0, lit = 0;
    double share = 0, max = 0;
  };
  std::map<int, Chapter> chapters;
  uint64_t partTwo = 0;
  double partTwoBlack = 0;
  for (size_t i = 0; i < ticks.size(); i++) {
    const Tick& t = ticks[i];
    const std::string where = t.frame >= 0 ? Format("frame=%d", t.frame) : std::string();
    if (t.holes.pixels > 0) {
      flag(t, "hole", static_cast<double>(t.holes.pixels), t.holes.box,
           Format("%s blobs=%d largest=%lld", where.c_str(), t.holes.blobs, static_cast<long long>(t.holes.largest)));
      holes.add(t.tick, static_cast<double>(t.holes.pixels));
    }
    if (t.pop.area >= Scaled(kPopArea, t) && !near(cutChanges, t.tick)) {
      flag(t, "pop", static_cast<double>(t.pop.area), t.pop.box, where);
      pops.add(t.tick, static_cast<double>(t.pop.area));
    }
    const bool counted = i > 0 && !near(starts, t.tick) && t.section != kEnding;
    if (counted && t.change > kCutShare && !near(changes, t.tick)) {
      flag(t, "cut", 100 * t.change, scan::Box{0, 0, t.width - 1, t.height - 1}, where);
      cuts.add(t.tick, 100 * t.change);
    }
    if (t.section == kPart2) {
      partTwo++;
      partTwoBlack += t.black;
      if (t.black > kBlackShare) {
        flag(t, "black", 100 * t.black, scan::Box{0, 0, t.width - 1, t.height - 1}, where);
        black.add(t.tick, 100 * t.black);
      }
    }
    if (t.section == kPart1 && t.palette >= 0 && t.indexed) {
      Chapter& c = chapters[t.palette];
      const double share = static_cast<double>(t.accent) / (static_cast<double>(t.width) * t.height);
      c.ticks++;
      c.lit += share >= 0.005;
      c.share += share;
      c.max = std::max(c.max, share);
    }
  }
  // A chapter change comes with a cut when the scene changes over most of
  // the screen within 2 ticks of it.
  std::string changeText;
  int midshots = 0;
  for (uint64_t at : changes) {
    uint64_t mostAt;
    const double most = largestNear(at, &mostAt);
    const Tick& t = ticks[byTick[at]];
    const bool cut = most > kCutShare;
    changeText += Format("%s %llu (palette %d, %s, %.0f%% changed)", changeText.empty() ? "" : ",",
                         static_cast<unsigned long long>(at), t.palette, cut ? "cut" : "mid-shot", 100 * most);
    if (!cut) {
      midshots++;
      flag(ticks[byTick[mostAt]], "midshot", 100 * most, scan::Box{0, 0, t.width - 1, t.height - 1},
           Format("frame=%d palette=%d", t.frame, t.palette));
    }
  }

  auto fault = [&](const std::string& what) { r.faults += (r.faults.empty() ? "" : "; ") + what; };
  if (holes.ticks) fault(Format("%llu ticks with holes", static_cast<unsigned long long>(holes.ticks)));
  if (pops.ticks) fault(Format("%llu ticks with pops", static_cast<unsigned long long>(pops.ticks)));
  if (cuts.ticks) fault(Format("%llu cuts", static_cast<unsigned long long>(cuts.ticks)));
  if (midshots) fault(Format("%d mid-shot chapter changes", midshots));
  if (black.ticks * 10 > partTwo)
    fault(Format("%llu of %llu part-two ticks over 80%% black", static_cast<unsigned long long>(black.ticks),
                 static_cast<unsigned long long>(partTwo)));
  for (const auto& [palette, c] : chapters)
    if (c.lit * 2 < c.ticks)
      fault(Format("chapter %d's accent lit on %llu of %llu ticks", palette, static_cast<unsigned long long>(c.lit),
                   static_cast<unsigned long long>(c.ticks)));

  std::string& s = r.summary;
  const uint64_t first = ticks.empty() ? 0 : ticks.front().tick, last = ticks.empty() ? 0 : ticks.back().tick;
  s += Format("== %s: ticks %llu-%llu", mode.name, static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(last));
  for (size_t i = 0; i < starts.size(); i++) s += Format(", %s from %llu", kSectionNames[ticks[byTick[starts[i]]].section],
                                                          static_cast<unsigned long long>(starts[i]));
  s += "\n";
  s += "  holes:   " + holes.text(" px") + "\n";
  s += "  pops:    " + pops.text(" px") + "\n";
  s += "  cuts:    " + cuts.text("%") + "\n";
  s += Format("  chapter changes: %zu, %d mid-shot:%s\n", changes.size(), midshots, changeText.c_str());
  s += "  accent (colours 240-255) per chapter: palette ticks lit(>=0.5%) mean max\n";
  for (const auto& [palette, c] : chapters)
    s += Format("    %d %6llu %6llu %6.2f%% %6.2f%%\n", palette, static_cast<unsigned long long>(c.ticks),
                static_cast<unsigned long long>(c.lit), c.ticks ? 100 * c.share / static_cast<double>(c.ticks) : 0.0,
                100 * c.max);
  s += Format("  part two: %llu ticks, %.1f%% pure black on average; over 80%% black: %s\n",
              static_cast<unsigned long long>(partTwo), partTwo ? 100 * partTwoBlack / static_cast<double>(partTwo) : 0.0,
              black.text("%", 6).c_str());
  return r;
}

std::string Table(const std::vector<Tick>& ticks) {
  std::string s = "tick\tsection\tframe\tpalette\twidth\theight\tholes\thole_blobs\tpop\tchange\tmoving\tblack\taccent\n";
  for (const Tick& t : ticks)
    s += Format("%llu\t%s\t%d\t%d\t%d\t%d\t%lld\t%d\t%lld\t%.4f\t%.4f\t%.4f\t%lld\n", static_cast<unsigned long long>(t.tick),
                kSectionNames[t.section], t.frame, t.palette, t.width, t.height, static_cast<long long>(t.holes.pixels),
                t.holes.blobs, static_cast<long long>(t.pop.area), t.change, t.moving, t.black, static_cast<long long>(t.accent));
  return s;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// A child process per mode (the show's state is global), its report sent
// back through a pipe: the summary, a form feed, the flags, a form feed,
// the faults.
struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child Launch(const Mode& mode, const std::string& musicDir, uint64_t from, uint64_t to, const std::string& table) {
  int fds[2];
  if (pipe(fds) != 0) Fail("cannot make a pipe");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail("cannot start a process");
  if (pid == 0) {
    close(fds[0]);
    int status = 0;
    try {
      if (!musicDir.empty() && chdir(musicDir.c_str()) != 0) status = 3;
      const int64_t marked = MarkBlackTexels();
      int show = 0;
      const std::vector<Tick> ticks = RunShow(mode, from, to, &show);
      if (show != 0 || ticks.empty() || ticks.back().tick < to) {
        std::fprintf(stderr, "varn_scan: %s: the show ended with status %d after tick %llu (is the music module there?)\n",
                     mode.name, show, static_cast<unsigned long long>(ticks.empty() ? 0 : ticks.back().tick));
        status = 1;
      }
      Report r = Analyse(mode, ticks);
      r.summary += Format("  part one's textures: %lld texels of colour 0 drawn as colour 1\n", static_cast<long long>(marked));
      if (!table.empty() && !WriteFile(table + "-" + mode.name + ".tsv", Table(ticks))) status = 3;
      if (!WriteAll(fds[1], r.summary + "\f" + r.flags + "\f" + r.faults)) status = 3;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "varn_scan: %s: the show stopped: %s\n", mode.name, e.what());
      status = 1;
    }
    close(fds[1]);
    std::fflush(nullptr);
    _exit(status);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const Mode*> modes;
  uint64_t from = 0, to = 25200;
  std::string out = "scan.txt", table;
  unsigned jobs = 4;
  bool check = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--modes") {
      const std::string list = value();
      size_t start = 0;
      for (;;) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma - start);
        const Mode* m = nullptr;
        for (const Mode& k : kModes)
          if (name == k.name) m = &k;
        if (!m) Fail("unknown mode \"" + name + "\" (vga, vesa, fuzzy, vesa-fuzzy)");
        if (std::find(modes.begin(), modes.end(), m) == modes.end()) modes.push_back(m);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (a == "--from") {
      from = Number(value(), "tick");
    } else if (a == "--to") {
      to = Number(value(), "tick");
    } else if (a == "--out") {
      out = value();
    } else if (a == "--table") {
      table = value();
    } else if (a == "--check") {
      check = true;
    } else if (a == "--jobs") {
      jobs = static_cast<unsigned>(Number(value(), "job count"));
      if (jobs == 0) Fail("--jobs needs at least 1");
    } else {
      Fail("unknown option " + a + " (--help lists them)");
    }
  }
  if (to < from) Fail("--to lies before --from");
  if (to > 10'000'000) Fail("--to is beyond any show");
  if (modes.empty())
    for (const Mode& m : kModes) modes.push_back(&m);
  // The show reads its music from the current folder (an argument starting
  // with '/' is an option to it): the shows run in the folder of the tool,
  // where the build writes the music, when it is there.
  std::string musicDir;
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len > 0) {
    std::string dir(self, static_cast<size_t>(len));
    dir.resize(dir.rfind('/') + 1);
    if (access((dir + "vandrel2.xm").c_str(), R_OK) == 0) musicDir = dir;
  }
  char cwd[4096];
  if (!table.empty() && table[0] != '/' && getcwd(cwd, sizeof cwd)) table = std::string(cwd) + "/" + table;

  // Reports in the order of the modes, however the processes finish.
  std::vector<std::string> summaries(modes.size()), flags(modes.size()), faults(modes.size());
  bool failed = false;
  for (size_t first = 0; first < modes.size(); first += jobs) {
    std::vector<Child> running;
    for (size_t m = first; m < modes.size() && m < first + jobs; m++) running.push_back(Launch(*modes[m], musicDir, from, to, table));
    for (size_t k = 0; k < running.size(); k++) {
      const std::string report = ReadAll(running[k].fd);
      close(running[k].fd);
      int status = 0;
      waitpid(running[k].pid, &status, 0);
      const size_t split = report.find('\f');
      const size_t split2 = split == std::string::npos ? split : report.find('\f', split + 1);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || split2 == std::string::npos) {
        std::fprintf(stderr, "varn_scan: the %s run failed\n", modes[first + k]->name);
        failed = true;
        continue;
      }
      summaries[first + k] = report.substr(0, split);
      flags[first + k] = report.substr(split + 1, split2 - split - 1);
      faults[first + k] = report.substr(split2 + 1);
    }
  }
  std::string all = "# mode tick section kind measure x0 y0 x1 y1 [note]\n";
  for (const std::string& f : flags) all += f;
  if (!WriteFile(out, all)) Fail("cannot write " + out);
  for (const std::string& s : summaries) std::fputs(s.c_str(), stdout);
  std::printf("flagged ticks in %s\n", out.c_str());
  if (check && !failed) {
    bool clean = true;
    for (size_t m = 0; m < modes.size(); m++)
      if (!faults[m].empty()) {
        std::printf("not clean: %s: %s\n", modes[m]->name, faults[m].c_str());
        clean = false;
      }
    if (!clean) return 1;
    std::printf("clean\n");
  }
  return failed ? 1 : 0;
}
