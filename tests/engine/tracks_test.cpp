#include "engine/tracks.h"

#include <gtest/gtest.h>

#include "bundle.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

EngineState& S = QueltBSS;

std::vector<float> Floats(const uint8_t* key) {
  std::vector<float> v(12);
  LoadKey(key, v.data());
  return v;
}

std::vector<float> Mean(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> m(12);
  for (int i = 0; i < 12; ++i) m[i] = (a[i] + b[i]) * 0.5f;
  return m;
}

// Camera 0, axes 1 (plain keys), object 2 a hold of 3 then a plain key, and
// object 3 static (one hold over every frame).
struct Tracks : ::testing::Test {
  SceneSpec spec;
  Bytes file;
  void SetUp() override {
    spec.streams = {
        {{Key(0)}, {Key(20)}, {Key(40)}, {Key(60)}},
        {{Key(100)}, {Key(120)}, {Key(140)}, {Key(160)}},
        {{Key(200), 3}, {Key(230)}},
        {{Key(300), 4}},
    };
    file = Build(spec);
    UseScene(file);
    ParseScene();
    for (int32_t& h : S.HoldCount) h = -1;
  }
};

TEST_F(Tracks, HoldServesItsKeyNTimesThenMovesOn) {
  const uint32_t start = S.TrackCursor[2];
  struct Step {
    int32_t hold;
    uint32_t cursor;
    float first;
  };
  const Step steps[] = {{2, start, 200}, {1, start, 200}, {-1, start + 56, 200}, {-1, start + 56, 230}};
  for (const Step& s : steps) {
    const uint8_t* key = ReadTrack(2);
    EXPECT_EQ(Floats(key)[0], s.first);
    EXPECT_EQ(S.HoldCount[2], s.hold);
    EXPECT_EQ(S.TrackCursor[2], s.cursor);
  }
  // Read in place: the hold's key lies 8 bytes past its tag.
  UseScene(file);
  ParseScene();
  for (int32_t& h : S.HoldCount) h = -1;
  EXPECT_EQ(ReadTrack(2), file.b.data() + spec.stream_at[2] + 8);
  EXPECT_EQ(ReadTrack(0), file.b.data() + spec.stream_at[0]);
}

TEST_F(Tracks, StaticTrackNeverMoves) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Floats(ReadTrack(3))[5], 305.0f);
    EXPECT_EQ(S.TrackCursor[3], spec.stream_at[3]);
  }
  EXPECT_EQ(S.HoldCount[3], -1);
}

TEST_F(Tracks, PeekChangesNothing) {
  const uint8_t* peek = PeekTrack(2);
  EXPECT_EQ(peek, file.b.data() + spec.stream_at[2] + 8);
  EXPECT_EQ(S.HoldCount[2], -1);
  EXPECT_EQ(S.TrackCursor[2], spec.stream_at[2]);
  ReadTrack(0);
  EXPECT_EQ(PeekTrack(0), file.b.data() + spec.stream_at[0] + 48);
  EXPECT_EQ(S.TrackCursor[0], spec.stream_at[0] + 48);
}

// Part one: even ticks read and save, odd ticks serve the mean with the next
// entry without advancing; inside a hold the mean is the held key.
TEST_F(Tracks, HalfRateServesMeansOnOddTicks) {
  S.HalfRate = 1;
  for (int frame = 0; frame < 3; ++frame) {
    S.TickParity = 0;
    EXPECT_EQ(Floats(GetCameraTrack()), Key(20.0f * frame));
    EXPECT_EQ(Floats(GetAxesTrack()), Key(100 + 20.0f * frame));
    std::vector<float> object = Floats(GetMeshTrack(2));
    std::vector<float> fixed = Floats(GetMeshTrack(3));
    EXPECT_EQ(object, Key(200));  // three frames of the hold
    EXPECT_EQ(fixed, Key(300));
    uint32_t cursors[4];
    int32_t holds[4];
    std::memcpy(cursors, S.TrackCursor, sizeof cursors);
    std::memcpy(holds, S.HoldCount, sizeof holds);

    S.TickParity = 1;
    EXPECT_EQ(Floats(GetCameraTrack()), Mean(Key(20.0f * frame), Key(20.0f * (frame + 1))));
    EXPECT_EQ(Floats(GetAxesTrack()), Mean(Key(100 + 20.0f * frame), Key(100 + 20.0f * (frame + 1))));
    std::vector<float> next = frame < 2 ? Key(200) : Key(230);
    EXPECT_EQ(Floats(GetMeshTrack(2)), Mean(object, next));
    EXPECT_EQ(Floats(GetMeshTrack(3)), Key(300));
    EXPECT_EQ(std::memcmp(cursors, S.TrackCursor, sizeof cursors), 0);
    EXPECT_EQ(std::memcmp(holds, S.HoldCount, sizeof holds), 0);
  }
  EXPECT_EQ(std::vector<float>(S.SavedCameraKey, S.SavedCameraKey + 12), Key(40));
  EXPECT_EQ(std::vector<float>(S.SavedTrackKeys[2], S.SavedTrackKeys[2] + 12), Key(200));
}

