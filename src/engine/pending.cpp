// Placeholders for routines of other engine families; each goes when the
// real one lands.
#include "engine/pending.h"

#include "engine/state.h"

#define PENDING __attribute__((weak))

// Until the tick catch-up lands, the running commands only move the frame
// counter with the clock, so the show goes through its sections on time.
static int32_t PendingAnimFrame = 0;
static uint32_t PendingAATables[512] = {};

PENDING int32_t AnimFrameNow() { return PendingAnimFrame; }
PENDING float ProjYNow() { return 0.0f; }
PENDING const uint32_t* CurrentAATables() { return PendingAATables; }

PENDING void InitFPU() {}
PENDING void RestoreFPU() {}
PENDING void ParseScene() {}
PENDING void BuildPalettes() {}
PENDING void ResetPalette() {}
PENDING void InitTextures() {}
PENDING void WrapUV() {}
PENDING void InitKnot() {}
PENDING void BuildReciprocals() {}
PENDING void RunPart1() { PendingAnimFrame = QueltBSS.MailboxPtr->FrameNumber / 2; }
PENDING void RunPart2() { PendingAnimFrame = QueltBSS.MailboxPtr->FrameNumber; }
PENDING void UpdateBlob() {}
PENDING void ShowStatus() {}
PENDING void SelectSceneFile(int) {}
PENDING void ResetAnimTextures() {}
PENDING void ResetVisibility(int) {}
PENDING void FillZBuffer() {}
PENDING void SetTextureBankBase() {}
PENDING void LoadPart2Textures() {}
PENDING void ShiftMaterial7Corners() {}
