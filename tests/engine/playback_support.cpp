// Stand-ins for what the host, the platform and the asset bundle provide,
// used until they are linked in: each is weak, so the real one wins.
#include "playback_support.h"

#include <cstring>
#include <string_view>

#include "bundle.h"
#include "platform/pc.h"

__attribute__((weak)) EngineState QueltBSS;
__attribute__((weak)) void WipeState() { std::memset(&QueltBSS, 0, sizeof QueltBSS); }

namespace {

// Palettes whose every byte tells where it came from.
struct FallbackPalettes {
  uint8_t base[4 * 768], top[5 * 768], part2[768];
  FallbackPalettes() {
    for (int i = 0; i < 4 * 768; ++i) base[i] = static_cast<uint8_t>((i / 768) * 16 + i % 13);
    for (int i = 0; i < 5 * 768; ++i) top[i] = static_cast<uint8_t>(63 - (i / 768) * 8 - i % 5);
    for (int i = 0; i < 768; ++i) part2[i] = static_cast<uint8_t>(i % 64);
  }
} fallback;

// The animated-texture list, for the frame routine.
int32_t anim_texture_list[4] = {60, 79, 80, -1};

uint8_t dac[768];
int dac_write, dac_read;

}  // namespace

__attribute__((weak)) Asset FindAsset(std::string_view name) {
  if (name == "BasePalettes") return {fallback.base, sizeof fallback.base};
  if (name == "TopPalettes") return {fallback.top, sizeof fallback.top};
  if (name == "Part2Palette") return {fallback.part2, sizeof fallback.part2};
  if (name == "AnimTextureList")
    return {reinterpret_cast<uint8_t*>(anim_texture_list), sizeof anim_texture_list};
  return {nullptr, 0};
}
__attribute__((weak)) Asset RequireAsset(std::string_view name) { return FindAsset(name); }

namespace pc {
__attribute__((weak)) void outp(uint16_t port, uint8_t value) {
  if (port == 0x3C8) dac_write = value * 3;
  if (port == 0x3C7) dac_read = value * 3;
  if (port == 0x3C9) dac[dac_write++ % 768] = value & 63;
}
__attribute__((weak)) uint8_t inp(uint16_t port) {
  if (port == 0x3C9) return dac[dac_read++ % 768];
  return 0xFF;
}
}  // namespace pc

namespace playback_test {

std::vector<uint8_t> ReadDAC() {
  std::vector<uint8_t> v(768);
  pc::outp(0x3C7, 0);
  for (uint8_t& x : v) x = pc::inp(0x3C9);
  return v;
}

void FillDAC(uint8_t value) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::outp(0x3C9, value);
}

bool HaveBuiltInScenes() { return FindAsset("SceneFile1").data != nullptr; }

}  // namespace playback_test
