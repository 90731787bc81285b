// Texture bank, material rules, scroll and the animated-texture cursor.
#include "engine/textures.h"

#include <gtest/gtest.h>

#include <vector>

#include "bundle.h"
#include "engine/scene.h"
#include "engine/state.h"

namespace {

// Every test here writes the one shared engine state through this alias.
EngineState& S = QueltBSS;

// Polygons of `corners` corners each, with the given materials, over a
// corner array of u, v values.
struct MiniScene {
  std::vector<uint8_t> polys, corners;
  // Polygon p owns corners p*n to p*n + n - 1. Building a MiniScene replaces the whole engine
  // state, so any earlier setup is lost.
  MiniScene(const std::vector<uint16_t>& materials, uint32_t n) {
    polys.assign(materials.size() * kScenePolySize, 0);
    corners.assign(materials.size() * n * kSceneCornerSize, 0);
    for (size_t p = 0; p < materials.size(); ++p) {
      const uint32_t first = static_cast<uint32_t>(p * n);
      std::memcpy(&polys[p * kScenePolySize + kPolyFirstCorner], &first, 4);
      std::memcpy(&polys[p * kScenePolySize + kPolyCornerCount], &n, 4);
      std::memcpy(&polys[p * kScenePolySize + kPolyMaterial], &materials[p], 2);
    }
    S = EngineState{};
    S.ScenePolys = polys.data();
    S.SceneCorners = corners.data();
    S.ScenePolyCount = static_cast<uint32_t>(materials.size());
  }
  uint8_t* Corner(uint32_t i) { return &corners[i * kSceneCornerSize]; }
  void SetUV(uint32_t i, float u, float v) {
    StoreF32(Corner(i) + kCornerU, u);
    StoreF32(Corner(i) + kCornerV, v);
  }
  float U(uint32_t i) { return LoadF32(Corner(i) + kCornerU); }
  float V(uint32_t i) { return LoadF32(Corner(i) + kCornerV); }
};

// Only material 35 is wrapped. A value above 1 drops by one and a value below 0 rises by one, once
// only: 2.5 becomes 1.5 and -1.5 becomes -0.5, both still outside. An exact 1.0 and 0.0 stay as
// they are.
TEST(WrapUV, OnlyMaterial35AndAtMostOnce) {
  MiniScene m({35, 12}, 4);
  const float in[4][2] = {{1.996f, -0.25f}, {1.0f, 0.0f}, {-0.5f, 2.5f}, {-1.5f, 0.5f}};
  for (uint32_t i = 0; i < 4; ++i) m.SetUV(i, in[i][0], in[i][1]), m.SetUV(4 + i, in[i][0], in[i][1]);
  WrapUV();
  const float want[4][2] = {{1.996f - 1.0f, 0.75f}, {1.0f, 0.0f}, {0.5f, 1.5f}, {-0.5f, 0.5f}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.U(i), want[i][0]) << i;
    EXPECT_FLOAT_EQ(m.V(i), want[i][1]) << i;
    EXPECT_EQ(m.U(4 + i), in[i][0]);  // material 12 untouched
  }
}

// Corners 0 to 2 belong to the material 7 polygon. Corner 3 belongs to material 6 and is not
// shifted.
TEST(ShiftMaterial7, OnceByTheConstants) {
  MiniScene m({7, 6}, 3);
  m.SetUV(0, 0.5f, 0.5f);
  m.SetUV(3, 0.5f, 0.5f);
  ShiftMaterial7Corners();
  EXPECT_EQ(m.U(0), 0.5f + 0.13f);
  EXPECT_EQ(m.V(0), 0.5f - 0.16f);
  EXPECT_EQ(m.U(3), 0.5f);
}

// Marking stops at -1, so face 5, listed after it, stays 0. Each listed face is set to 1.
TEST(MarkFaces, ListUntilMinusOne) {
  S = EngineState{};
  const int32_t list[] = {3, 7999, 0, -1, 5};
  MarkFaces(list, S.FineFaces);
  EXPECT_EQ(S.FineFaces[3] + S.FineFaces[7999] + S.FineFaces[0], 3);
  EXPECT_EQ(S.FineFaces[5], 0);
}

// The value first rises on the fourth call and then by ScrollSpeed every four calls. On the
// sixteenth call it drops back to 0.
TEST(ScrollTexture, FourFramesPerStepAndBackToZero) {
  ScrollValue = 0.0f, ScrollTick = 0, ScrollSteps = 0;
  const float s = ScrollSpeed;
  std::vector<float> seen;
  for (int f = 0; f < 17; ++f) {
    ScrollStep(0);
    seen.push_back(ScrollValue);
  }
  for (int f = 0; f < 3; ++f) EXPECT_EQ(seen[f], 0.0f) << f;
  for (int f = 3; f < 7; ++f) EXPECT_EQ(seen[f], s) << f;
  EXPECT_EQ(seen[7], s + s);
  EXPECT_EQ(seen[14], s + s + s);
  EXPECT_EQ(seen[15], 0.0f);  // the 16th frame: 0 again
  EXPECT_EQ(seen[16], 0.0f);
  // Keypad + held for 10 frames.
  for (int f = 0; f < 10; ++f) ScrollStep(0x4E);
  EXPECT_NEAR(ScrollSpeed, s + 0.001f, 1e-6);
  for (int f = 0; f < 10; ++f) ScrollStep(0x4A);
  EXPECT_NEAR(ScrollSpeed, s, 1e-6);
  // The scroll globals live outside the engine state, so they are restored here for the tests that
  // follow.
  ScrollSpeed = s, ScrollValue = 0.0f, ScrollTick = 0, ScrollSteps = 0;
}

// The slot order is 79, 80, 60, repeating. Reset leaves the cursor on 60, so the first advance
// gives 79.
TEST(AnimTextures, CursorCyclesThroughTheList) {
  ResetAnimTextures();
  const int want[] = {79, 80, 60, 79, 80, 60};
  for (int w : want) {
    AdvanceAnimTexture();
    EXPECT_EQ(AnimTextureSlot(), w);
  }
  ResetAnimTextures();
  EXPECT_EQ(AnimTextureSlot(), 60);
}

// Slots are 65536 bytes apart from a base aligned to 64 KiB. In part two, slot 5 is filled with
// 0x46 and set two's images 5 to 10 move up one slot, to 6 to 11.
TEST(TextureBank, AlignedSlotsAndPartTwoLoad) {
  S = EngineState{};
  SetTextureBankBase();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(S.TextureBase) & 0xFFFF, 0u);
  EXPECT_EQ(TextureSlot(3), S.TextureBase + 3 * 65536);
  std::vector<uint8_t> saved(S.TextureBase, S.TextureBase + 12 * 65536);
  LoadPart2Textures();
  const uint8_t* set2 = RequireAsset("TextureSet2").data;
  EXPECT_EQ(std::memcmp(TextureSlot(0), set2, 65536), 0);
  EXPECT_EQ(std::memcmp(TextureSlot(4), set2 + 4 * 65536, 65536), 0);
  for (int i = 0; i < 65536; ++i) ASSERT_EQ(TextureSlot(5)[i], 0x46);
  EXPECT_EQ(std::memcmp(TextureSlot(6), set2 + 5 * 65536, 65536), 0);
  EXPECT_EQ(std::memcmp(TextureSlot(11), set2 + 10 * 65536, 65536), 0);
  std::memcpy(S.TextureBase, saved.data(), saved.size());  // the bundle is shared
}

}  // namespace
