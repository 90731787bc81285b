// Texture bank and material rules.
#include "engine/textures.h"

#include <cstring>

#include "bundle.h"
#include "engine/backdrop.h"
#include "engine/blend.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "platform/pc.h"

// Every fourth ScrollStep call adds ScrollSpeed to ScrollValue. After ScrollCycle additions the
// value returns to 0 in the same call.
float ScrollValue = 0.0f;
float ScrollSpeed = -0.17648099f;
float ScrollSpeedStep = 0.0001f;
int32_t ScrollTick = 0, ScrollSteps = 0, ScrollCycle = 4;
int32_t AnimTextureCursor = 0;
// InitKnot appends one normal per knot corner at KnotCornerCount, which counts the rows filled.
float KnotNormals[3000][3];
uint32_t KnotCornerCount = 0;

namespace {

// Scene-wide polygon numbers, each list ended by -1.
const int32_t MaterialFaces10[] = {2441, 2437, 2435, 2436, 2432, 2431, 2433, 2434, 2440, 2439, 2442, -1};
const int32_t ScrollFaceList[] = {4516, 4474, 4480, 4438, 4408, 4414, 4396, 4360, 4354, 4300, 4306, -1};
const int32_t FineFaceList[] = {1265, 1253, 1262, 1261, 1255, 1219, 2377, 2378, 2372, 2371,
                                2375, 2376, 2374, 2373, 2246, 2247, 2254, 2255, 2244, 2245,
                                2256, 2257, 2119, 2118, 2124, 2123, 3342, 1615, 3604, -1};
const int32_t SolidFaceList[] = {2528, 2157, 2162, 2163, 2153, 2158, 2149, 2154,
                                 2159, 2155, 2161, 2160, 2150, 2152, 2151, 2156, -1};

uint8_t* Poly(uint32_t p) { return QueltBSS.ScenePolys + kScenePolySize * p; }
uint16_t Material(const uint8_t* poly) { return LoadU16(poly + kPolyMaterial); }
uint8_t* FirstCorner(const uint8_t* poly) {
  return QueltBSS.SceneCorners + kSceneCornerSize * LoadU32(poly + kPolyFirstCorner);
}
uint32_t CornerCount(const uint8_t* poly) { return LoadU32(poly + kPolyCornerCount); }

// Each value changes at most once: below 0 gains 1, then above 1 loses 1.
float Wrap(float x) {
  // With one step each way, -0.3 becomes 0.7 and 1.4 becomes 0.4. A value of -1.5 only reaches
  // -0.5 and stays outside 0..1.
  if (x < 0.0f) x += 1.0f;
  if (x > 1.0f) x -= 1.0f;
  return x;
}

const int32_t* AnimTextureList() {
  // The static is filled on the first call, so the asset is looked up only once.
  static const int32_t* list = reinterpret_cast<const int32_t*>(RequireAsset("AnimTextureList").data);
  return list;
}
int32_t AnimEntry(int32_t i) {
  int32_t v;
  // The copy reads the entry without assuming the asset data is aligned for int32_t.
  std::memcpy(&v, AnimTextureList() + i, 4);
  return v;
}

}  // namespace

void WrapUV() {
  for (uint32_t p = 0; p < QueltBSS.ScenePolyCount; ++p) {
    const uint8_t* poly = Poly(p);
    if (Material(poly) != 35) continue;
    uint8_t* c = FirstCorner(poly);
    for (uint32_t k = 0; k < CornerCount(poly); ++k, c += kSceneCornerSize) {
      StoreF32(c + kCornerU, Wrap(LoadF32(c + kCornerU)));
      StoreF32(c + kCornerV, Wrap(LoadF32(c + kCornerV)));
    }
  }
}

void MarkFaces(const int32_t* list, uint8_t* flags) {
  // The walk stops at the first -1; numbers outside 0..kMaxPolys-1 are skipped.
  for (; *list != -1; ++list)
    if (*list >= 0 && *list < kMaxPolys) flags[*list] = 1;
}

