// The scan's detectors on small made-up frames, and the scan tool itself on
// a short stretch of the show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scan_detect.h"

namespace {

// Each made-up frame is kW wide and kH high, row by row, so pixel (x, y) sits at y * kW + x.
constexpr int kW = 320, kH = 200;  // margins around a pop: 320 / 26 = 12 pixels

// Top-left corner and size, in pixels.
struct Rect {
  int x, y, w, h;
};

// Paints the rects in order over the background, so later ones cover earlier ones. There is no
// clipping, so each rect must lie inside the frame.
std::vector<uint32_t> Frame(uint32_t background, std::vector<std::pair<Rect, uint32_t>> rects = {}) {
  std::vector<uint32_t> f(kW * kH, background);
  for (const auto& [r, colour] : rects)
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++) f[y * kW + x] = colour;
  return f;
}

// A palette-index frame with the listed pixels set to index 0; the tests pass 17 as the
// background, which is any non-zero index.
std::vector<uint8_t> Index(uint8_t background, const std::vector<std::pair<int, int>>& zeros) {
  std::vector<uint8_t> f(kW * kH, background);
  for (auto [x, y] : zeros) f[y * kW + x] = 0;
  return f;
}

// From the cases: a hole pixel has index 0, blobs join only side by side (diagonals stay apart),
// and the last column and row are never looked at. The box bounds every hole pixel, with inclusive
// corners. For (318, 3) and (0, 198) it is x0 0, y0 3, x1 318, y1 198.
TEST(ScanDetect, HolesAreUncoveredPixelsInBlobs) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> zeros;
    int64_t pixels;
    int blobs;
    int64_t largest;
    scan::Box box;
  } cases[] = {
      {"none", {}, 0, 0, 0, {}},
      {"one pixel", {{5, 6}}, 1, 1, 1, {5, 6, 5, 6}},
      {"a crack", {{3, 10}, {4, 10}, {5, 10}, {5, 11}}, 4, 1, 4, {3, 10, 5, 11}},
      {"diagonal pixels are two blobs", {{10, 10}, {11, 11}}, 2, 2, 1, {10, 10, 11, 11}},
      {"the last column and row are left out", {{kW - 1, 3}, {7, kH - 1}, {kW - 1, kH - 1}}, 0, 0, 0, {}},
      {"next to them counts", {{kW - 2, 3}, {0, kH - 2}}, 2, 2, 1, {0, 3, kW - 2, kH - 2}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> f = Index(17, c.zeros);
    const scan::Holes h = scan::FindHoles(f.data(), kW, kH);
    EXPECT_EQ(h.pixels, c.pixels) << c.name;
    EXPECT_EQ(h.blobs, c.blobs) << c.name;
    EXPECT_EQ(h.largest, c.largest) << c.name;
    EXPECT_EQ(h.box.x0, c.box.x0) << c.name;
    EXPECT_EQ(h.box.y0, c.box.y0) << c.name;
    EXPECT_EQ(h.box.x1, c.box.x1) << c.name;
    EXPECT_EQ(h.box.y1, c.box.y1) << c.name;
  }
}

// An 8x8 square popping for one tick reports 36 pixels: its 6x6 inside, one pixel in from each
// edge. A 2-pixel-wide line has no inside left and gives 0. So does a change that stays, one that
// changes again, a step of 0x20 per channel, and a square that jumps 10 pixels each tick.
TEST(ScanDetect, PopsAreSolidOneTickChangesInStillSurroundings) {
  const uint32_t wall = 0x806040, paint = 0x2040C0;
  const Rect square = {10, 8, 8, 8};
  struct Case {
    const char* name;
    std::vector<uint32_t> before, mid, after;
    int64_t area;
  } cases[] = {
      {"still", Frame(wall), Frame(wall), Frame(wall), 0},
      {"a square for one tick", Frame(wall), Frame(wall, {{square, paint}}), Frame(wall), 36},
      {"a square missing for one tick", Frame(wall, {{square, paint}}), Frame(wall), Frame(wall, {{square, paint}}), 36},
      {"a square that stays", Frame(wall), Frame(wall, {{square, paint}}), Frame(wall, {{square, paint}}), 0},
      {"a square that changes twice", Frame(wall), Frame(wall, {{square, paint}}), Frame(wall, {{square, 0xF0F0F0}}),
       0},
      {"a thin line for one tick", Frame(wall), Frame(wall, {{{5, 3, 2, 20}, paint}}), Frame(wall), 0},
      {"a small shade step is no change", Frame(wall), Frame(wall, {{square, wall + 0x202020}}), Frame(wall), 0},
      {"a square moving faster than its width", Frame(wall, {{{4, 8, 8, 8}, paint}}),
       Frame(wall, {{{14, 8, 8, 8}, paint}}), Frame(wall, {{{24, 8, 8, 8}, paint}}), 0},
  };
  for (const Case& c : cases) {
    const scan::Pop p = scan::FindPop(c.before.data(), c.mid.data(), c.after.data(), kW, kH);
    EXPECT_EQ(p.area, c.area) << c.name;
    // For the square at (10, 8), 8 by 8, the box is x0 11, y0 9, x1 16, y1 14.
    if (c.area) {
      EXPECT_EQ(p.box.x0, square.x + 1) << c.name;
      EXPECT_EQ(p.box.y0, square.y + 1) << c.name;
      EXPECT_EQ(p.box.x1, square.x + square.w - 2) << c.name;
      EXPECT_EQ(p.box.y1, square.y + square.h - 2) << c.name;
    }
  }
}

