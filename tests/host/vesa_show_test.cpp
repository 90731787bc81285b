// The program with its VESA options on the headless machine, whole: the
// start-up's messages on cards that lack the mode or the memory, the video
// modes around the sections, and whole shows in each VESA output. Under the
// sanitizers this checks that no presentation writes outside the frame
// buffer it was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/demo.h"
#include "host/frame_clock.h"
#include "host/options.h"
#include "host/startup.h"
#include "host/vesa.h"
#include "intro/intro.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "sound/midas.h"

namespace {

const std::string kHeading = "\xFE DEMO ERROR \xCD\x10\n";

struct Outcome {
  int status = 0;  // as DOS keeps it
  std::string console;
};

// The program on a fresh machine, from the folder that holds the music, with
// its globals as at load. `getch` answers the key reads; `prepare` runs on
// the fresh machine before the program (keys, hooks).
Outcome RunVarn(const pc::hl::Config& config, std::vector<std::string> args, std::vector<int> getch = {},
                const std::function<void()>& prepare = {}) {
  pc::hl::start(config);
  pc::hl::getch_script(std::move(getch));
  if (prepare) prepare();
  ResetOptions();
  FrameCount.store(0);
  RefreshRate = 0;
  MailToASM = {};
  KeyPressed = 0;
  FirstFrame = 0;
  VESABuffer = nullptr;
  Module = nullptr;
  DunokaVESABuffer = {};
  LFBMapped = 0;
  // The intro reads its statics and work area before writing them.
  std::memset(PaletteVaretumi, 0, kWorkAreaSize);
  Intro = IntroStatics{};
  Outcome out;
  if (chdir(VARN_DIR) != 0) ADD_FAILURE() << "no folder " << VARN_DIR;
  args.insert(args.begin(), "varn");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  try {
    out.status = VarnMain(static_cast<int>(argv.size()), argv.data()) & 0xFF;
  } catch (const pc::Exit& e) {
    out.status = e.status & 0xFF;
  }
  out.console = pc::hl::console();
  return out;
}

// The video BIOS mode sets issued so far: 0x03, 0x13, or the 4F02h mode.
std::vector<uint32_t> ModeSets() {
  std::vector<uint32_t> sets;
  for (const pc::hl::IntCall& c : pc::hl::interrupts()) {
    if (c.intno != 0x10) continue;
    const uint32_t ax = c.eax & 0xFFFF;
    if (ax == 0x4F02)
      sets.push_back(c.ebx & 0xFFFF);
    else if (ax == 0x0003 || ax == 0x0013)
      sets.push_back(ax);
  }
  return sets;
}

TEST(VesaShow, CardWithoutTheModeStopsBeforeAnyModeChange) {
  pc::hl::Config config;
  // 640x400 only in 32 bits, 640x480 in 8: nothing matches 640x400x8.
  config.card.modes = {pc::vesa_mode(0x110, 640, 400, 32), pc::vesa_mode(0x101, 640, 480, 8)};
  const Outcome out = RunVarn(config, {"-vesa"});
  EXPECT_EQ(out.status, 255);
  EXPECT_EQ(out.console, kHeading +
                             "The requested 640*400*8 Bits video mode cannot be accessed! Try and run some\n"
                             "VESA BIOS EXTENDER like Scitech's UNIVBE before launching this program again.\n");
  EXPECT_TRUE(ModeSets().empty());
  EXPECT_EQ(pc::hl::video_mode(), 0x03);
  EXPECT_EQ(pc::hl::dos_blocks(), 0u);

  // A machine without a VBE BIOS at all gives the same answer.
  config.card.vbe = false;
  const Outcome none = RunVarn(config, {"-vesa"});
  EXPECT_EQ(none.status, 255);
  EXPECT_EQ(none.console, out.console);
  EXPECT_TRUE(ModeSets().empty());
}

// 1 MB and a 640x400x32 mode of 2,560-byte lines: one page of 1,000 KB.
pc::hl::Config OnePageCard() {
  pc::hl::Config config;
  config.card.memory = 1u << 20;
  config.card.modes = {pc::vesa_mode(0x121, 640, 400, 32, 2560)};
  return config;
}

const std::string kTwoPageWarning = kHeading +
                                    "There is not enough memory on your video card to allocate 2 video pages\n"
                                    "           (Your memory = 1024Kb - Memory for 1 page = 1000Kb)\n"
                                    "This can lead to nasty flickering in animation...\n"
                                    "Press Esc to quit or any other key to continue\n";

TEST(VesaShow, TwoPageWarning) {
  // Esc: nothing more happens, and no mode is set.
  const Outcome quit = RunVarn(OnePageCard(), {"-vesa", "-fuzzy"}, {27});
  EXPECT_EQ(quit.status, 255);
  EXPECT_EQ(quit.console, kTwoPageWarning);
  EXPECT_TRUE(ModeSets().empty());

  // Any other key goes on in that mode. Esc held from tick 5 ends the intro,
  // and part one draws one antialiased 640x400 frame before the show ends.
  const Outcome on = RunVarn(OnePageCard(), {"-fuzzy", "-vesa"}, {'x'}, [] { pc::hl::key(0x01, 5); });
  EXPECT_EQ(on.status, 0);
  EXPECT_EQ(on.console, kTwoPageWarning + "Initializing MIDAS Sound System\nLoading music\n");
  ASSERT_NE(VESABuffer, nullptr);
  EXPECT_EQ(VESABuffer->Mode, 0x4121);
  EXPECT_EQ(VESABuffer->ExtraPixels, 0);
  const std::vector<uint32_t> sets = ModeSets();
  ASSERT_FALSE(sets.empty());
  EXPECT_EQ(sets.front(), 0x4121u);
  EXPECT_EQ(std::count(sets.begin(), sets.end(), 0x4121u), 2) << "at start-up and after the intro";
  EXPECT_EQ(pc::hl::getch_left(), 0u);
}

TEST(VesaShow, ModeLargerThanVideoMemoryShowsWhatFits) {
  // 512 KB and a mode whose page is 1,000 KB: the warning says so, and part
  // one shows the rows that fit instead of writing past the card.
  pc::hl::Config config = OnePageCard();
  config.card.memory = 512u << 10;
  const Outcome on = RunVarn(config, {"-vesa", "-fuzzy"}, {' '}, [] { pc::hl::key(0x01, 5); });
  EXPECT_EQ(on.status, 0);
  EXPECT_NE(on.console.find("(Your memory = 512Kb - Memory for 1 page = 1000Kb)"), std::string::npos) << on.console;
}

TEST(VesaShow, ChangeVideoModeKeepsTheClock) {
  pc::hl::Config config;
  config.card.modes = {pc::vesa_mode(0x101, 640, 480, 8)};
  pc::hl::start(config);
  DunokaVESABuffer = {};
  LFBMapped = 0;
  FrameCount.store(0);
  RefreshRate = 70000;
  MIDASstartup();
  ASSERT_TRUE(MIDASdetectSoundCard());
  ASSERT_TRUE(MIDASinit());
  ASSERT_TRUE(MIDASsetTimerCallbacks(RefreshRate, TRUE, GlobalPreVR, GlobalPostVR, GlobalInVR));
  struct Case {
    int w, h, bits, vga, result, mode;
  } cases[] = {
      {640, 400, 8, 0, -5, 0x03},  // no such mode: the clock still runs
      {640, 480, 8, 0, 0, 0x101},
      {320, 200, 8, 1, 0, 0x13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeVideoMode(c.w, c.h, c.bits, c.vga), c.result) << c.w << "x" << c.h;
    EXPECT_EQ(pc::hl::video_mode(), c.mode) << c.w << "x" << c.h;
    const uint32_t before = FrameCount.load();
    pc::hl::advance(5);
    EXPECT_EQ(FrameCount.load(), before + 5) << c.w << "x" << c.h;
  }
  EXPECT_TRUE(MIDASremoveTimerCallbacks());
  EXPECT_TRUE(MIDASclose());
}

// Where the show stood at each change of the visible mode after the set-up.
struct ModeChange {
  int mode;
  int32_t frame;  // the mailbox's Frame
};

size_t Lit(const pc::Screen& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.rgb.size(); i += 3) n += (s.rgb[i] | s.rgb[i + 1] | s.rgb[i + 2]) != 0;
  return n;
}

