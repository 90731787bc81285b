// What the engine's other families answer in these tests.
#pragma once

#include <cstdint>
#include <functional>

namespace fake {
struct EngineFamilies {
  int32_t animFrame = 0;
  float projY = 0.0f;
  uint32_t aaTables[512] = {};  // AAGreen, then AARedBlue
  std::function<void(const char*)> onCall;  // after each logged call
};
extern EngineFamilies E;
void ResetEngineFamilies();
// AATables for a palette of 6-bit (r, g, b) triples.
void SetAAPalette(const uint8_t* palette768);
}  // namespace fake
