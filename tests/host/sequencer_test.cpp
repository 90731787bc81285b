#include <cmath>

#include "engine/entry.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"
#include "tests/host/host_fixture.h"

namespace {

using fake::M;
using fake::S;

class SequencerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    M.preVR = GlobalPreVR;  // the clock runs
  }
  // Commands issued after InitDemo, with runs of passes collapsed: "1 3 x9".
  std::string Commands(size_t from = 0) const {
    std::string out;
    std::string last;
    int repeat = 0;
    auto flush = [&] {
      if (last.empty()) return;
      out += (out.empty() ? "" : " ") + last + (repeat > 1 ? " x" + std::to_string(repeat) : "");
    };
    for (size_t i = from; i < S.commands.size(); i++) {
      std::string item = std::to_string(S.commands[i]);
      if ((S.commands[i] == CMD_RUN_PART1 || S.commands[i] == CMD_RUN_PART2) && i + 1 < S.commands.size() &&
          S.commands[i + 1] == CMD_SYNC) {
        item += "+3";
        i++;
      }
      if (item == last) {
        repeat++;
      } else {
        flush();
        last = item;
        repeat = 1;
      }
    }
    flush();
    return out;
  }
  // FrameNumber of every pass of one command.
  std::vector<int32_t> FrameNumbers(int command) const {
    std::vector<int32_t> v;
    for (size_t i = 0; i < S.commands.size(); i++)
      if (S.commands[i] == command) v.push_back(S.mailboxes[i].FrameNumber);
    return v;
  }
};

TEST_F(SequencerTest, InitDemoCommandsByConfiguration) {
  struct Case {
    int vga, svga, fuzzy;
    std::vector<int> commands;
  } cases[] = {
      {1, 0, 0, {0}},
      {0, 0, 1, {0, 9}},
      {0, 1, 1, {0, 11, 9}},
      {0, 1, 0, {0, 11}},
  };
  for (auto& c : cases) {
    SetUp();
    VGA = c.vga, SVGA = c.svga, FUZZY = c.fuzzy;
    S.block.ExtraPixels = 384;
    S.block.LinearBase = 0x12340000;
    if (!c.vga) VESABuffer = &S.block;
    MailToASM.Frame = 77;
    MailToASM.FrameNumber = 5;
    InitDemo();
    EXPECT_EQ(S.commands, c.commands);
    EXPECT_EQ(M.Log(" "), "Start 0 InitPourrave Init_Blobs" + std::string(c.commands.size() > 1 ? " Start " : "") +
                              (c.commands.size() > 1 ? std::to_string(c.commands[1]) : "") +
                              (c.commands.size() > 2 ? " Start " + std::to_string(c.commands[2]) : ""));
    const VARN_INFOS& first = S.mailboxes[0];
    EXPECT_EQ(first.VideoMode, 0);
    EXPECT_EQ(first.AntiAliasing, 1);
    EXPECT_EQ(first.ScreenOffset, 0);
    EXPECT_EQ(first.Frame, 0);
    EXPECT_EQ(first.FrameNumber, 0);
    EXPECT_EQ(first.LFBAddy, 0);
    EXPECT_EQ(first.Mouse, 1);
    EXPECT_EQ(first.Blob_Ok, 0);
    EXPECT_EQ(first.Do_Blob, 1);
    EXPECT_EQ(first.BlbVtxAddy, Static_Vertex);
    EXPECT_EQ(first.BlbPolys, Static_Polys);
    EXPECT_EQ(first.BlbNormals, Static_Normals);
    for (size_t i = 1; i < S.mailboxes.size(); i++) {
      EXPECT_EQ(S.mailboxes[i].ScreenOffset, 384);
      EXPECT_EQ(S.mailboxes[i].LFBAddy, 0x12340000);
      EXPECT_EQ(S.mailboxes[i].Blob_Ok, 1);
    }
    EXPECT_EQ(MailToASM.Blob_Ok, 1);
    EXPECT_EQ(B_Rot, 0.0f);  // reset after the mesher's set-up
  }
}