// A whole show followed from the retraces: the mode changes, samples of the
// screen in part one, one end picture, and Esc 400 retraces into the end
// pictures. In part one each retrace counts `stride` display frames, so the
// engine draws every stride-th tick and catches up the others.
struct WholeShow {
  int vesaMode = 0;  // the VBE mode number that part one shows
  int stride = 1;
  std::vector<ModeChange> changes;
  std::vector<pc::Screen> partOne;
  pc::Screen ending;
  int32_t partOneLast = 0;  // Frame at part one's last retrace
  bool partTwoRan = false;
  uint64_t escAt = 0;

  void Hook() {
    const int mode = pc::hl::video_mode();
    const uint64_t now = pc::retraces();
    if (MailToASM.Blob_Ok != 1) return;  // start-up
    if (changes.empty() || changes.back().mode != mode) changes.push_back({mode, MailToASM.Frame});
    if (mode == vesaMode) {
      partOneLast = MailToASM.Frame;
      FrameCount.fetch_add(static_cast<uint32_t>(stride - 1));
      if (now % 1000 == 0) partOne.push_back(pc::hl::screen());
    }
    // Mode 13h after the VESA mode: part two, then the end pictures.
    if (mode != 0x13 || changes.size() < 2 || changes[changes.size() - 2].mode != vesaMode) return;
    if (MailToASM.Frame < 2999) partTwoRan = true;
    if (partTwoRan && MailToASM.Frame >= 2999 && escAt == 0) {
      escAt = now + 400;
      pc::hl::key(0x01, escAt);
    }
    if (escAt != 0 && now + 50 == escAt) ending = pc::hl::screen();
  }
};