// Frame a is grey above and black below. The faded frame differs by 0x10 in every channel and
// counts as unchanged. The cut turns the black half white, which is half the screen. BlackPixels
// counts pure 0x000000 only, so 0x101010 gives 0.
TEST(ScanDetect, ChangeBlackAndColourCounts) {
  const std::vector<uint32_t> a = Frame(0x000000, {{{0, 0, kW, kH / 2}, 0x808080}});
  const std::vector<uint32_t> faded = Frame(0x101010, {{{0, 0, kW, kH / 2}, 0x909090}});
  const std::vector<uint32_t> cut = Frame(0xFFFFFF, {{{0, 0, kW, kH / 2}, 0x808080}});
  EXPECT_EQ(scan::ChangedShare(a.data(), faded.data(), kW * kH), 0.0);
  EXPECT_EQ(scan::ChangedShare(a.data(), cut.data(), kW * kH), 0.5);
  EXPECT_EQ(scan::BlackPixels(a.data(), kW * kH), kW * kH / 2);
  EXPECT_EQ(scan::BlackPixels(faded.data(), kW * kH), 0);
  // Motion counts a channel that moves by more than 24, either way, in any
  // channel; a palette fade of 16 is no motion.
  const std::vector<uint32_t> still = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060};
  // Against still, entry by entry: 16 in each channel (no), blue up by 25 (yes), blue up by 8
  // (no), red down by 25 (yes), green up by exactly 24 (no), unchanged (no). That makes 2 of 6.
  const std::vector<uint32_t> moved = {0x202020, 0x202039, 0x303038, 0x274040, 0x506850, 0x606060};
  EXPECT_DOUBLE_EQ(scan::MovingShare(still.data(), moved.data(), 6), 2.0 / 6);
  // Swapping the frames gives the same share, since a change counts either way.
  EXPECT_DOUBLE_EQ(scan::MovingShare(moved.data(), still.data(), 6), 2.0 / 6);
  // Counts indices from 240 to 255 inclusive: 240, 247 and 255, but not 239.
  const std::vector<uint8_t> index = {0, 239, 240, 247, 255, 1};
  EXPECT_EQ(scan::ColourPixels(index.data(), 6, 240, 255), 3);
}

// The painted rect is 160x100, a quarter of 320x200. 0x58 - 0x40 is exactly 24 and does not count;
// 0x59 is 25 and does, in any single channel, up or down.
TEST(ScanDetect, MovingShareCountsChangesOverTwentyFourOfAChannel) {
  const std::vector<uint32_t> a = Frame(0x404040, {});
  struct Case {
    uint32_t colour;
    double share;
  };
  // A quarter of the screen changes by the given colour.
  for (const Case& c : {Case{0x404040, 0.0}, Case{0x585858, 0.0}, Case{0x595959, 0.25}, Case{0x404059, 0.25},
                        Case{0x274040, 0.25}}) {
    const std::vector<uint32_t> b = Frame(0x404040, {{{0, 0, kW / 2, kH / 2}, c.colour}});
    EXPECT_EQ(scan::MovingShare(a.data(), b.data(), kW * kH), c.share) << std::hex << c.colour;
  }
}

// Window 1 has zeros at 2, 5 and 6 and returns 2, so ties go to the earliest run. Window 3 is
// least at 1 to 3: 0.3 / 3 = 0.1. Window 8 is the whole list. Window 9 is longer than the list and
// gives first -1 and mean 0.
TEST(ScanDetect, StillestWindowFindsTheLeastMovingRun) {
  const std::vector<double> moving = {0.5, 0.1, 0.0, 0.2, 0.4, 0.0, 0.0, 0.9};
  struct Case {
    size_t window;
    int64_t first;
    double mean;
  };
  for (const Case& c : {Case{1, 2, 0.0}, Case{2, 5, 0.0}, Case{3, 1, 0.1}, Case{8, 0, 2.1 / 8}, Case{9, -1, 0.0}}) {
    const scan::Still still = scan::StillestWindow(moving, c.window);
    EXPECT_EQ(still.first, c.first) << c.window;
    EXPECT_NEAR(still.mean, c.mean, 1e-9) << c.window;
  }
}

