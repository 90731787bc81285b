#include "engine/blob_object.h"

#include "engine/debug.h"
#include "engine/state.h"
#include "platform/pc.h"

float BlobScale = 0.0f;
float BlobDepth = 20.0f;
const float BlobDepthStep = 0.0313971f;
VECTOR BlobCentre;

namespace {

EngineState& S = QueltBSS;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void UpdateBlob() {
  if (S.BlobOn == 1 && S.MailboxPtr->Do_Blob != 1) {
    const int32_t c = S.AnimFrame;
    if (c < 6640) {
      BlobScale = static_cast<float>((c - 6490) * 0.1);
    } else if (c < 7000) {
      BlobScale = 15.0f;
    } else {
      BlobScale = 15.0f - static_cast<float>((c - 7000) * 0.07);
    }
    BlobDepth = static_cast<float>(c - 6490) * BlobDepthStep + 20.0f;
  }
  if (S.MouseOn == 1) {
    pc::REGS r{};
    r.x.eax = 0x05;
    r.x.ebx = 0;
    pc::int386(0x33, &r, &r);
    r = pc::REGS{};
    r.x.eax = 0x0B;
    pc::int386(0x33, &r, &r);
    S.MouseX = Clamp(S.MouseX + static_cast<int16_t>(r.w.cx), 0, S.ScreenW - 1);
    S.MouseY = Clamp(S.MouseY + static_cast<int16_t>(r.w.dx), 0, S.ScreenH - 1);
    DrawCrosshair();
  }
}
