// The event script, the debug overlay and replay, and the metaball object, on
// part one's built-in scene and the headless machine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bundle.h"
#include "engine/blob_object.h"
#include "engine/debug.h"
#include "engine/entry.h"
#include "engine/events.h"
#include "engine/palette.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "engine/textures.h"
#include "engine/tracks.h"
#include "engine/visibility.h"
#include "platform/machine.h"

namespace {

EngineState& S = QueltBSS;
VARN_INFOS Mail;

// Part one set up as command 0 leaves it.
void StartPartOne() {
  pc::hl::start();
  Mail = VARN_INFOS{};
  Mail.Do_Blob = 1;
  Start(CMD_INIT_PART1, &Mail);
  S.MailboxPtr = &Mail;  // as the next command stores it
}

TEST(EventScript, TheBuiltInScript) {
  std::map<int32_t, int> types;
  size_t at = 0, records = 0;
  while (EventScript[at] != -1) {
    types[EventScript[at]]++;
    ++records;
    at += static_cast<size_t>(EventScript[at + 1]) / 4;
  }
  EXPECT_EQ(records, 58u);
  EXPECT_EQ((at + 1) * 4, 2276u);
  EXPECT_EQ(types, (std::map<int32_t, int>{{0, 7}, {1, 34}, {2, 1}, {3, 10}, {4, 1}, {5, 1}, {8, 1}, {9, 3}}));
}

TEST(EventScript, FramesOfThePart) {
  StartPartOne();
  struct Case { int32_t frame; int32_t palette; bool hidden720; int32_t zmode; int32_t zclear; };
  const Case cases[] = {
      {0, 0, false, 0, 0},  {804, 0, true, 1, 1}, {805, 0, false, 0, 1},
      {6306, 9, false, 0, 0}, {6525, 9, false, 0, 1},
  };
  for (const Case& c : cases) {
    std::memset(S.PolyVisible, 1, sizeof S.PolyVisible);
    S.ZMode = 0;
    S.ZClearRequest = 0;
    S.AnimFrame = c.frame;
    RunEvents();
    EXPECT_EQ(S.PolyVisible[2528], 0) << c.frame;  // hidden for the whole part
    EXPECT_EQ(CurrentPalette, c.palette) << c.frame;
    EXPECT_EQ(S.PolyVisible[720] == 0, c.hidden720) << c.frame;
    EXPECT_EQ(S.ZMode, c.zmode) << c.frame;
    EXPECT_EQ(S.ZClearRequest, c.zclear) << c.frame;
  }
  EXPECT_EQ(S.ZFaces[2254], 1);
  EXPECT_EQ(S.ZFaces[2264], 1);
}

TEST(EventScript, TextureSwapsHappenOnce) {
  StartPartOne();
  const Asset spares = RequireAsset("SpareTextures");
  struct Case { int32_t frame; int spare; uint32_t slot; };
  for (const Case& c : {Case{4386, 3, 36}, Case{4614, 0, 34}, Case{6400, 1, 43}, Case{6400, 2, 40}}) {
    S.AnimFrame = c.frame;
    RunEvents();
    EXPECT_EQ(std::memcmp(TextureSlot(c.slot), spares.data + c.spare * 65536, 65536), 0) << c.frame;
    // Scribbled over, then the range left, replayed from before it and
    // entered again: no second copy.
    TextureSlot(c.slot)[0] ^= 0xFF;
    const uint8_t marked = TextureSlot(c.slot)[0];
    S.AnimFrame = 100;
    ReplayToFrame();
    S.AnimFrame = c.frame + 1;
    RunEvents();
    EXPECT_EQ(TextureSlot(c.slot)[0], marked) << c.frame;
  }
}

TEST(EventScript, UnknownTypesAreSkippedAndEmptyListsRequestNothing) {
  StartPartOne();
  const int32_t script[] = {
      77, 20, 0, 10, 12345,    // unknown type, skipped by its size
      1, 20, 0, 10, -1,        // z faces with an empty list: no clear
      0, 24, 0, 10, 42, -1,    // hide 42
      -1,
  };
  S.PolyVisible[42] = 1;
  S.ZClearRequest = 0;
  S.AnimFrame = 5;
  RunEventScript(script, sizeof script / 4);
  EXPECT_EQ(S.PolyVisible[42], 0);
  EXPECT_EQ(S.ZClearRequest, 0);
  // A record that claims to run past the script ends the walk.
  const int32_t broken[] = {0, 400, 0, 10, 43, -1};
  S.PolyVisible[43] = 1;
  RunEventScript(broken, sizeof broken / 4);
  EXPECT_EQ(S.PolyVisible[43], 1);
}

TEST(Overlay, ProgressBarAndCrosshair) {
  StartPartOne();
  ASSERT_EQ(S.AnimFrames, 9651u);
  struct Case { int32_t frame; int x; };
  for (const Case& c : {Case{4825, 157}, Case{9650, 315}, Case{0, 0}}) {
    std::vector<uint8_t> picture(320 * 8, 0);
    DrawProgressBar(c.frame, picture.data());
    for (int x = 0; x < 320; ++x) {
      EXPECT_EQ(picture[x], 255);
      EXPECT_EQ(picture[7 * 320 + x], 255);
      EXPECT_EQ(picture[320 + x], 0);
      const bool marker = x >= c.x && x < c.x + 4;
      for (int row = 2; row <= 5; ++row) EXPECT_EQ(picture[row * 320 + x] == 255, marker) << c.frame << " " << x;
    }
  }
  std::memset(S.BackBuffer, 0, 64000);
  S.MouseX = S.MouseY = 0;
  DrawCrosshair();
  for (int x = 0; x < 320; ++x) EXPECT_EQ(S.BackBuffer[x], 255);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(S.BackBuffer[y * 320], 255);
  EXPECT_EQ(S.BackBuffer[321], 0);
}

TEST(Overlay, ReplayStepsTheStreamsFromTheStart) {
  StartPartOne();
  const int32_t f = 37;
  // The streams stepped by hand from the part's start.
  ResetReplay();
  for (int i = 0; i < 2 * f; ++i) StepVisibility();
  const uint8_t* cursor = S.VisibilityCursor;
  std::vector<uint8_t> visible(S.PolyVisible, S.PolyVisible + sizeof S.PolyVisible);
  std::vector<uint32_t> tracks;
  for (uint32_t t = 0; t < S.TrackCount; ++t) {
    for (int i = 0; i < f; ++i) ReadTrack(t);
    tracks.push_back(S.TrackCursor[t]);
  }
  S.AnimFrame = f;
  ReplayToFrame();
  EXPECT_EQ(S.AnimFrame, f - 1);
  EXPECT_EQ(S.VisibilityCursor, cursor);
  EXPECT_EQ(std::memcmp(visible.data(), S.PolyVisible, visible.size()), 0);
  for (uint32_t t = 0; t < S.TrackCount; ++t) EXPECT_EQ(S.TrackCursor[t], tracks[t]) << t;
}

TEST(Overlay, StatusWithoutAKeyOnlyDraws) {
  StartPartOne();
  S.AnimFrame = 1234;
  auto before = std::make_unique<EngineState>();
  std::memcpy(before.get(), &S, sizeof S);
  pc::hl::key(0x9C, 0);  // a release: no key down
  ShowStatus();
  EXPECT_EQ(S.AnimFrame, 1234);
  EXPECT_EQ(S.VisibilityCursor, before->VisibilityCursor);
  EXPECT_EQ(S.DebugPaused, 0);
  EXPECT_NE(std::memcmp(before->BackBuffer, S.BackBuffer, sizeof S.BackBuffer), 0);
  std::memcpy(before->BackBuffer, S.BackBuffer, sizeof S.BackBuffer);
  EXPECT_EQ(std::memcmp(before.get(), &S, sizeof S), 0);
  EXPECT_EQ(std::string(FrameLine), "Frame number: 00001234");
}

TEST(Overlay, PauseStepAndScrub) {
  StartPartOne();
  S.AnimFrame = 10;
  pc::hl::key(0x48, 0);  // Up: pause (and replay)
  ShowStatus();
  EXPECT_EQ(S.DebugPaused, 1);
  EXPECT_EQ(S.AnimFrame, 9);
  pc::hl::key(0x39, pc::retraces());  // Space: one frame on
  ShowStatus();
  EXPECT_EQ(S.AnimFrame, 9);
  pc::hl::key(0x50, pc::retraces());  // Down: resume
  ShowStatus();
  EXPECT_EQ(S.DebugPaused, 0);

  // Left held from frame 10: the scrub stops at 0; Enter ends it.
  S.AnimFrame = 10;
  const uint64_t now = pc::retraces();
  pc::hl::key(0x4B, now);
  pc::hl::key(0x1C, now + 5);
  ShowStatus();
  EXPECT_EQ(S.AnimFrame, -1);  // 0, then the replay leaves it one lower
  // Right held near the end: stops at the last frame.
  S.AnimFrame = 9640;
  const uint64_t later = pc::retraces();
  pc::hl::key(0x4D, later);
  pc::hl::key(0x1C, later + 5);
  ShowStatus();
  EXPECT_EQ(S.AnimFrame, 9649);
}

TEST(MetaballObject, SizeAndDepthOverTheWindow) {
  StartPartOne();
  struct Case { int32_t frame; float scale, depth; };
  for (const Case& c : {Case{6491, 0.1f, 20.0314f}, Case{6639, 14.9f, 24.6782f}, Case{7000, 15.0f, 36.0125f},
                        Case{7099, 8.07f, 39.1208f}}) {
    S.AnimFrame = c.frame;
    Mail.Do_Blob = 0;
    UpdateBlob();
    EXPECT_NEAR(BlobScale, c.scale, 1e-4) << c.frame;
    EXPECT_NEAR(BlobDepth, c.depth, 1e-4) << c.frame;
  }
  // No mesh this pass, or part two: nothing moves.
  const float scale = BlobScale, depth = BlobDepth;
  S.AnimFrame = 6500;
  Mail.Do_Blob = 1;
  UpdateBlob();
  Mail.Do_Blob = 0;
  S.BlobOn = 0;
  UpdateBlob();
  EXPECT_EQ(BlobScale, scale);
  EXPECT_EQ(BlobDepth, depth);
}

TEST(MetaballObject, MouseStaysOnTheScreen) {
  StartPartOne();
  S.MouseOn = 1;
  pc::hl::mouse_motion(-5000, 300);
  UpdateBlob();
  EXPECT_EQ(S.MouseX, 0);
  EXPECT_EQ(S.MouseY, 199);
  pc::hl::mouse_motion(10000, -10000);
  UpdateBlob();
  EXPECT_EQ(S.MouseX, 319);
  EXPECT_EQ(S.MouseY, 0);
}

TEST(MetaballObject, TheMeshIsMovedInPlace) {
  StartPartOne();
  // A tetrahedron in front of the camera's object-1 matrix (identity here).
  VECTOR vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  VECTOR normals[4] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  POLY polys[4] = {};
  const uint16_t tri[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  for (int i = 0; i < 4; ++i) std::memcpy(polys[i].Pt, tri[i], sizeof tri[i]);
  Mail.BlbVtxAddy = vertices;
  Mail.BlbNormals = normals;
  Mail.BlbPolys = polys;
  Mail.BlbVtxNumber = 4;
  Mail.BlbPolysNumber = 4;
  Mail.Do_Blob = 0;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::memcpy(S.BlobMatrix, identity, sizeof identity);
  BlobScale = 2.0f;
  BlobDepth = 20.0f;
  float e[3];
  std::memcpy(e, S.SceneVertices + 2080 * 12, sizeof e);
  DrawBlob();
  EXPECT_FLOAT_EQ(vertices[1].x, 2.0f + e[0]);
  EXPECT_FLOAT_EQ(vertices[3].z, 2.0f + e[2] + 20.0f);
  DrawBlob();  // the same mesh again: moved again
  EXPECT_FLOAT_EQ(vertices[1].x, (2.0f + e[0]) * 2.0f + e[0]);
  // Nothing to draw: nothing happens.
  Mail.BlbVtxNumber = 0;
  DrawBlob();
}

// A triangle seen from behind has two corners exchanged for its own draw;
// the next triangle must start from its own corner order again. The sliver
// below has rounded corners on one line, so it counts as facing whichever
// way its corners come, and drawn the other way round it covers nothing.
TEST(MetaballObject, EachTriangleKeepsItsOwnCornerOrder) {
  StartPartOne();
  S.ProjX = S.ProjY = 1.0f;
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  std::memcpy(S.BlobMatrix, identity, sizeof identity);
  BlobScale = 1.0f;
  BlobDepth = 20.0f;
  float e[3];
  std::memcpy(e, S.SceneVertices + 2080 * 12, sizeof e);
  // Each vertex by its screen point and depth; the mesh holds it less the
  // centre that the draw adds.
  struct At { float sx, sy, z; };
  const At at[6] = {
      {100, 100, 20}, {120, 120, 20}, {100, 120, 20},     // farther, seen from behind
      {40, 40, 10},   {140, 41.49f, 10}, {240, 41.51f, 10},  // the sliver
  };
  VECTOR vertices[6], normals[6];
  for (int i = 0; i < 6; ++i) {
    const float x = (at[i].sx / S.CentreX - 1.0f) * at[i].z, y = (at[i].sy / S.CentreY - 1.0f) * at[i].z;
    vertices[i] = VECTOR{x - e[0], y - e[1], at[i].z - (e[2] + BlobDepth)};
    normals[i] = VECTOR{0, 0, -1};
  }
  POLY polys[2] = {};
  const uint16_t tri[2][3] = {{0, 1, 2}, {3, 4, 5}};
  for (int i = 0; i < 2; ++i) std::memcpy(polys[i].Pt, tri[i], sizeof tri[i]);
  Mail.BlbVtxAddy = vertices;
  Mail.BlbNormals = normals;
  Mail.BlbPolys = polys;
  Mail.BlbVtxNumber = 6;
  Mail.BlbPolysNumber = 2;
  Mail.Do_Blob = 0;
  std::memset(S.BackBuffer, 0, sizeof S.BackBuffer);
  std::memset(S.BlendTable, 9, sizeof S.BlendTable);
  DrawBlob();
  auto drawn = [](int y, int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += S.BackBuffer[y * S.ScreenW + x] == 9;
    return n;
  };
  EXPECT_GT(drawn(110, 100, 120), 0);  // the far one, turned round
  // The sliver: row 41 from column 140 up to the right edge's 172.
  EXPECT_EQ(drawn(40, 0, 320), 0);
  EXPECT_EQ(drawn(41, 0, 320), 32);
  EXPECT_EQ(drawn(41, 140, 172), 32);
  EXPECT_EQ(drawn(42, 0, 320), 0);
}

}  // namespace
