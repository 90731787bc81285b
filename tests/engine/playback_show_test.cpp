// Parts one and two played through the engine's entry, one tick per pass, on
// the headless machine: the host's road without the host.
#include <gtest/gtest.h>

#include "bundle.h"
#include "engine/entry.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "engine/tracks.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

// Frames a packed stream serves from its start up to the entry at `to`, and
// in all; false when its entries do not end exactly at `end`.
struct StreamWalk {
  uint64_t before = 0, total = 0;
  bool exact = false;
};
StreamWalk Walk(const uint8_t* file, uint32_t from, uint32_t to, uint32_t end) {
  StreamWalk w;
  uint32_t at = from;
  while (at < end) {
    if (at == to) w.before = w.total;
    bool hold = std::memcmp(file + at, "QLT!", 4) == 0;
    w.total += hold ? LoadU32(file + at + 4) : 1;
    at += hold ? kHoldKeySize : kSceneKeySize;
  }
  w.exact = at == end;
  return w;
}

// Ticks of a visibility stream from `from` to `to`, and in all.
struct TickWalk {
  uint64_t before = 0, total = 0;
  const uint8_t* last = nullptr;
};
TickWalk WalkTicks(const uint8_t* from, const uint8_t* to, const uint8_t* end) {
  TickWalk w;
  const uint8_t* p = from;
  while (end - p >= 4) {
    if (p == to) w.before = w.total;
    const uint8_t* q = p;
    int lists = 0;
    while (lists < 2 && end - q >= 2) {
      if (LoadU16(q) == 0xFFFF) ++lists;
      q += 2;
    }
    if (lists < 2) break;
    p = q;
    ++w.total;
  }
  if (p == to) w.before = w.total;
  w.last = p;
  return w;
}

// Every track has served exactly `frames` frames, and every stream holds
// exactly the animation's frames.
void ExpectTracksAt(uint64_t frames) {
  for (uint32_t t = 0; t < S.TrackCount; ++t) {
    uint32_t from = LoadU32(S.PackOffsets + 4 * t);
    StreamWalk w = Walk(S.SceneStart, from, S.TrackCursor[t], S.TrackEnd[t]);
    EXPECT_TRUE(w.exact) << "track " << t;
    EXPECT_EQ(w.total, S.AnimFrames) << "track " << t;
    uint64_t served = w.before;
    if (S.HoldCount[t] != -1) served += LoadU32(S.SceneStart + S.TrackCursor[t] + 4) - S.HoldCount[t];
    EXPECT_EQ(served, frames) << "track " << t;
  }
}

TEST(PlaybackShow, BothPartsToTheirEnds) {
  const bool real = HaveBuiltInScenes();
  VARN_INFOS mail{};
  mail.Do_Blob = 1;

  Start(CMD_INIT_PART1, &mail);
  const uint8_t* stream1 = S.VisibilityCursor;
  // The host's loop: a pass, then the test on Frame.
  int32_t tick = 0;
  do {
    ASSERT_LT(tick, 20000);
    mail.FrameNumber = tick++;
    Start(CMD_RUN_PART1, &mail);
    Start(CMD_SYNC, &mail);
  } while (mail.Frame < 9648);
  EXPECT_EQ(tick, 19296);
  EXPECT_EQ(mail.Frame, 9648);
  if (real) {
    EXPECT_EQ(S.ChunkFlags, 0x1FBu);
    // Even ticks read: frames 0 to 9,647 served, the odd last tick peeked at 9,648.
    ExpectTracksAt(9648);
    TickWalk v = WalkTicks(stream1, S.VisibilityCursor, S.VisibilityEnd);
    EXPECT_EQ(v.before, 19296u);
    EXPECT_EQ(v.total, 19300u);
    EXPECT_EQ(v.last, S.VisibilityEnd);
  }

  Start(CMD_INIT_PART2, &mail);
  const uint8_t* stream2 = S.VisibilityCursor;
  tick = 0;
  do {
    ASSERT_LT(tick, 4000);
    mail.FrameNumber = tick++;
    Start(CMD_RUN_PART2, &mail);
    Start(CMD_SYNC, &mail);
  } while (mail.Frame < 2999);
  EXPECT_EQ(tick, 2999);
  if (real) {
    EXPECT_EQ(S.ChunkFlags, 0x1DBu);
    ExpectTracksAt(2999);
    TickWalk v = WalkTicks(stream2, S.VisibilityCursor, S.VisibilityEnd);
    EXPECT_EQ(v.before, 2999u);
    EXPECT_EQ(v.total, 3000u);
    EXPECT_EQ(S.VisibilityEnd - v.last, 2);  // two bytes that belong to no tick
  }
  Start(CMD_CLOSE, &mail);
}

}  // namespace
