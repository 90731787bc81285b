/*
 * Drives the program's start-up through `Run` on the fake machine and checks three outputs: the
 * status `Run` returns, `M.Console` text, and `M.Log()`, the ordered record of library, BIOS and
 * port calls. The cases cover help and bad arguments, sound-device choice, fatal library errors,
 * an unmeasurable refresh rate, missing or small VESA modes, and when the frame clock starts.
 * Tests with several cases call `SetUp` again per case so each starts on a fresh fixture. Where a
 * run reaches the show, most tests call `ShortShow` first.
 */
#include "tests/host/host_fixture.h"

namespace {

using fake::M;
using fake::S;

// Usage text printed for `-h` and `/?`, and after the bad-argument line.
const char* const kUsage =
    "VARN V1.0\xE1  By  ZIRM\n"
    "Syntax:  VARN  [options]\n"
    "Options:      ( /option is also accepted )\n\n"
    "-? or -h      Display this little help\n"
    "-setup        Allow manual sound-device selection\n"
    "-vesa         Plays the demo in 640*400\n"
    "-fuzzy        Plays the demo in fuzzy mode\n"
    "\n"
    "Options parameters are case sensitive!\n";

// Log tail of every normal close: the sync callback is cleared before the module is stopped and
// freed, timer callbacks are removed before `MIDASclose`, then port 21 is written and text mode
// restored.
const char* const kShutdown =
    "MIDASsetMusicSyncCallback(null) MIDASstopModule MIDASfreeModule MIDASremoveTimerCallbacks MIDASclose "
    "out 21 B8 int10 0003";

using StartupTest = HostTest;

// Refresh measurement sits between a mode 13h set and a return to text mode, and the timer
// callbacks are installed with the measured 70000 only after `InitDemo` has run.
TEST_F(StartupTest, PlainRunInOrder) {
  ShortShow();
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(M.Log(),
            "setbuf MIDASstartup MIDASdetectSoundCard int10 0013 MIDASgetDisplayRefreshRate int10 0003 "
            "puts Initializing MIDAS Sound System MIDASinit puts Loading music MIDASloadModule vandrel2.xm "
            "Start 0 InitPourrave Init_Blobs int10 0013 MIDASsetTimerCallbacks 70000 1 MIDASplayModule "
            "MIDASsetMusicSyncCallback Effect0 Start 18 Start 4 " +
                std::string(kShutdown));
  EXPECT_EQ(M.console, "Initializing MIDAS Sound System\nLoading music\n");
  EXPECT_EQ(RefreshRate, 70000u);
}

// Each case returns -1 with only `setbuf` logged, so no library or video call happens. Two music
// names count as a bad argument; a 256-byte name gets its own message without the usage text.
TEST_F(StartupTest, HelpAndBadArgumentTouchNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string console;
  } cases[] = {
      {{"-h"}, kUsage},
      {{"/?"}, kUsage},
      {{"-nope"}, std::string("\xFE ERROR: Bad argument \xFE\n") + kUsage},
      {{"a.xm", "b.xm"}, std::string("\xFE ERROR: Bad argument \xFE\n") + kUsage},
      {{std::string(256, 'n')}, "\xFE ERROR: Music file name longer than 255 bytes \xFE\n"},
  };
  for (auto& c : cases) {
    SetUp();
    EXPECT_EQ(Run(c.args), -1) << c.args[0];
    EXPECT_EQ(M.console, c.console) << c.args[0];
    EXPECT_EQ(M.Log(), "setbuf") << c.args[0];
  }
}