void InitTextures() {
  EngineState& s = QueltBSS;
  for (const int32_t* p = MaterialFaces10; *p != -1; ++p)
    if (static_cast<uint32_t>(*p) < s.ScenePolyCount) StoreU16(Poly(*p) + kPolyMaterial, 10);
  // The bank is the set itself: the bundle already holds it on a 64 KB
  // boundary, where the set used to be moved.
  SetTextureBankBase();
  MarkFaces(ScrollFaceList, s.ScrollFaces);
  MarkFaces(FineFaceList, s.FineFaces);
  MarkFaces(SolidFaceList, s.SolidFaces);
  BuildBlendTable();
  InitBackdrop();
  InitWindows();
}

void InitKnot() {
  EngineState& s = QueltBSS;
  // MeshTable[3] is used only when there are at least four objects.
  if (s.ObjectCount <= 3) return;
  const MESH_ENTRY& knot = s.MeshTable[3];
  for (uint32_t i = 0; i < knot.PolyCount; ++i) {
    uint8_t* poly = knot.Polys + kScenePolySize * i;
    StoreU16(poly + kPolyMaterial, 78);
    const uint8_t* c = FirstCorner(poly);
    for (uint32_t k = 0; k < CornerCount(poly); ++k, c += kSceneCornerSize) {
      // Once the table is full, the remaining corners are still walked but no longer stored.
      if (KnotCornerCount >= 3000) continue;  // the table's room
      std::memcpy(KnotNormals[KnotCornerCount++], c + kCornerNormal, 12);
    }
  }
}

void ScrollStep(uint8_t key) {
  // With ScrollCycle 4 and the starting speed, calls 4, 8 and 12 give -0.176, -0.353 and -0.529,
  // and call 16 sets the value back to 0.
  if (++ScrollTick == 4) {
    ScrollTick = 0;
    ScrollValue += ScrollSpeed;
    if (++ScrollSteps == ScrollCycle) {
      ScrollSteps = 0;
      ScrollValue = 0.0f;
    }
  }
  // Each call reads the keys, not only the calls where the scroll moves.
  if (key == 0x4E) ScrollSpeed += ScrollSpeedStep;  // keypad +
  if (key == 0x4A) ScrollSpeed -= ScrollSpeedStep;  // keypad -
}

void ScrollTexture() { ScrollStep(pc::inp(0x60)); }

void ResetAnimTextures() { AnimTextureCursor = 0; }

void AdvanceAnimTexture() {
  ++AnimTextureCursor;
  // When the step lands on the -1 terminator, the cursor returns to entry 0.
  if (AnimEntry(AnimTextureCursor) == -1) AnimTextureCursor = 0;
}

int32_t AnimTextureSlot() { return AnimEntry(AnimTextureCursor); }

void SetTextureBankBase() {
  // The bundle stores the set on a 64 KB boundary: that boundary is the
  // set's own first byte.
  QueltBSS.TextureBase = RequireAsset("TextureSet1").data;
  QueltBSS.TextureSlots = kPart1Slots;
}

// k is widened before the multiply; slot 81 starts 5308416 bytes in.
uint8_t* TextureSlot(uint32_t k) { return QueltBSS.TextureBase + static_cast<size_t>(k) * kSlotSize; }

void LoadPart2Textures() {
  const uint8_t* set = RequireAsset("TextureSet2").data;
  // The copies overwrite the bank in place. Set entries 5..10 move up one slot, so entry 7 lands
  // in slot 8, and slot 5 is filled with 0x46.
  for (uint32_t k = 0; k < 5; ++k) std::memcpy(TextureSlot(k), set + k * kSlotSize, kSlotSize);
  std::memset(TextureSlot(5), 0x46, kSlotSize);
  for (uint32_t k = 5; k < 11; ++k) std::memcpy(TextureSlot(k + 1), set + k * kSlotSize, kSlotSize);
}

void ShiftMaterial7Corners() {
  for (uint32_t p = 0; p < QueltBSS.ScenePolyCount; ++p) {
    const uint8_t* poly = Poly(p);
    if (Material(poly) != 7) continue;
    uint8_t* c = FirstCorner(poly);
    for (uint32_t k = 0; k < CornerCount(poly); ++k, c += kSceneCornerSize) {
      // The shift adds to the current values, so each further call moves the corners again.
      StoreF32(c + kCornerU, LoadF32(c + kCornerU) + 0.13f);
      StoreF32(c + kCornerV, LoadF32(c + kCornerV) - 0.16f);
    }
  }
}