std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the tool in its own folder (where the music module is); returns the
// exit status, with standard output in `out`.
int RunScan(const std::vector<std::string>& args, std::string* out) {
  // mkstemp both creates and opens the file, so the child can write into it by descriptor.
  char path[] = "/tmp/varn_scan_out_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Only standard output goes to the file; standard error still reaches the test's own output.
    dup2(fd, 1);
    if (chdir(SCAN_DIR) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(SCAN_BINARY, argv.data());
    _exit(127);
  }
  // The parent closes its copy and reads only after the child has exited, so the file then holds
  // all of the output.
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  *out = Read(path);
  // The file is deleted whatever the exit status.
  unlink(path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A stretch of ticks 2250 to 2400 is scanned in two modes. Each mode prints a header in the order
// given to --modes, and the header shows part one starting at 2271.
TEST(Scan, ScansTheStartOfPartOneInTwoModes) {
  char dir[] = "/tmp/varn_scan_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string flags = std::string(dir) + "/flags.txt";
  std::string out;
  ASSERT_EQ(RunScan({"varn_scan", "--modes", "vga,vesa-fuzzy", "--from", "2250", "--to", "2400", "--out", flags,
                     "--table", std::string(dir) + "/t"},
                    &out),
            0)
      << out;
  EXPECT_NE(out.find("== vga: ticks 2250-2400, part1 from 2271\n"), std::string::npos) << out;
  EXPECT_NE(out.find("== vesa-fuzzy: ticks 2250-2400, part1 from 2271\n"), std::string::npos) << out;
  EXPECT_LT(out.find("== vga"), out.find("== vesa-fuzzy")) << out;
  // rfind with a start position of 0 checks that the flags file begins with this header line.
  EXPECT_EQ(Read(flags).rfind("# mode tick section kind measure x0 y0 x1 y1", 0), 0u);
  // Every tick measured, part one's with its frame and palette 0.
  const std::string table = Read(std::string(dir) + "/t-vesa-fuzzy.tsv");
  // The table named by --table gets "-MODE.tsv" appended for each mode. It has one tab-separated
  // row per tick, starting with the tick and its section.
  EXPECT_NE(table.find("\n2250\tintro\t"), std::string::npos);
  // On failure this prints the table's last 400 characters.
  EXPECT_NE(table.find("\n2400\tpart1\t65\t0\t640\t400\t"), std::string::npos) << table.substr(table.size() - 400);
  std::string cleanup = "rm -rf " + std::string(dir);
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// The check passes only if no tick in the stretch is flagged as a pop, neither in the summary nor
// in the flags file.
TEST(Scan, TheTickBetweenTheShotsOfACutAtAChapterChangeIsNoPop) {
  // The gallery's second palette comes in with a cut (tick 5873); the tick
  // before it shows the camera half way between the two shots.
  char dir[] = "/tmp/varn_scan_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string flags = std::string(dir) + "/flags.txt";
  std::string out;
  ASSERT_EQ(RunScan({"varn_scan", "--modes", "vga", "--from", "5860", "--to", "5885", "--out", flags, "--check"}, &out),
            0)
      << out;
  EXPECT_NE(out.find("5873 (palette 2, cut"), std::string::npos) << out;
  EXPECT_NE(out.find("pops:    0 ticks"), std::string::npos) << out;
  EXPECT_NE(out.find("\nclean\n"), std::string::npos) << out;
  EXPECT_EQ(Read(flags).find(" pop "), std::string::npos) << Read(flags);
  std::string cleanup = "rm -rf " + std::string(dir);
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// With --check, a stretch that is not clean makes the tool exit with 1 and name the reason. Ticks
// 24500 to 24561 inclusive are the 62.
TEST(Scan, TheCheckFailsAStretchThatIsNotClean) {
  // Part two's last ticks fade to black: over a stretch of 62 ticks, 26 are
  // over 80% black, more than one in ten.
  char dir[] = "/tmp/varn_scan_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string out;
  EXPECT_EQ(RunScan({"varn_scan", "--modes", "vga", "--from", "24500", "--to", "24561", "--out",
                     std::string(dir) + "/flags.txt", "--check"},
                    &out),
            1)
      << out;
  EXPECT_NE(out.find("not clean: vga: 26 of 62 part-two ticks over 80% black\n"), std::string::npos) << out;
  std::string cleanup = "rm -rf " + std::string(dir);
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// Each of these is a bad option and exits with 2: an unknown mode, --from above --to, zero jobs,
// and an unknown flag. --help exits with 0 and prints its usage on standard output.
TEST(Scan, RejectsBadOptions) {
  std::string out;
  EXPECT_EQ(RunScan({"varn_scan", "--modes", "vga,ega"}, &out), 2);
  EXPECT_EQ(RunScan({"varn_scan", "--from", "10", "--to", "5"}, &out), 2);
  EXPECT_EQ(RunScan({"varn_scan", "--jobs", "0"}, &out), 2);
  EXPECT_EQ(RunScan({"varn_scan", "--bogus"}, &out), 2);
  EXPECT_EQ(RunScan({"varn_scan", "--help"}, &out), 0);
  EXPECT_NE(out.find("usage: varn_scan"), std::string::npos);
}

}  // namespace
