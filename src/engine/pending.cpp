// Placeholders for routines of other engine families; each goes when the
// real one lands.
#include "engine/pending.h"

#include "engine/state.h"

#define PENDING __attribute__((weak))

PENDING float ProjYNow() { return 0.0f; }

PENDING void InitTextures() {}
PENDING void WrapUV() {}
PENDING void InitKnot() {}
PENDING void BuildReciprocals() {}
PENDING void ResetAnimTextures() {}
PENDING void FillZBuffer() {}
PENDING void SetTextureBankBase() {}
PENDING void LoadPart2Textures() {}
PENDING void ShiftMaterial7Corners() {}