TEST_F(SequencerTest, WholeShowInOrder) {
  // Esc about a second into the end pictures.
  M.keyTimeline[19296 + 2999 + 70] = 0x01;
  InitDemo();
  LaunchDemo();
  EXPECT_EQ(Commands(), "0 1+3 x19297 18 19+3 x3000 20 x73 4");
  EXPECT_EQ(M.Log(), "Start 0 InitPourrave Init_Blobs Effect0 Start 18 Start 4");
  // Each part's first pass runs with 0, then one tick per pass at 70 Hz.
  auto p1 = FrameNumbers(CMD_RUN_PART1);
  auto p2 = FrameNumbers(CMD_RUN_PART2);
  auto end = FrameNumbers(CMD_RUN_ENDING);
  for (size_t i = 0; i < p1.size(); i++) ASSERT_EQ(p1[i], static_cast<int32_t>(i));
  for (size_t i = 0; i < p2.size(); i++) ASSERT_EQ(p2[i], static_cast<int32_t>(i));
  for (size_t i = 0; i < end.size(); i++) ASSERT_EQ(end[i], static_cast<int32_t>(i));
  // The end pictures: one pass per refresh.
  std::vector<uint64_t> endClock;
  for (size_t i = 0; i < S.commands.size(); i++)
    if (S.commands[i] == CMD_RUN_ENDING) endClock.push_back(S.retraces[i]);
  for (size_t i = 1; i < endClock.size(); i++) ASSERT_EQ(endClock[i], endClock[i - 1] + 1);
}

