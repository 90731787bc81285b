#include "engine/pacing.h"

#include <gtest/gtest.h>

#include "engine/entry.h"
#include "engine/palette.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/state.h"
#include "engine/textures.h"
#include "engine/zspan.h"
#include "platform/machine.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

// A packed scene of 40 frames (camera, axes and two objects, one of them
// static) and a stream of 80 ticks, tick t showing polygon t.
struct Pacing : ::testing::Test {
  SceneSpec spec;
  Bytes file, stream;
  VARN_INFOS mail{};

  void SetUp() override {
    pc::hl::start();  // the fades load the DAC
    spec.frames = 40;
    spec.streams.resize(4);
    for (int f = 0; f < 40; ++f) {
      spec.streams[0].push_back({Key(static_cast<float>(f))});
      spec.streams[1].push_back({Key(1000.0f + f)});
      spec.streams[2].push_back({Key(2000.0f + f)});
    }
    spec.streams[3].push_back({Key(3000), 40});
    file = Build(spec);
    for (uint16_t t = 0; t < 80; ++t) {
      stream.u16(0xFFFF);
      stream.u16(t);
      stream.u16(0xFFFF);
    }
  }

  void TearDown() override { pc::hl::stop(); }

  // What command 0 (or 18) leaves for the running commands.
  void StartPart(bool part_one) {
    UseScene(file);
    ParseScene();
    for (int32_t& h : S.HoldCount) h = -1;
    S.VisibilityCursor = stream.b.data();
    S.VisibilityEnd = stream.b.data() + stream.size();
    S.MailboxPtr = &mail;
    SetScreenSize(0);
    S.DrawBuffer = S.BackBuffer;
    S.HalfRate = S.EventsOn = S.BlobOn = part_one ? 1 : 0;
    S.ZMode = part_one ? 0 : 1;
    LastFrameNumber = Part2LastFrameNumber = -1;
    Part2Active = 0;
    mail.Frame = -99;
  }

  int Ticks() const { return static_cast<int>((S.VisibilityCursor - stream.b.data()) / 6); }
  uint32_t Reads(uint32_t track) const { return (S.TrackCursor[track] - spec.stream_at[track]) / 48; }
};

TEST_F(Pacing, FirstCallDrawsExactlyOneTick) {
  StartPart(true);
  mail.FrameNumber = 0;
  S.ZMode = 1;
  RunPart1();
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(LastFrameNumber, 0);
  EXPECT_EQ(S.ZMode, 0);       // cleared before the drawn frame
  EXPECT_EQ(mail.Frame, -99);  // only catch-up ticks write it
  EXPECT_EQ(S.TickParity, 1);
  EXPECT_EQ(S.AnimFrame, 0);
  EXPECT_EQ(Reads(0), 1u);
  EXPECT_EQ(S.CamDistance, 0.0f);
  Start(CMD_SYNC, &mail);
  EXPECT_EQ(mail.Frame, 0);
}

TEST_F(Pacing, NoTickElapsedOnlyFades) {
  StartPart(true);
  mail.FrameNumber = 0;
  RunPart1();
  const int32_t wait = Part1FadeWait, frame = S.AnimFrame;
  RunPart1();
  EXPECT_EQ(Ticks(), 1);
  EXPECT_EQ(mail.Frame, -99);
  EXPECT_EQ(S.AnimFrame, frame);
  EXPECT_NE(Part1FadeWait, wait);
}

// n = 5 in part one: four catch-up ticks and one drawn; AnimFrame moves by 2
// or 3 by the parity it starts from, and the mailbox gets the catch-up values.
TEST_F(Pacing, CatchUpInPartOneByParity) {
  struct Case {
    int32_t parity, anim_after, frame_reported, parity_after;
  };
  for (Case c : {Case{0, 12, 11, 1}, Case{1, 13, 12, 0}}) {
    SCOPED_TRACE(c.parity);
    StartPart(true);
    mail.FrameNumber = 0;
    RunPart1();  // tick 0
    // Pretend the part is at animation frame 10 with the given phase.
    S.AnimFrame = 10;
    S.TickParity = c.parity;
    const int before = Ticks();
    mail.FrameNumber = 5;
    RunPart1();
    EXPECT_EQ(Ticks() - before, 5);
    EXPECT_EQ(S.AnimFrame, c.anim_after);
    EXPECT_EQ(S.TickParity, c.parity_after);
    EXPECT_EQ(mail.Frame, c.frame_reported);  // the last catch-up tick's value
    EXPECT_EQ(LastFrameNumber, 5);
  }
}

// The event script marks faces 966 and 1002 for the z-buffer at frames 278
// to 341. Active on a caught-up tick only, the event's clear request is
// served by the drawn frame, while its marks are gone before the drawn
// tick's own events run.
TEST_F(Pacing, EventOnACatchUpTickOnly) {
  constexpr int32_t kMark = 0x4242;
  struct Case {
    int32_t anim, parity, ticks;
    bool cleared;
  } cases[] = {
      {341, 1, 2, true},   // caught up at 341, drawn at 342
      {342, 0, 1, false},  // drawn at 342 only
      {340, 1, 1, true},   // drawn at 340, inside the range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anim);
    StartPart(true);
    mail.FrameNumber = 0;
    RunPart1();
    S.AnimFrame = c.anim;
    S.TickParity = c.parity;
    S.ZClearRequest = 0;
    S.ZBuffer[0] = kMark;
    mail.FrameNumber = c.ticks;
    RunPart1();
    EXPECT_EQ(S.ZBuffer[0], c.cleared ? kZClear : kMark);
    EXPECT_EQ(S.ZClearRequest, 0);
    EXPECT_EQ(S.ZFaces[966], c.anim == 340 ? 1 : 0);
  }
}

