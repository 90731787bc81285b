// Our own reading of a module file before the player sees it: the format by
// its signature, a structural check that every part lies inside the file, and
// the music-sync commands (XM effect W, S3M command W), which the player does
// not keep and which are therefore lifted out of the pattern data here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

enum class ModuleFormat { XM, S3M, MOD };

// One music-sync command: its parameter and the cell that holds it.
struct SyncCell {
  uint16_t pattern;
  uint16_t row;
  uint8_t channel;
  uint8_t param;
};

// "Extended Module:" at the start: XM; "SCRM" at offset 44: S3M; else MOD.
ModuleFormat detect_format(const uint8_t* data, size_t size);

// Checks the structure of the module in data[0, size), appends every sync
// command to `syncs` in pattern, row, channel order and clears each of them in
// the buffer (effect and parameter set to none). Returns 0 or a library error
// code (errors.h); on error the buffer may be partly cleared and `syncs` is
// left as it was. Reads nothing outside the buffer and runs in time linear in
// the size of the file.
int scan_module(uint8_t* data, size_t size, ModuleFormat format, std::vector<SyncCell>& syncs);

}  // namespace sound
