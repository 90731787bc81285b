/*
 * Tests the host's frame clock. One pass of the three retrace callbacks raises FrameCount by one
 * and forwards to any hooks set. The music sync callback acts only on parameter 0x42. WaitFrame
 * waits exactly one retrace. UpdateInfo reads the fake play status and exits with 255 when the
 * library fails.
 */
#include "tests/host/host_fixture.h"

namespace {

using fake::M;

using FrameClockTest = HostTest;

// Plain globals, because the hooks are function pointers with no captured state.
int pre = 0, post = 0, in = 0, synchro = 0;
void CountPre() { pre++; }
void CountPost() { post++; }
void CountIn() { in++; }
void CountSynchro() { synchro++; }

TEST_F(FrameClockTest, CallbacksCountAndCallOnlySetHooks) {
  GlobalPreVR();
  GlobalPostVR();
  GlobalInVR();
  EXPECT_EQ(FrameCount.load(), 1u);

  pre = post = in = 0;
  PreVR = CountPre;
  PostVR = CountPost;
  InVR = CountIn;
  GlobalPreVR();
  GlobalPostVR();
  GlobalInVR();
  // The fixture's SetUp does not clear the hooks, so the test clears them.
  PreVR = PostVR = InVR = nullptr;
  EXPECT_EQ(FrameCount.load(), 2u);
  EXPECT_EQ(pre + post + in, 3);
}

TEST_F(FrameClockTest, SyncKeepsOnlyParameter42) {
  SyncPosition = 0;
  SyncRow = 0;
  synchro = 0;
  Synchro = CountSynchro;
  SyncCallback(0x41, 3, 4);
  SyncCallback(0x43, 5, 6);
  SyncCallback(0x00, 7, 8);
  EXPECT_EQ(SyncPosition.load(), 0u);
  EXPECT_EQ(SyncRow.load(), 0u);
  EXPECT_EQ(synchro, 0);
  SyncCallback(0x42, 9, 10);
  EXPECT_EQ(SyncPosition.load(), 9u);
  EXPECT_EQ(SyncRow.load(), 10u);
  EXPECT_EQ(synchro, 1);
  Synchro = nullptr;
  // With no Synchro hook, a 0x42 sync still records its row.
  SyncCallback(0x42, 11, 12);
  EXPECT_EQ(SyncRow.load(), 12u);
}

TEST_F(FrameClockTest, WaitFrameWaitsForTheNextChange) {
  // As the fake's pre-retrace callback, GlobalPreVR makes each Advance raise FrameCount.
  M.preVR = GlobalPreVR;
  // Just after a change it still waits a whole refresh: one pass per refresh.
  M.Advance();
  for (int i = 0; i < 5; i++) {
    uint64_t before = M.retrace;
    uint32_t count = FrameCount.load();
    WaitFrame();
    EXPECT_EQ(M.retrace, before + 1);
    EXPECT_EQ(FrameCount.load(), count + 1);
  }
}

TEST_F(FrameClockTest, UpdateInfoAndDisplayInfos) {
  UpdateInfo();
  EXPECT_EQ(Position, 0x12u);
  EXPECT_EQ(Pattern, 0x34u);
  EXPECT_EQ(Row, 0x3Fu);
  EXPECT_EQ(SyncInfo, 0x42);
  DisplayInfos(1, 0x2A, 0x3F, 0x42);
  // A negative sync value leaves the Sync field out.
  DisplayInfos(1, 2, 3, -1);
  EXPECT_EQ(M.console, "Pos 01, Patt 2A, Row 3F, Sync 42\rPos 01, Patt 02, Row 03\r");

  // Makes the status call fail with error 3, which shows in the message checked below.
  M.failing.insert("MIDASgetPlayStatus");
  EXPECT_THROW(
      try { UpdateInfo(); } catch (const pc::Exit& e) {
        EXPECT_EQ(e.status, 255);
        throw;
      },
      pc::Exit);
  EXPECT_NE(M.console.find("MIDAS error: fake error 3\n"), std::string::npos);
}

}  // namespace