TEST_F(Tracks, FullRateNeitherSavesNorInterpolates) {
  S.TickParity = 1;  // ignored while HalfRate is off
  EXPECT_EQ(Floats(GetCameraTrack()), Key(0));
  EXPECT_EQ(Floats(GetCameraTrack()), Key(20));
  EXPECT_EQ(S.SavedCameraKey[0], 0.0f);
  EXPECT_EQ(S.SavedKeySlot, nullptr);
}

// Past its last entry a stream keeps serving that entry and never leaves its
// bytes, whatever the number of reads.
TEST_F(Tracks, ReadsPastTheEndKeepTheLastKey) {
  S.HalfRate = 1;
  for (int i = 0; i < 10; ++i) {
    S.TickParity = 0;
    GetCameraTrack();
    GetMeshTrack(2);
    GetMeshTrack(3);
    S.TickParity = 1;
    GetCameraTrack();
  }
  EXPECT_EQ(Floats(ReadTrack(0)), Key(60));
  EXPECT_EQ(Floats(PeekTrack(0)), Key(60));
  EXPECT_EQ(Floats(ReadTrack(2)), Key(230));
  EXPECT_EQ(Floats(ReadTrack(3)), Key(300));
  EXPECT_LT(S.TrackCursor[0], S.TrackEnd[0]);
  EXPECT_EQ(S.TrackCursor[3], spec.stream_at[3]);
  // A track outside the table serves a zero key.
  EXPECT_EQ(Floats(GetMeshTrack(70)), std::vector<float>(12, 0.0f));
}

TEST(TracksUnpacked, KeyOfTrackAndFrame) {
  SceneSpec spec;
  spec.packed = false;
  spec.frames = 5;
  Bytes file = Build(spec);
  UseScene(file);
  ParseScene();
  ASSERT_EQ(S.ChunkFlags & CHUNK_PACK, 0u);
  S.HalfRate = 1;
  for (int32_t parity : {0, 1}) {
    S.TickParity = parity;
    S.AnimFrame = 3;
    EXPECT_EQ(GetMeshTrack(2), S.SceneKeys + 48 * (2 * 5 + 3));
    EXPECT_EQ(Floats(GetMeshTrack(2)), Key(200 + 60));
    EXPECT_EQ(Floats(GetCameraTrack()), Key(60));
    EXPECT_EQ(Floats(GetAxesTrack()), Key(100 + 60));
  }
  EXPECT_EQ(S.SavedCameraKey[0], 0.0f);
  S.AnimFrame = 5;  // past the last frame of the last track: nothing outside the file
  EXPECT_EQ(Floats(GetMeshTrack(3)), std::vector<float>(12, 0.0f));
}

TEST(TracksHold, RunOfZeroServesOnce) {
  SceneSpec spec;
  spec.streams = {{{Key(0)}}, {{Key(1)}}, {{Key(10), 0}, {Key(20)}}, {{Key(30)}}};
  Bytes file = Build(spec);
  UseScene(file);
  ParseScene();
  for (int32_t& h : S.HoldCount) h = -1;
  EXPECT_EQ(Floats(ReadTrack(2)), Key(10));
  EXPECT_EQ(S.HoldCount[2], -1);
  EXPECT_EQ(Floats(ReadTrack(2)), Key(20));
}

}  // namespace

namespace {

// Scene one's first keys, once the bundle holds the real scenes.
TEST(TracksBuiltIn, SceneOneOpensOnItsFirstKeys) {
  if (!HaveBuiltInScenes()) GTEST_SKIP() << "no built-in scenes in this build";
  Asset one = FindAsset("SceneFile1");
  UseSceneBytes(one.data, one.size);
  ParseScene();
  for (int32_t& h : S.HoldCount) h = -1;
  S.HalfRate = 1;
  const uint8_t* first = S.SceneStart + S.TrackCursor[0];
  ASSERT_EQ(std::memcmp(first, "QLT!", 4), 0);
  EXPECT_EQ(LoadU32(first + 4), 9651u);  // a static object
  std::vector<float> camera = Floats(GetCameraTrack());
  EXPECT_NEAR(camera[0], 17.5134f, 1e-4f);
  EXPECT_NEAR(camera[1], 1.1842f, 1e-4f);
  EXPECT_NEAR(camera[3], 1755.755f, 1e-3f);
  EXPECT_NEAR(camera[7], 329.579f, 1e-3f);
  EXPECT_NEAR(camera[11], 239.098f, 1e-3f);
  EXPECT_EQ(std::vector<float>(S.SavedCameraKey, S.SavedCameraKey + 12), camera);
}

}  // namespace
