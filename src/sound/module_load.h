// Hands a scanned module to the player. Only the player's XM, S3M and MOD
// loaders may read it: its other loaders take files that pass our scanner as
// MODs (a 15-instrument layout, a tag that another tracker shares), and some
// of their effects crash the player.
#pragma once

#include <xmp.h>

#include <cstddef>
#include <cstdint>

#include "sound/module_scan.h"

namespace sound {

// Loads data[0, size) into `ctx` when the player reads it with its loader for
// `format`, which no other loader precedes. Returns 0 or a library error code
// (errors.h); on error nothing is loaded.
int load_module(xmp_context ctx, const uint8_t* data, size_t size, ModuleFormat format);

}  // namespace sound