TEST_F(SequencerTest, FrameNumberAtOtherRefreshRates) {
  struct Case {
    uint32_t rate;
    std::vector<int32_t> first;
  } cases[] = {
      {70000, {0, 1, 2, 3, 4, 5, 6, 7}},
      // (frames + 1) * 7 / 6: a tick is skipped every sixth refresh.
      {60000, {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14}},
      // Faster than the tick: passes wait for it, never repeat it.
      {144000, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (auto& c : cases) {
    SetUp();
    RefreshRate = c.rate;
    S.part1Frame = [](int32_t) { return 0; };
    M.keyTimeline[100] = 0x01;
    InitDemo();
    LaunchDemo();
    auto fn = FrameNumbers(CMD_RUN_PART1);
    ASSERT_GE(fn.size(), c.first.size());
    EXPECT_EQ(std::vector<int32_t>(fn.begin(), fn.begin() + c.first.size()), c.first) << c.rate;
    // Each pass runs with the value computed from the clock at its start.
    for (size_t i = 1; i < fn.size(); i++) {
      size_t at = 0;
      for (size_t k = 0, n = 0; k < S.commands.size(); k++)
        if (S.commands[k] == CMD_RUN_PART1 && n++ == i) at = k;
      EXPECT_EQ(fn[i], PartFrameNumber(static_cast<uint32_t>(S.retraces[at]), 0, c.rate))
          << c.rate << " pass " << i;
    }
  }
}

TEST_F(SequencerTest, FrameNumberFormula) {
  struct Case {
    uint32_t count, first, rate;
    int32_t want;
  } cases[] = {
      {0, 0, 70000, 1},           // a pass within the part's first refresh
      {0, 0, 60000, 1},
      {0, 0, 71000, 0},           // above 70 Hz
      {0, 0, 35001, 1},
      {9, 0, 70000, 10},
      {9, 0, 60000, 11},          // 10 * 7 / 6
      {69999, 0, 250000, 19600},  // 70000 * 70000 overflows 32 bits
      {0x10, 0xFFFFFFF0u, 70000, 0x21},  // the count wraps
  };
  for (auto& c : cases) EXPECT_EQ(PartFrameNumber(c.count, c.first, c.rate), c.want) << c.count << " " << c.rate;
}

TEST_F(SequencerTest, SlowPassesNeverWait) {
  // Every engine pass takes three refreshes.
  S.onStart = [](int command) {
    if (command == CMD_RUN_PART1)
      for (int i = 0; i < 3; i++) M.Advance();
  };
  S.part1Frame = [](int32_t fn) { return fn >= 30 ? 9648 : 0; };
  S.part2Frame = [](int32_t) { return 2999; };
  M.keyTimeline[1000] = 0x01;
  InitDemo();
  LaunchDemo();
  auto fn = FrameNumbers(CMD_RUN_PART1);
  EXPECT_EQ(fn, (std::vector<int32_t>{0, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31}));
  // Part one took exactly the engine's refreshes: nothing waited between.
  std::vector<uint64_t> clock;
  for (size_t i = 0; i < S.commands.size(); i++)
    if (S.commands[i] == CMD_RUN_PART1) clock.push_back(S.retraces[i]);
  ASSERT_EQ(clock.size(), fn.size());
  for (size_t i = 1; i < clock.size(); i++) EXPECT_EQ(clock[i], clock[i - 1] + 3) << "pass " << i;
}

TEST_F(SequencerTest, MetaballWindow) {
  // The engine reports a frame per tick from 6480 on.
  S.part1Frame = [](int32_t fn) { return 6480 + fn; };
  M.keyTimeline[640] = 0x01;
  InitDemo();
  LaunchDemo();
  ASSERT_FALSE(S.blobPasses.empty());
  EXPECT_EQ(S.blobPasses.front(), 6491);
  EXPECT_EQ(S.blobPasses.back(), 7099);
  EXPECT_EQ(S.blobPasses.size(), 7099u - 6491u + 1u);
  // Each build uses the previous metaball pass's time; 0.0 for the first.
  EXPECT_EQ(S.blobTimes[0], 0.0f);
  EXPECT_EQ(S.blobTimes[1], static_cast<float>(1 * 0.0094));
  EXPECT_EQ(S.blobTimes[2], static_cast<float>(2 * 0.0094));
  EXPECT_EQ(S.blobTimes.back(), static_cast<float>((7098 - 6490) * 0.0094));
  // Do_Blob and the mesh counts at each command 1.
  for (size_t i = 0; i < S.commands.size(); i++) {
    if (S.commands[i] != CMD_RUN_PART1) continue;
    const VARN_INFOS& m = S.mailboxes[i];
    const bool blob = m.Frame > 6490 && m.Frame < 7100;
    ASSERT_EQ(m.Do_Blob, blob ? 0 : 1) << m.Frame;
    if (blob) {
      ASSERT_EQ(m.BlbVtxNumber, 123);
      ASSERT_EQ(m.BlbPolysNumber, 45);
    }
  }
}

TEST_F(SequencerTest, EscInEachSection) {
  struct Case {
    const char* label;
    std::function<void()> arrange;
    const char* commands;
  } cases[] = {
      {"Esc in part one", [] { M.keyTimeline[10] = 0x01; }, "0 1+3 x12 4"},  // two passes in the first refresh: FrameNumber 0, then 1
      {"Esc held through the intro's end",
       [] {
         S.intro = [] { M.port60 = 0x01; };
       },
       "0 1+3 4"},
      {"Esc released after the intro",
       [] {
         S.intro = [] { M.port60 = 0x81; };
         S.part1Frame = [](int32_t fn) { return fn >= 2 ? 9648 : 0; };
         M.keyTimeline[20] = 0x01;
       },
       "0 1+3 x3 18 19+3 x21 4"},
      {"Esc in part two",
       [] {
         S.part1Frame = [](int32_t) { return 9648; };
         M.keyTimeline[5] = 0x01;
       },
       "0 1+3 18 19+3 x7 4"},
      {"Esc in the end pictures",
       [] {
         S.part1Frame = [](int32_t) { return 9648; };
         S.part2Frame = [](int32_t) { return 2999; };
         M.keyTimeline[3] = 0x01;
       },
       "0 1+3 18 19+3 20 x4 4"},
  };
  for (auto& c : cases) {
    SetUp();
    c.arrange();
    InitDemo();
    LaunchDemo();
    EXPECT_EQ(Commands(), c.commands) << c.label;
  }
}

// The last picture waits for Esc while a key can still come; where none can,
// it ends by itself once it has stood for a display frame (the call with
// FrameNumber 560 leaves it as it stays).
TEST_F(SequencerTest, TheLastPictureEndsByItselfWhenNoKeyCanCome) {
  struct Case {
    const char* label;
    bool noMoreKeys;
    uint64_t escAt;  // 0: no Esc
    bool stoppedByEsc;
    int32_t lastFrameNumber;  // of the last command 20; -1: only above 560
  } cases[] = {
      {"no key can come", true, 0, false, 560},
      {"no key can come, Esc before the last picture", true, 200, true, -1},
      {"a key can come", false, 2000, true, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    S.part1Frame = [](int32_t) { return 9648; };
    S.part2Frame = [](int32_t) { return 2999; };
    M.noMoreKeys = c.noMoreKeys;
    if (c.escAt) M.keyTimeline[c.escAt] = 0x01;
    InitDemo();
    LaunchDemo();
    const std::vector<int32_t> endings = FrameNumbers(CMD_RUN_ENDING);
    ASSERT_FALSE(endings.empty()) << c.label;
    EXPECT_EQ(KeyPressed == 1, c.stoppedByEsc) << c.label;
    if (c.lastFrameNumber >= 0)
      EXPECT_EQ(endings.back(), c.lastFrameNumber) << c.label;
    else if (c.noMoreKeys)
      EXPECT_LT(endings.back(), 560) << c.label;
    else
      EXPECT_GT(endings.back(), 560) << c.label;
    EXPECT_EQ(S.commands.back(), CMD_CLOSE) << c.label;
  }
}

TEST_F(SequencerTest, VideoModesAroundTheSections) {
  ShortShow();
  InitDemo();
  LaunchDemo();
  EXPECT_EQ(M.Log().find("int10"), std::string::npos) << "VGA: no mode set in the show";

  SetUp();
  ShortShow();
  VGA = 0, SVGA = 1;
  S.block.Mode = 0x4100;
  VESABuffer = &S.block;
  InitDemo();
  LaunchDemo();
  EXPECT_EQ(M.Log(), "Start 0 InitPourrave Init_Blobs Start 11 Effect0 int10 4F02 4100 int10 0013 Start 18 Start 4");
}

}  // namespace