// Part one drawn on every stride-th tick (every tick would take minutes per
// show under the sanitizers); part two and the end pictures on every tick.
constexpr int kStride = 4;

struct Output {
  std::vector<std::string> args;
  int vesaMode, width, height;
};

void PrintTo(const Output& o, std::ostream* os) {
  for (const std::string& a : o.args) *os << a << " ";
}

class WholeShowTest : public ::testing::TestWithParam<Output> {};

// One test per output, so that they can run side by side.
INSTANTIATE_TEST_SUITE_P(VesaShow, WholeShowTest,
                         ::testing::Values(Output{{"-vesa"}, 0x100, 640, 400}, Output{{"-fuzzy"}, 0x10F, 320, 200},
                                           Output{{"-vesa", "-fuzzy"}, 0x121, 640, 400}),
                         [](const ::testing::TestParamInfo<Output>& info) {
                           std::string name;
                           for (const std::string& a : info.param.args) name += a.substr(1);
                           return name;
                         });

TEST_P(WholeShowTest, InTheVesaModeFromPartOneToItsEnd) {
  const Output& c = GetParam();
  const std::string label = c.args.size() == 1 ? c.args[0] : c.args[0] + " " + c.args[1];
  WholeShow show;
  show.vesaMode = c.vesaMode;
  show.stride = kStride;
  const Outcome out = RunVarn({}, c.args, {}, [&] { pc::add_retrace_hook([&] { show.Hook(); }); });
  EXPECT_EQ(out.status, 0) << label;
  EXPECT_EQ(out.console, "Initializing MIDAS Sound System\nLoading music\n") << label;
  ASSERT_NE(VESABuffer, nullptr) << label;
  const uint32_t m = static_cast<uint32_t>(c.vesaMode | 0x4000);
  EXPECT_EQ(static_cast<uint32_t>(VESABuffer->Mode), m) << label;
  // Measured in the VESA mode; the engine's start-up screen and the intro
  // in mode 13h; the VESA mode again for part one, mode 13h for part two.
  EXPECT_EQ(ModeSets(), (std::vector<uint32_t>{m, 0x03, 0x13, 0x13, m, 0x13, 0x03})) << label;
  // After the set-up: the intro in mode 13h, part one in the VESA mode from
  // its first pass to its last, parts two and the end pictures in mode 13h.
  std::vector<int> modes;
  for (const ModeChange& ch : show.changes) modes.push_back(ch.mode);
  EXPECT_EQ(modes, (std::vector<int>{0x13, c.vesaMode, 0x13})) << label;
  if (modes.size() == 3) {
    EXPECT_LE(show.changes[1].frame, 1) << label;
  }
  EXPECT_GE(show.partOneLast, 9648 - kStride) << label;
  EXPECT_TRUE(show.partTwoRan) << label;
  EXPECT_NE(show.escAt, 0u) << label << ": the end pictures never came";
  ASSERT_GE(show.partOne.size(), 3u) << label;
  size_t lit = 0;
  for (const pc::Screen& s : show.partOne) {
    EXPECT_EQ(s.width, c.width) << label;
    EXPECT_EQ(s.height, c.height) << label;
    lit = std::max(lit, Lit(s));
  }
  EXPECT_GT(lit, static_cast<size_t>(c.width * c.height / 4)) << label;
  EXPECT_EQ(show.ending.width, 320) << label;
  EXPECT_GT(Lit(show.ending), 10000u) << label;
}

}  // namespace
