// Fuzz target: our scanner, then the player's loader on what the scanner
// accepted, then a few hundred ticks of playback, so that faults of the
// player (which the fuzzer does not see into) crash here too.
#include <xmp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/module_load.h"
#include "sound/module_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<sound::SyncCell> syncs;
  const sound::ModuleFormat format = sound::detect_format(bytes.data(), bytes.size());
  if (sound::scan_module(bytes.data(), bytes.size(), format, syncs) != 0) return 0;
  xmp_context c = xmp_create_context();
  if (sound::load_module(c, bytes.data(), bytes.size(), format) == 0) {
    if (xmp_start_player(c, 8000, 0) == 0) {
      for (int i = 0; i < 400 && xmp_play_frame(c) == 0; i++) {
      }
      xmp_end_player(c);
    }
    xmp_release_module(c);
  }
  xmp_free_context(c);
  return 0;
}
