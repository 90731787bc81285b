/*
 * Replaces the engine's other families with fakes. Each fake appends its name, with any part
 * number, to the fake machine's log and then calls E.onCall, so tests can check call order and
 * inspect the screen at each step. AnimFrameNow, CurrentAATables and ProjYNow log nothing and
 * answer from QueltBSS or E.
 */
#include "tests/engine/engine_fakes.h"

#include <string>

#include "engine/fpu.h"
#include "engine/pacing.h"
#include "engine/palette.h"
#include "engine/blob_object.h"
#include "engine/debug.h"
#include "engine/project.h"
#include "engine/spans.h"
#include "engine/textures.h"
#include "engine/zspan.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "tests/host/fake_machine.h"

namespace fake {
EngineFamilies E;
void ResetEngineFamilies() { E = EngineFamilies{}; }
// Fills the green half, 0..255, with g << 8 and the red-blue half, 256..511, with r << 24 | b <<
// 8, the layout that BuildAATables is tested to produce.
void SetAAPalette(const uint8_t* p) {
  for (int i = 0; i < 256; i++) {
    QueltBSS.AATables[i] = static_cast<uint32_t>(p[3 * i + 1]) << 8;
    QueltBSS.AATables[256 + i] = (static_cast<uint32_t>(p[3 * i]) << 24) | (static_cast<uint32_t>(p[3 * i + 2]) << 8);
  }
}
}  // namespace fake

using fake::E;
using fake::M;

// The name is logged before the hook runs, so a hook already sees its own call in the log.
static void Logged(const std::string& name) {
  M.log.push_back(name);
  if (E.onCall) E.onCall(name.c_str());
}

void InitFPU() { Logged("InitFPU"); }
void RestoreFPU() { Logged("RestoreFPU"); }
void ParseScene() { Logged("ParseScene"); }
void BuildPalettes() { Logged("BuildPalettes"); }
void ResetPalette() { Logged("ResetPalette"); }
void InitTextures() { Logged("InitTextures"); }
void WrapUV() { Logged("WrapUV"); }
void InitKnot() { Logged("InitKnot"); }
void BuildReciprocals() { Logged("BuildReciprocals"); }
void RunPart1() { Logged("RunPart1"); }
void RunPart2() { Logged("RunPart2"); }
void UpdateBlob() { Logged("UpdateBlob"); }
int32_t AnimFrameNow() { return QueltBSS.AnimFrame; }
const uint32_t* CurrentAATables() { return QueltBSS.AATables; }
void SelectSceneFile(int part) { Logged("SelectSceneFile " + std::to_string(part)); }
void ResetVisibility(int part) { Logged("ResetVisibility " + std::to_string(part)); }
void ShowStatus() { Logged("ShowStatus"); }
float ProjYNow() { return E.projY; }
void ResetAnimTextures() { Logged("ResetAnimTextures"); }
void FillZBuffer() { Logged("FillZBuffer"); }
void SetTextureBankBase() { Logged("SetTextureBankBase"); }
void LoadPart2Textures() { Logged("LoadPart2Textures"); }
void ShiftMaterial7Corners() { Logged("ShiftMaterial7Corners"); }
