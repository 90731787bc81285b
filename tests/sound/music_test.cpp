// The generated default music.
#include <gtest/gtest.h>
#include <xmp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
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


TEST(Music, SyncsMarkTheSectionsOnTheShowsTicksAndTheSongLoopsToItsClosing) {
  std::vector<uint8_t> b = read_music();
  ASSERT_FALSE(b.empty()) << VARN_MUSIC_FILE;
  ASSERT_EQ(sound::detect_format(b.data(), b.size()), sound::ModuleFormat::XM);
  std::vector<sound::SyncCell> syncs;
  ASSERT_EQ(sound::scan_module(b.data(), b.size(), sound::ModuleFormat::XM, syncs), 0);

  ASSERT_EQ(syncs.size(), 3u);
  for (const sound::SyncCell& sc : syncs) EXPECT_EQ(sc.param, 0x42);

  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  ASSERT_EQ(xmp_start_player(c, 48000, 0), 0);
  xmp_frame_info fi;
  // Where the player at 48 kHz stands, in rendered time, when it reaches
  // each sync row: the song starts at tick 30 of the show's 70 Hz clock,
  // and the sync rows are the intro's start, part one's first tick (2272)
  // and part two's (21565), so the tempo changes on the way must add up.
  const double expected[3] = {0.0, (2272 - 30) / 70.0, (21565 - 30) / 70.0};
  size_t next = 0;
  int last_pos = -1, last_row = -1;
  uint64_t frames = 0;
  while (next < syncs.size() && xmp_play_frame(c) == 0) {
    xmp_get_frame_info(c, &fi);
    if ((fi.pos != last_pos || fi.row != last_row) && uint32_t(fi.pos) == syncs[next].pattern &&
        uint32_t(fi.row) == syncs[next].row) {
      EXPECT_NEAR(double(frames) / 48000, expected[next], 0.002) << "sync " << next;
      next++;
    }
    last_pos = fi.pos, last_row = fi.row;
    frames += uint64_t(fi.buffer_size) / 4;
  }
  EXPECT_EQ(next, syncs.size());
  xmp_end_player(c);
  ASSERT_EQ(xmp_start_player(c, 48000, 0), 0);
  xmp_get_frame_info(c, &fi);
  // Part two ends at tick 24562 (350.5 s), then the closing's 16 s.
  EXPECT_NEAR(fi.total_time / 1000.0, 366.5, 1.0);
  xmp_module_info mi;
  xmp_get_module_info(c, &mi);
  EXPECT_EQ(mi.mod->rst, mi.mod->len - 2);  // loops to the closing's two patterns for the end pictures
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
  EXPECT_EQ(g_syncs[1], (std::array<uint32_t, 3>{0x42, 5, 0}));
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

// The rhythm section and the lead hold the middle; the rest is panned, so
// the song has a stereo image rather than the same signal on both sides.
TEST(Music, KeepsTheRhythmAndLeadCentredAndSpreadsTheRest) {
  std::vector<uint8_t> b = read_music();
  ASSERT_FALSE(b.empty()) << VARN_MUSIC_FILE;
  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  xmp_module_info mi;
  xmp_get_module_info(c, &mi);
  int off_centre = 0, left = 0, right = 0;
  for (int i = 0; i < mi.mod->ins; i++) {
    const std::string name = mi.mod->xxi[i].name;
    ASSERT_GT(mi.mod->xxi[i].nsm, 0) << name;
    const int pan = mi.mod->xxi[i].sub[0].pan;
    if (name == "kick" || name == "snare" || name == "bass" || name == "lead") {
      EXPECT_EQ(pan, 128) << name;
    }
    off_centre += pan != 128;
    left += pan < 128;
    right += pan > 128;
  }
  EXPECT_GE(off_centre, 4);
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);

  // The whole song once through as the show's player mixes it: the side
  // signal (left minus right) must carry a real share of the level, and
  // the panning must not push anything into clipping.
  ASSERT_EQ(xmp_start_player(c, 48000, 0), 0);
  xmp_set_player(c, XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
  double all = 0, side = 0;
  uint64_t frames = 0, clipped = 0;
  xmp_frame_info fi;
  while (xmp_play_frame(c) == 0) {
    xmp_get_frame_info(c, &fi);
    if (fi.loop_count > 0) break;
    const int16_t* s = static_cast<const int16_t*>(fi.buffer);
    for (int i = 0; i + 1 < fi.buffer_size / 2; i += 2) {
      const double l = s[i], r = s[i + 1];
      all += l * l + r * r;
      side += (l - r) * (l - r);
      clipped += std::abs(s[i]) >= 32767;
      clipped += std::abs(s[i + 1]) >= 32767;
      frames++;
    }
  }
  xmp_end_player(c);
  xmp_release_module(c);
  xmp_free_context(c);
  ASSERT_GT(frames, uint64_t(48000) * 300);
  const double db = 10 * std::log10(side / frames / (all / (2.0 * frames)));
  EXPECT_GT(db, -12.0) << "side against overall, dB";
  EXPECT_EQ(clipped, 0u);
}

}  // namespace