// When detection finds nothing or `-setup` is given, `MIDASconfig` runs. Leaving it ends with
// status 1 and "User exit!". A configuration error, or an earlier detection error still pending,
// goes to text mode, `MIDASclose` and exit 255, for which `Run` returns 1255.
TEST_F(StartupTest, SoundDeviceChoice) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    bool detectFinds, detectFails, configConfirms, configFails;
    int status;
    const char* logStart;
    const char* console;
  } cases[] = {
      {"only the silent device: set-up, confirmed", {}, false, false, true, false, 0,
       "setbuf MIDASstartup MIDASdetectSoundCard MIDASconfig int10 0013", "Initializing MIDAS Sound System\n"},
      {"only the silent device: set-up left", {}, false, false, false, false, 1,
       "setbuf MIDASstartup MIDASdetectSoundCard MIDASconfig", "User exit!\n"},
      {"-setup skips detection", {"-setup"}, true, false, true, false, 0, "setbuf MIDASstartup MIDASconfig int10 0013",
       "Initializing MIDAS Sound System\n"},
      {"-setup left", {"-setup"}, true, false, false, false, 1, "setbuf MIDASstartup MIDASconfig", "User exit!\n"},
      {"set-up fails with an error", {"-setup"}, true, false, false, true, 1255,
       "setbuf MIDASstartup MIDASconfig int10 0003 MIDASclose exit 255", "MIDAS error: fake error 3\n"},
      {"detection fails, set-up left: the error is still pending", {}, false, true, false, false, 1255,
       "setbuf MIDASstartup MIDASdetectSoundCard MIDASconfig int10 0003 MIDASclose exit 255",
       "MIDAS error: fake error 3\n"},
  };
  for (auto& c : cases) {
    SetUp();
    ShortShow();
    M.detectFinds = c.detectFinds;
    M.detectFails = c.detectFails;
    M.configConfirms = c.configConfirms;
    M.configFails = c.configFails;
    EXPECT_EQ(Run(c.args), c.status) << c.label;
    // `rfind(x, 0) == 0` is a prefix test: only the start of the log and console are fixed per
    // case.
    EXPECT_EQ(M.Log().rfind(c.logStart, 0), 0u) << c.label << ": " << M.Log();
    EXPECT_EQ(M.console.rfind(c.console, 0), 0u) << c.label << ": " << M.console;
  }
}

// Each listed call is failed in turn with error 17. The run must stop right after that call, with
// the same error path as a failed configuration.
TEST_F(StartupTest, EveryLaterLibraryFailureIsFatal) {
  const char* calls[] = {"MIDASinit",          "MIDASloadModule",     "MIDASsetTimerCallbacks",
                         "MIDASplayModule",    "MIDASsetMusicSyncCallback", "MIDASsetMusicSyncCallback(null)",
                         "MIDASstopModule",    "MIDASfreeModule",     "MIDASremoveTimerCallbacks",
                         "MIDASclose"};
  for (const char* call : calls) {
    SetUp();
    ShortShow();
    M.failing.insert(call);
    M.errorOnFailure = 17;
    EXPECT_EQ(Run({}), 1255) << call;
    const std::string log = M.Log();
    // Text mode, the message, close, status 255; the interrupt mask is not
    // written back.
    EXPECT_NE(log.find(std::string(call) + " int10 0003 MIDASclose exit 255"), std::string::npos) << log;
    // The error path skips the normal close, so the port 21 write from `kShutdown` never appears.
    EXPECT_EQ(log.find("out 21"), std::string::npos) << call;
    EXPECT_NE(M.console.find("MIDAS error: fake error 17\n"), std::string::npos) << call;
  }
}

TEST_F(StartupTest, MissingModuleIsReportedAfterTheTwoLines) {
  M.failing.insert("MIDASloadModule");
  EXPECT_EQ(Run({"nothere.xm"}), 1255);
  EXPECT_EQ(M.console, "Initializing MIDAS Sound System\nLoading music\nMIDAS error: fake error 3\n");
  // Without "Start 0" in the log, `InitDemo` was never reached.
  EXPECT_EQ(M.Log().find("Start 0"), std::string::npos);
}

// A measured rate of 0 prints the warning and waits on `getch`: Esc (27) returns -1 after
// restoring text mode.
TEST_F(StartupTest, UnmeasurableRefreshWarns) {
  const std::string warning =
      "Warning! Unable to synchronize to display refresh!\nThis can lead to problems in music output and "
      "flickering.\nThis usually happens only when running under Windows 95 - please consider\nrunning DOS "
      "programs in DOS instead.\nPress Esc to quit or any other key to continue\n";
  M.refreshRate = 0;
  M.keys = {27};
  EXPECT_EQ(Run({"-fuzzy"}), -1);
  EXPECT_EQ(M.console, warning);
  EXPECT_NE(M.Log().find("MIDASgetDisplayRefreshRate int10 0003 getch"), std::string::npos) << M.Log();

  // Any other key continues, and `RefreshRate` falls back to 70000, which is also the rate given
  // to the timer callbacks.
  SetUp();
  ShortShow();
  M.refreshRate = 0;
  M.keys = {'x'};
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(M.console, warning + "Initializing MIDAS Sound System\nLoading music\n");
  EXPECT_EQ(RefreshRate, 70000u);
  EXPECT_NE(M.Log().find("MIDASsetTimerCallbacks 70000 1"), std::string::npos);
}

