// The scene generator: both parts' scene files and visibility streams, built
// deterministically from code and fixed seeds.
//
//   "SceneFile1"         3,020,314 bytes
//   "SceneFile2"           526,330 bytes
//   "VisibilityStream1"    461,836 bytes (19,300 ticks)
//   "VisibilityStream2"     60,012 bytes (3,000 ticks, then 0x87 0xDB)
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace scenes {

// The named blob; empty for an unknown name. The first call generates all
// four (a few seconds); later calls return copies of the cached bytes.
std::vector<uint8_t> SceneAsset(std::string_view name);

// The four names above, in bundle order.
const std::vector<std::string_view>& SceneAssetNames();

// Progress of the first SceneAsset call: `step` says what is being built,
// `done` of `total` how far through it (0 of 0 at its start). Called on the
// caller's thread.
void SetProgress(void (*progress)(const char* step, int done, int total));

}  // namespace scenes
