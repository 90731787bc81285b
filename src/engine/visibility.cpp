#include "engine/visibility.h"

#include <cstdint>
#include <cstring>

#include "bundle.h"
#include "engine/scene.h"
#include "engine/state.h"

namespace {

EngineState& S = QueltBSS;

// Apply one list ended by 0xFFFF; the position after it, or null when the
// list runs past the end of the stream.
const uint8_t* ApplyList(const uint8_t* p, const uint8_t* end, uint8_t value) {
  for (;;) {
    if (end && end - p < 2) return nullptr;
    uint16_t n = LoadU16(p);
    p += 2;
    if (n == 0xFFFF) return p;
    if (n < sizeof S.PolyVisible) S.PolyVisible[n] = value;
  }
}

// Whether a whole tick (two terminated lists) lies between p and end.
bool WholeTick(const uint8_t* p, const uint8_t* end) {
  for (int list = 0; list < 2; ++list) {
    for (;;) {
      if (end - p < 2) return false;
      uint16_t n = LoadU16(p);
      p += 2;
      if (n == 0xFFFF) break;
    }
  }
  return true;
}

}  // namespace

void StepVisibility() {
  const uint8_t* p = S.VisibilityCursor;
  const uint8_t* end = S.VisibilityEnd;
  if (!p) return;
  // Past the stream's last tick nothing changes any more.
  if (end && !WholeTick(p, end)) return;
  p = ApplyList(p, end, 0);
  p = ApplyList(p, end, 1);
  S.VisibilityCursor = p;
}

void ResetVisibility(int part) {
  const Asset stream = RequireAsset(part == 1 ? "VisibilityStream1" : "VisibilityStream2");
  S.VisibilityStart = S.VisibilityCursor = stream.data;
  S.VisibilityEnd = stream.data + stream.size;
  std::memset(S.PolyVisible, 0, sizeof S.PolyVisible);
  for (int32_t& h : S.HoldCount) h = -1;
}