// One tick per pass over the whole animation: the streams advance once per
// two ticks, the visibility stream once per tick, and the odd tick's mean
// reaches the drawn frame.
TEST_F(Pacing, PartOneOneTickPerPass) {
  StartPart(true);
  for (int32_t tick = 0; tick < 70; ++tick) {
    mail.FrameNumber = tick;
    RunPart1();
    Start(CMD_SYNC, &mail);
    EXPECT_EQ(mail.Frame, (tick + 1) / 2);
    // Tick 2f served frame f's key, tick 2f + 1 the mean of f and f + 1.
    EXPECT_EQ(S.CamDistance, tick / 2 + (tick % 2 ? 0.5f : 0.0f)) << tick;
  }
  EXPECT_EQ(Ticks(), 70);
  EXPECT_EQ(Reads(0), 35u);
  EXPECT_EQ(Reads(1), 35u);
  EXPECT_EQ(Reads(2), 35u);
  EXPECT_EQ(S.TrackCursor[3], spec.stream_at[3]);
  EXPECT_EQ(S.HoldCount[3], 40 - 35);
  EXPECT_EQ(S.PolyVisible[69], 1);
}

TEST_F(Pacing, PartTwoAdvancesEveryTick) {
  StartPart(false);
  mail.FrameNumber = 0;
  RunPart2();
  EXPECT_EQ(Part2Active, 1);
  EXPECT_EQ(S.AnimFrame, 1);
  mail.FrameNumber = 5;
  RunPart2();
  EXPECT_EQ(S.AnimFrame, 6);
  EXPECT_EQ(mail.Frame, 4);
  EXPECT_EQ(Ticks(), 6);
  EXPECT_EQ(Reads(0), 6u);
  EXPECT_EQ(S.CamDistance, 5.0f);
  EXPECT_EQ(Part2LastFrameNumber, 5);
  // Nothing elapsed: the fade step and the part-two switch only.
  Part2Active = 0;
  RunPart2();
  EXPECT_EQ(Part2Active, 1);
  EXPECT_EQ(S.AnimFrame, 6);
  Start(CMD_SYNC, &mail);
  EXPECT_EQ(mail.Frame, 6);
}

// The animated texture's step and the texture scroll belong to command 1's
// drawn frames: command 19 takes neither, and a command 1 after it takes both
// though part two's build follows.
TEST_F(Pacing, TextureStepsBelongToCommandOneWhateverThePart) {
  StartPart(false);
  const float speed = ScrollSpeed;
  ResetAnimTextures();
  ScrollSpeed = 0.5f, ScrollValue = 0.0f, ScrollTick = 3, ScrollSteps = 0;
  mail.FrameNumber = 0;
  Start(CMD_RUN_PART2, &mail);
  ASSERT_EQ(Part2Active, 1);
  EXPECT_EQ(AnimTextureSlot(), 60);
  EXPECT_EQ(ScrollTick, 3);
  EXPECT_EQ(ScrollValue, 0.0f);
  mail.FrameNumber = 1;
  Start(CMD_RUN_PART1, &mail);
  EXPECT_EQ(AnimTextureSlot(), 79);
  EXPECT_EQ(ScrollTick, 0);
  EXPECT_EQ(ScrollValue, 0.5f);
  // No tick elapsed: nothing drawn, nothing stepped.
  Start(CMD_RUN_PART1, &mail);
  EXPECT_EQ(AnimTextureSlot(), 79);
  EXPECT_EQ(ScrollTick, 0);
  ScrollSpeed = speed, ScrollValue = 0.0f, ScrollTick = 0, ScrollSteps = 0;
  ResetAnimTextures();
}

// Part two fades in while AnimFrame <= 2800, judged before the call's ticks.
TEST_F(Pacing, PartTwoChoosesItsFadeByAnimFrame) {
  StartPart(false);
  Part2FadeInStep = 10 * kFadeStepBytes;
  Part2FadeOutStep = 0;
  Part2FadeInWait = 1;
  Part2FadeOutWait = 1;
  S.AnimFrame = 2800;
  mail.FrameNumber = 3;
  Part2LastFrameNumber = 0;
  RunPart2();
  EXPECT_EQ(Part2FadeInStep, 9 * kFadeStepBytes);
  EXPECT_EQ(Part2FadeOutStep, 0);
  EXPECT_EQ(S.AnimFrame, 2803);
  RunPart2();
  EXPECT_EQ(Part2FadeInStep, 9 * kFadeStepBytes);
  EXPECT_EQ(Part2FadeOutStep, kFadeStepBytes);
  Part2FadeInWait = 4;
  Part2FadeOutWait = 3;
}

}  // namespace
