// The generated default music.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cstdio>
#include <vector>

#include "sound/module_scan.h"

namespace {

std::vector<uint8_t> read_music() {
  std::vector<uint8_t> b;
  FILE* f = std::fopen(VARN_MUSIC_FILE, "rb");
  if (!f) return b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  return b;
}

TEST(Music, LoadsInOurScannerAndTheLibrary) {
  std::vector<uint8_t> b = read_music();
  ASSERT_FALSE(b.empty()) << VARN_MUSIC_FILE;
  ASSERT_EQ(sound::detect_format(b.data(), b.size()), sound::ModuleFormat::XM);
  std::vector<sound::SyncCell> syncs;
  ASSERT_EQ(sound::scan_module(b.data(), b.size(), sound::ModuleFormat::XM, syncs), 0);
  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  xmp_release_module(c);
  xmp_free_context(c);
}

}  // namespace
