// What the engine's other families answer in these tests.
#pragma once

#include <cstdint>
#include <functional>

namespace fake {
struct EngineFamilies {
  float projY = 0.0f;
  std::function<void(const char*)> onCall;  // after each logged call
};
extern EngineFamilies E;
void ResetEngineFamilies();
// The state area's AATables for a palette of 6-bit (r, g, b) triples.
void SetAAPalette(const uint8_t* palette768);
}  // namespace fake
