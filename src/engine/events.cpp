/*
 * Drives part one's scripted changes from a fixed table of timed records. Each RunEvents call
 * walks the whole script and applies, in table order, every record whose frame range, both ends
 * inclusive, holds the current AnimFrame: polygons are hidden, shown or sent through the z-buffer,
 * a palette is chosen, spare textures are copied over texture slots, or the z-buffer sort is
 * switched on. Nothing here undoes a record when its range ends; the flags keep what the last
 * record wrote.
 */
#include "engine/events.h"

#include <cstring>

#include "bundle.h"
#include "engine/palette.h"
#include "engine/state.h"
#include "engine/draw_types.h"
#include "engine/textures.h"

namespace {

enum : int32_t {
  kHide = 0,      // PolyVisible[n] = 0 for each listed polygon
  kZFaces = 1,    // ZFaces[n] = 1 for each, and a z-buffer clear
  kShow = 2,      // PolyVisible[n] = 1 for each
  kPalette = 3,   // SelectPalette(payload)
  kTextureA = 4,  // once: spare texture 0 over slot 34
  kTextureB = 5,  // once: spare 1 over slot 43, spare 2 over slot 40
  kTextureC = 8,  // once: spare 3 over slot 36
  kZMode = 9,     // every face through the z-buffer
};

}  // namespace

// Records of {type, size in bytes, first frame, last frame, payload}; lists
// end with -1, the script with a type of -1.
const int32_t EventScript[kEventScriptWords] = {
    kHide, 28, 2126, 2195, 2558, 2578, -1,
    kHide, 24, 9610, 10000, 2148, -1,
    kHide, 24, 8960, 9021, 2045, -1,
    kHide, 24, 0, 10000, 2528, -1,
    kShow, 24, 1111, 1133, 5231, -1,
    kZFaces, 28, 6525, 6560, 2254, 2264, -1,
    kZFaces, 48, 7146, 7190, 2254, 2264, 2253, 2258, 2251, 2259, 2250, -1,
    kZFaces, 36, 5761, 5768, 1711, 1667, 1663, 1669, -1,
    kZFaces, 92, 3332, 3466, 4213, 5245, 5243, 5239, 5237, 3282, 3336, 3283, 3329, 3281, 3326, 3333, 5242, 3339, 5236, 5234, 4213, 3340, -1,
    kZFaces, 28, 3375, 3384, 5235, 4213, -1,
    kZFaces, 32, 1289, 1302, 2465, 2496, 2495, -1,
    kZFaces, 40, 2855, 2932, 1225, 1255, 1251, 1254, 1226, -1,
    kZFaces, 40, 2870, 2932, 1109, 1404, 1112, 1107, 1402, -1,
    kZFaces, 32, 1570, 1580, 2424, 2660, 2663, -1,
    kZFaces, 36, 1588, 1630, 2424, 2663, 2659, 2660, -1,
    kZFaces, 36, 1727, 1752, 2463, 2468, 2451, 2469, -1,
    kZFaces, 28, 1755, 1766, 2462, 2421, -1,
    kZFaces, 48, 4065, 4122, 4181, 3620, 3618, 3621, 4182, 3826, 4202, -1,
    kZFaces, 52, 4074, 4127, 3825, 4201, 4198, 3820, 4199, 3827, 4202, 3828, -1,
    kZFaces, 44, 4173, 4329, 4115, 4096, 4130, 4116, 4095, 4043, -1,
    kZFaces, 56, 4250, 4337, 4199, 4007, 4016, 4200, 4198, 4018, 4204, 4005, 4006, -1,
    kZFaces, 56, 4373, 4432, 4180, 4034, 4179, 4045, 4043, 4031, 4184, 4032, 4078, -1,
    kZFaces, 52, 4424, 4488, 3623, 4043, 4045, 3625, 3622, 3620, 3624, 4044, -1,
    kZFaces, 40, 4373, 4422, 4150, 4093, 4144, 4094, 4170, -1,
    kZFaces, 52, 4488, 4600, 4200, 3821, 4202, 4201, 3820, 4197, 3827, 3828, -1,
    kZFaces, 84, 4488, 4604, 4045, 4178, 4179, 4086, 3621, 4174, 4177, 4181, 3613, 3620, 4196, 3827, 4194, 4173, 3614, 4176, -1,
    kZFaces, 28, 278, 341, 966, 1002, -1,
    kZFaces, 36, 1355, 1372, 2424, 2663, 2659, 2660, -1,
    kZFaces, 60, 4438, 4493, 4184, 4049, 3622, 4183, 4047, 4045, 3621, 4185, 4178, 3620, -1,
    kHide, 24, 804, 804, 720, -1,
    kHide, 24, 822, 822, 720, -1,
    kHide, 24, 824, 824, 720, -1,
    kZFaces, 32, 827, 845, 720, 699, 704, -1,
    kZFaces, 40, 890, 943, 679, 699, 708, 680, 714, -1,
    kZFaces, 44, 996, 1052, 714, 704, 688, 687, 682, 713, -1,
    kZFaces, 44, 1050, 1070, 159, 87, 88, 160, 86, 162, -1,
    kZFaces, 80, 516, 615, 167, 77, 61, 133, 75, 81, 57, 80, 132, 97, 73, 112, 136, 59, 50, -1,
    kZFaces, 84, 615, 699, 167, 61, 57, 112, 133, 60, 77, 136, 59, 108, 51, 75, 50, 52, 67, 73, -1,
    kZFaces, 152, 699, 769, 52, 67, 51, 59, 141, 46, 0, 157, 12, 118, 22, 56, 10, 92, 134, 5, 117, 94, 58, 96, 159, 162, 86, 66, 68, 45, 2, 111, 4, 34, 33, 158, 60, -1,
    kZFaces, 160, 769, 882, 158, 66, 76, 86, 137, 138, 70, 706, 712, 43, 84, 109, 117, 85, 165, 26, 128, 45, 2, 111, 4, 34, 33, 158, 68, 11, 94, 90, 131, 720, 721, 87, 84, 164, 93, -1,
    kZFaces, 32, 8100, 8170, 4328, 2104, 4329, -1,
    kZFaces, 28, 7890, 7936, 4400, 2104, -1,
    kPalette, 20, 0, 1200, 0,
    kPalette, 20, 1201, 1800, 1,
    kPalette, 20, 1801, 2240, 2,
    kPalette, 20, 2241, 2500, 3,
    kPalette, 20, 2501, 3172, 4,
    kPalette, 20, 3173, 4651, 5,
    kPalette, 20, 4652, 4733, 6,
    kPalette, 20, 4734, 5200, 7,
    kPalette, 20, 5201, 6306, 8,
    kPalette, 20, 6306, 10000, 9,
    kTextureA, 16, 4614, 5000,
    kTextureB, 16, 6400, 7000,
    kTextureC, 16, 4386, 5000,
    kZMode, 16, 8580, 10000,
    kZMode, 16, 803, 804,
    kZMode, 16, 820, 828,
    -1,
};