TEST_F(StartupTest, VesaModeNotFound) {
  // Every negative result from `GetVESABuffer`, -9 through -1, gives the same message and status
  // -1, with no mode set.
  for (intptr_t code = -9; code <= -1; code++) {
    SetUp();
    S.vesaResult = code;
    EXPECT_EQ(Run({"-vesa"}), -1);
    EXPECT_EQ(M.console,
              "\xFE DEMO ERROR \xCD\x10\n"
              "The requested 640*400*8 Bits video mode cannot be accessed! Try and run some\n"
              "VESA BIOS EXTENDER like Scitech's UNIVBE before launching this program again.\n");
    EXPECT_EQ(M.Log(), "setbuf MIDASstartup MIDASdetectSoundCard GetVESABuffer 640 400 8");
  }
}

TEST_F(StartupTest, TwoPageWarning) {
  // 1<<20 bytes is 1024Kb; 2560*400 = 1,024,000 bytes is 1000Kb per page. Combined with `-fuzzy`,
  // `-vesa` asks for 32 bits.
  S.block.TotalMemory = 1 << 20;
  S.block.PageSize = 2560 * 400;
  S.block.Mode = 0x4112;
  M.keys = {27};
  EXPECT_EQ(Run({"-vesa", "-fuzzy"}), -1);
  EXPECT_EQ(M.console,
            "\xFE DEMO ERROR \xCD\x10\n"
            "There is not enough memory on your video card to allocate 2 video pages\n"
            "           (Your memory = 1024Kb - Memory for 1 page = 1000Kb)\n"
            "This can lead to nasty flickering in animation...\n"
            "Press Esc to quit or any other key to continue\n");
  EXPECT_EQ(M.Log(), "setbuf MIDASstartup MIDASdetectSoundCard GetVESABuffer 640 400 32 getch");

  // Any other key goes on in that mode.
  SetUp();
  ShortShow();
  S.block.TotalMemory = 1 << 20;
  S.block.PageSize = 2560 * 400;
  S.block.Mode = 0x4112;
  M.keys = {' '};
  // After the key, mode 0x4112 is set before the refresh measurement.
  EXPECT_EQ(Run({"-vesa", "-fuzzy"}), 0);
  EXPECT_NE(M.Log().find("getch int10 4F02 4112 MIDASgetDisplayRefreshRate int10 0003"), std::string::npos)
      << M.Log();
}

TEST_F(StartupTest, VesaRunSetsModesAroundThePart) {
  ShortShow();
  S.block.Mode = 0x4101;
  EXPECT_EQ(Run({"-vesa"}), 0);
  // The VESA mode is set once before measuring and again after `Effect0`, before mode 13h for part
  // two.
  EXPECT_NE(M.Log().find("GetVESABuffer 640 400 8 int10 4F02 4101 MIDASgetDisplayRefreshRate"), std::string::npos)
      << M.Log();
  EXPECT_NE(M.Log().find("Effect0 int10 4F02 4101 int10 0013 Start 18"), std::string::npos) << M.Log();
  EXPECT_EQ(M.Log().find("getch"), std::string::npos);
}

// `FrameCount` is read when command 0 starts, inside `InitDemo`. It must still be 0 there, because
// the timer callbacks are installed only after `InitDemo`.
TEST_F(StartupTest, ClockRunsOnlyFromTheCallbacks) {
  ShortShow();
  uint32_t countAtInit = 99;
  S.onStart = [&](int command) {
    if (command == 0) countAtInit = FrameCount.load();
  };
  M.keyTimeline.clear();
  M.keyTimeline[40] = 0x01;
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(countAtInit, 0u);
  // Once installed, one count per refresh until they are removed.
  EXPECT_EQ(FrameCount.load(), M.retrace);
}

}  // namespace
