// The generated default music.
#include <gtest/gtest.h>
#include <xmp.h>

#include <array>
#include <cstdio>
#include <vector>

#include "fake_machine.h"
#include "sound/midas.h"
#include "sound/midas_test.h"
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

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(le16(p)) | (uint32_t(le16(p + 2)) << 16); }

TEST(Music, SyncsMarkTheSectionsAndTheSongLoopsAfterAbout350Seconds) {
  std::vector<uint8_t> b = read_music();
  ASSERT_FALSE(b.empty()) << VARN_MUSIC_FILE;
  ASSERT_EQ(sound::detect_format(b.data(), b.size()), sound::ModuleFormat::XM);
  std::vector<sound::SyncCell> syncs;
  ASSERT_EQ(sound::scan_module(b.data(), b.size(), sound::ModuleFormat::XM, syncs), 0);

  // Rows of each pattern, to turn (pattern, row) into seconds: the song keeps
  // speed 6 at 120 BPM, an eighth of a second a row, and plays its patterns
  // in order.
  const uint32_t patterns = le16(b.data() + 70);
  std::vector<uint32_t> first_row;
  size_t off = 60 + le32(b.data() + 60);
  uint32_t total = 0;
  for (uint32_t p = 0; p < patterns; p++) {
    first_row.push_back(total);
    total += le16(b.data() + off + 5);
    off += le32(b.data() + off) + le16(b.data() + off + 7);
  }
  ASSERT_EQ(syncs.size(), 3u);
  const double expected[3] = {0.0, 32.0, 308.0};  // intro, part one, part two
  for (size_t i = 0; i < syncs.size(); i++) {
    EXPECT_EQ(syncs[i].param, 0x42);
    EXPECT_EQ((first_row[syncs[i].pattern] + syncs[i].row) / 8.0, expected[i]);
  }

  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  ASSERT_EQ(xmp_start_player(c, 48000, 0), 0);
  xmp_frame_info fi;
  xmp_get_frame_info(c, &fi);
  EXPECT_NEAR(fi.total_time / 1000.0, 350.5, 2.0);
  xmp_module_info mi;
  xmp_get_module_info(c, &mi);
  EXPECT_EQ(mi.mod->rst, 0);  // loops to the intro for the end pictures
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
}

std::vector<std::array<uint32_t, 3>> g_syncs;
void on_sync(uint32_t param, uint32_t position, uint32_t row) { g_syncs.push_back({param, position, row}); }

TEST(Music, PlaysThroughTheLibraryWithSyncAtPartOne) {
  FakeMachine::reset();
  midas_test::set_machine(FakeMachine::machine());
  midas_test::capture_audio(true);
  midas_test::take_audio();
  ASSERT_TRUE(MIDASstartup());
  ASSERT_TRUE(MIDASdetectSoundCard());
  ASSERT_TRUE(MIDASinit());
  MIDASmodule m = MIDASloadModule(VARN_MUSIC_FILE);
  ASSERT_NE(m, nullptr) << MIDASgetErrorMessage(MIDASgetLastError());
  ASSERT_TRUE(MIDASplayModule(m, 0));
  ASSERT_TRUE(MIDASsetMusicSyncCallback(on_sync));
  FakeMachine::advance(70 * 31);
  EXPECT_EQ(g_syncs.size(), 1u);
  FakeMachine::advance(70 * 2);
  ASSERT_EQ(g_syncs.size(), 2u);
  EXPECT_EQ(g_syncs[0], (std::array<uint32_t, 3>{0x42, 0, 0}));
  EXPECT_EQ(g_syncs[1], (std::array<uint32_t, 3>{0x42, 4, 0}));
  // Music, not silence: every second of it has sound.
  const std::vector<int16_t> audio = midas_test::take_audio();
  ASSERT_EQ(audio.size(), size_t(70 * 33) * 48000 / 70 * 2);
  for (size_t s = 0; s + 96000 <= audio.size(); s += 96000) {
    double sum = 0;
    for (size_t i = s; i < s + 96000; i++) sum += double(audio[i]) * audio[i];
    EXPECT_GT(sum / 96000, 300.0 * 300.0) << "second " << s / 96000;
  }
  EXPECT_TRUE(MIDASstopModule(m));
  EXPECT_TRUE(MIDASfreeModule(m));
  EXPECT_TRUE(MIDASclose());
  midas_test::capture_audio(false);
  midas_test::set_machine(nullptr);
}

}  // namespace