namespace {

EngineState& S = QueltBSS;

// One texture: each spare in the SpareTextures asset, and each slot copy, is 65,536 bytes.
constexpr size_t kTexture = 65536;

void CopySpare(int spare, uint32_t slot) {
  const Asset spares = RequireAsset("SpareTextures");
  // Spare n lies at n × 65,536 in the asset; if the asset cannot hold all of it, the slot is left
  // untouched.
  if (spares.size < (static_cast<size_t>(spare) + 1) * kTexture) return;
  std::memcpy(TextureSlot(slot), spares.data + spare * kTexture, kTexture);
}

// Sets `value` in `flags` for each polygon of a -1 ended list; returns how many.
int MarkList(const int32_t* list, const int32_t* end, uint8_t* flags, uint8_t value) {
  int n = 0;
  // Stops at the -1 or at the record's end; ids outside 0 to kMaxPolys - 1 are skipped but still
  // counted.
  for (; list < end && *list != -1; ++list, ++n)
    if (*list >= 0 && *list < kMaxPolys) flags[*list] = value;
  return n;
}

}  // namespace

// Runs the built-in table; RunEventScript takes any script of the same layout.
void RunEvents() { RunEventScript(EventScript, kEventScriptWords); }

void RunEventScript(const int32_t* script, size_t words) {
  const int32_t frame = S.AnimFrame;
  size_t at = 0;
  // A record smaller than its own head, or one that runs past the script,
  // ends it as the end word would.
  while (at + 4 <= words && script[at] != -1) {
    const int32_t type = script[at], size = script[at + 1];
    // For example, {kHide, 28, 2126, 2195, 2558, 2578, -1} is 28 / 4 = 7 words: a four-word head
    // and a three-word payload that hides polygons 2558 and 2578 on frames 2126 to 2195. A 16-byte
    // record is head only.
    if (size < 16 || size % 4 != 0 || at + static_cast<size_t>(size) / 4 > words) break;
    const int32_t* payload = script + at + 4;
    const int32_t* end = script + at + size / 4;
    // Where ranges overlap, as the palette records at 6306 do, the later record acts last, so
    // frame 6306 ends with palette 9.
    if (script[at + 2] <= frame && frame <= script[at + 3]) {
      switch (type) {
        case kHide: MarkList(payload, end, S.PolyVisible, 0); break;
        case kShow: MarkList(payload, end, S.PolyVisible, 1); break;
        case kZFaces:
          // A clear is requested only when the list names at least one entry.
          if (MarkList(payload, end, S.ZFaces, 1) > 0) S.ZClearRequest = 1;
          break;
        case kPalette:
          // Only palette indices 0 to 9 are passed on.
          if (payload < end && *payload >= 0 && *payload < 10) SelectPalette(*payload);
          break;
        case kTextureA:
          // The done flags live in the state block, which the set-ups zero, so each texture swap
          // happens once per set-up however long its range.
          if (!S.TextureADone) CopySpare(0, 34), S.TextureADone = 1;
          break;
        case kTextureB:
          if (!S.TextureBDone) CopySpare(1, 43), CopySpare(2, 40), S.TextureBDone = 1;
          break;
        case kTextureC:
          if (!S.TextureCDone) CopySpare(3, 36), S.TextureCDone = 1;
          break;
        // Switches the z-buffer sort on; no record switches it off.
        case kZMode: S.ZMode = 1; break;
        // Other types, 6 and 7 among them, do nothing.
        default: break;
      }
    }
    // Steps by the record's size, so a payload of any length is passed over whether or not the
    // record acted.
    at += static_cast<size_t>(size) / 4;
  }
}
