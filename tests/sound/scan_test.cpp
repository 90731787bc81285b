// Our module scanner and the loading of bad files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmp.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fake_machine.h"
#include "fixtures.h"
#include "sound/errors.h"
#include "sound/midas.h"
#include "sound/module_scan.h"

namespace {

using sound::ModuleFormat;
using sound::SyncCell;

// With no signature anywhere in the 64 zero bytes, detect_format falls back to MOD; "SCRM" at 44
// then makes it S3M, and the XM text at 0 wins even with "SCRM" still in place.
TEST(Scan, FormatBySignature) {
  std::vector<uint8_t> b(64, 0);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::MOD);
  std::memcpy(b.data() + 44, "SCRM", 4);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::S3M);
  std::memcpy(b.data(), "Extended Module: ", 17);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::XM);
  // Ten bytes are too short to contain the S3M mark, and the XM text is cut off after ten bytes,
  // so the answer drops back to MOD.
  EXPECT_EQ(sound::detect_format(b.data(), 10), ModuleFormat::MOD);
}

// scan_module both reports the sync cells and rewrites them in the caller's buffer, so each case
// checks the list first and then scans a second time.
TEST(Scan, FindsAndClearsEverySyncCommand) {
  struct Case {
    std::vector<uint8_t> bytes;
    ModuleFormat format;
    uint8_t effect;
  } cases[] = {{fixtures::sync_xm(), ModuleFormat::XM, 32}, {fixtures::sync_s3m(), ModuleFormat::S3M, 23}};
  // Both fixtures hold the same eight cells, in the order scan_module must return them, so one
  // list serves both formats.
  const std::vector<SyncCell> expected = {{0, 0, 0, 1}, {0, 4, 0, 2}, {0, 8, 0, 3}, {0, 12, 0, 4},
                                          {1, 2, 0, 5}, {2, 0, 0, 6}, {2, 1, 0, 7}, {2, 1, 1, 8}};
  for (Case& c : cases) {
    std::vector<SyncCell> found;
    ASSERT_EQ(sound::detect_format(c.bytes.data(), c.bytes.size()), c.format);
    ASSERT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), c.format, found), 0);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); i++) {
      EXPECT_EQ(found[i].pattern, expected[i].pattern) << i;
      EXPECT_EQ(found[i].row, expected[i].row) << i;
      EXPECT_EQ(found[i].channel, expected[i].channel) << i;
      EXPECT_EQ(found[i].param, expected[i].param) << i;
    }
    // Cleared: a second scan finds none.
    std::vector<SyncCell> again;
    // The same bytes are scanned again. An empty result shows the first scan changed the buffer
    // and did not just read it.
    ASSERT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), c.format, again), 0);
    EXPECT_TRUE(again.empty());
  }
}

// The scanned bytes must still load in the player, and no event may keep effect type 32, the XM
// sync effect in the case above.
TEST(Scan, ClearedModuleLoadsInTheLibraryWithoutW) {
  std::vector<uint8_t> b = fixtures::sync_xm();
  std::vector<SyncCell> found;
  ASSERT_EQ(sound::scan_module(b.data(), b.size(), ModuleFormat::XM, found), 0);
  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(c, &info);
  // This walks every track the library built, row by row, because a sync left in any track would
  // reach the player.
  for (int t = 0; t < info.mod->trk; t++) {
    const xmp_track* track = info.mod->xxt[t];
    for (int r = 0; r < track->rows; r++) EXPECT_NE(track->event[r].fxt, 32) << "track " << t << " row " << r;
  }
  xmp_release_module(c);
  xmp_free_context(c);
}

// Every prefix shorter than the whole file must fail, down to length 0. Short prefixes may be
// detected as MOD (see FormatBySignature), so each length is checked on whichever path detection
// picks.
TEST(Scan, TruncatedModulesAreRejectedAtEveryLength) {
  for (auto make : {fixtures::sync_xm, fixtures::sync_s3m, fixtures::small_mod}) {
    const std::vector<uint8_t> whole = make();
    for (size_t len = 0; len < whole.size(); len++) {
      // The long conversion keeps the iterator arithmetic signed.
      std::vector<uint8_t> b(whole.begin(), whole.begin() + long(len));
      std::vector<SyncCell> found;
      const ModuleFormat f = sound::detect_format(b.data(), b.size());
      EXPECT_NE(sound::scan_module(b.data(), b.size(), f, found), 0) << "length " << len << " of " << whole.size();
    }
  }
}

// b is taken by value, so each case patches its own copy of the fixture. The bytes must fit inside
// b.
std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  std::memcpy(b.data() + at, bytes.data(), bytes.size());
  return b;
}

TEST(Scan, CorruptHeadersGiveTheirErrors) {
  const std::vector<uint8_t> x = fixtures::sync_xm();
  const std::vector<uint8_t> s = fixtures::sync_s3m();
  // The header size stored at 60 counts from offset 60, and the fixture's header is 276 bytes
  // long, so the first pattern header starts at 336.
  const size_t xp = 60 + 276;  // first pattern header
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int error;
  } cases[] = {
      {"old XM version", patched(x, 58, {0x03, 0x01}), sound::errBadVersion},
      {"XM header size past the end", patched(x, 60, {0xFF, 0xFF, 0xFF, 0x7F}), sound::errTruncated},
      {"XM no channels", patched(x, 68, {0, 0}), sound::errTooManyChannels},
      {"XM 65 channels", patched(x, 68, {65, 0}), sound::errTooManyChannels},
      {"XM 300 patterns", patched(x, 70, {0x2C, 0x01}), sound::errTooManyPatterns},
      {"XM no orders", patched(x, 64, {0, 0}), sound::errBadOrders},
      {"XM pattern of 0 rows", patched(x, xp + 5, {0, 0}), sound::errBadPatterns},
      {"XM packed size past the end", patched(x, xp + 7, {0xFF, 0xFF}), sound::errTruncated},
      {"XM pattern header size 0", patched(x, xp, {0, 0, 0, 0}), sound::errBadPatterns},
      {"S3M wrong type", patched(s, 29, {0x11}), sound::errBadHeader},
      {"S3M no orders", patched(s, 32, {0, 0}), sound::errBadOrders},
      {"S3M 999 patterns", patched(s, 36, {0xE7, 0x03}), sound::errTooManyPatterns},
  };
  // The format is detected again for each case, so a patch that spoils a signature would show up
  // as a different error.
  for (Case& c : cases) {
    std::vector<SyncCell> found;
    const ModuleFormat f = sound::detect_format(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), f, found), c.error) << c.what;
  }
}

// Little-endian fields of a module under construction.
void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // Low byte first. Only the low 16 bits of v are kept.
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // The low half goes at `at` and the high half at at + 2, which gives a little-endian 32-bit
  // field.
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t length) {
  // Shrinking drops the tail. A length past the end would pad with zeros instead.
  b.resize(length);
  return b;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The XM fixture with `extra` empty one-row patterns after its own three.
std::vector<uint8_t> xm_patterns(int extra) {
  std::vector<uint8_t> b = fixtures::sync_xm();
  // The first pattern header follows the module header, whose size is read from offset 60.
  size_t off = 60 + get32(b, 60);
  // Each step adds the pattern header's own length (its first four bytes) and its packed data size
  // (16 bits at +7). After the fixture's three patterns, off points just past the last one.
  for (int p = 0; p < 3; p++) off += get32(b, off) + (b[off + 7] | b[off + 8] << 8);
  // A 9-byte header with packing byte 0, 1 row (16 bits at +5) and packed size 0, so no pattern
  // data follows.
  const std::vector<uint8_t> empty = {9, 0, 0, 0, 0, 1, 0, 0, 0};
  for (int p = 0; p < extra; p++) b.insert(b.begin() + long(off), empty.begin(), empty.end());
  // The pattern count at 70 is updated, e.g. extra 253 gives 256, the highest count accepted.
  set16(b, 70, uint32_t(3 + extra));
  return b;
}

// The XM fixture with one more instrument at its end: a header of
// `ins_size` bytes (its sample count and sample header size where it has
// room for them), then `samples` sample headers of empty samples.
std::vector<uint8_t> xm_instrument(uint32_t ins_size, uint16_t samples, uint32_t sample_header) {
  std::vector<uint8_t> b = fixtures::sync_xm();
  // The instrument count at 72 goes up by one for the header appended below.
  set16(b, 72, uint32_t(b[72] | b[73] << 8) + 1);
  const size_t at = b.size();
  // At least four bytes are written so the size field always fits. With ins_size 0 or 1 the stored
  // size is smaller than the bytes actually appended.
  b.resize(at + std::max<uint32_t>(ins_size, 4), 0);
  set32(b, at, ins_size);
  // The sample count at +27 is written only when the declared header reaches 29 bytes.
  if (ins_size >= 29) set16(b, at + 27, samples);
  // The sample header size at +29 needs a 33-byte header. With 29 to 32 bytes it stays 0 while
  // samples still follow, which the cases expect to be rejected.
  if (ins_size >= 33) set32(b, at + 29, sample_header);
  // Zeroed sample headers follow, e.g. 256 samples of 18 bytes append 4608 bytes.
  if (ins_size >= 29) b.resize(b.size() + size_t(samples) * sample_header, 0);
  return b;
}

// The XM fixture with `extra` bare instrument headers (4 bytes, no
// samples) after its own instrument.
std::vector<uint8_t> xm_bare_instruments(int extra) {
  std::vector<uint8_t> b = fixtures::sync_xm();
  // Each bare instrument is only its size field, 4, with nothing after it.
  for (int i = 0; i < extra; i++) b.insert(b.end(), {4, 0, 0, 0});
  // The fixture has one instrument of its own, so extra 254 sets the count to 255.
  set16(b, 72, uint32_t(1 + extra));
  return b;
}

// The smallest XM: a header of `header_size` bytes, one order, one channel,
// no pattern and no instrument.
std::vector<uint8_t> xm_minimal(uint32_t header_size) {
  // 60 fixed bytes plus the 21 header bytes that the smallest accepted header size needs. Patterns
  // (70) and instruments (72) stay 0.
  std::vector<uint8_t> b(60 + 21, 0);
  std::memcpy(b.data(), "Extended Module: ", 17);
  b[37] = 0x1A;
  // 0x0104 is the lowest version the scanner accepts (see the version cases).
  set16(b, 58, 0x0104);
  // The declared size can differ from the 21 bytes present, e.g. 20 gives errBadHeader.
  set32(b, 60, header_size);
  set16(b, 64, 1);
  set16(b, 68, 1);
  return b;
}

// An S3M of `orders` orders, `instruments` instruments and `patterns`
// patterns, none of which has data (parapointer 0).
std::vector<uint8_t> s3m_counts(uint32_t orders, uint32_t instruments, uint32_t patterns) {
  // The 96-byte header, one byte per order, and a 2-byte parapointer for each instrument and
  // pattern, e.g. (1, 0, 255) gives 96 + 1 + 510 = 607 bytes.
  std::vector<uint8_t> b(96 + orders + 2 * instruments + 2 * patterns, 0);
  b[28] = 0x1A;
  // Type 0x10 is accepted and 0x11 is not (see the S3M type cases).
  b[29] = 0x10;
  set16(b, 32, orders);
  set16(b, 34, instruments);
  set16(b, 36, patterns);
  std::memcpy(b.data() + 44, "SCRM", 4);
  for (uint32_t i = 0; i < orders; i++) b[96 + i] = 255;
  return b;
}

// The S3M fixture with its first pattern's length field set.
std::vector<uint8_t> s3m_first_pattern_length(uint16_t length) {
  std::vector<uint8_t> b = fixtures::sync_s3m();
  // Pattern parapointers come after the order list and the instrument parapointers, whose counts
  // are read from 32 and 34.
  const size_t pat_table = 96 + (b[32] | b[33] << 8) + 2 * size_t(b[34] | b[35] << 8);
  // A parapointer counts 16-byte units, so it is multiplied by 16 to reach the pattern, whose
  // first two bytes hold its length.
  set16(b, size_t(b[pat_table] | b[pat_table + 1] << 8) * 16, length);
  return b;
}

// The MOD fixture under another tag, with pattern data for `channels`
// channels and `patterns` patterns; every order plays the last pattern,
// and the song is `song_length` orders long.
std::vector<uint8_t> mod_shaped(const char* tag, int channels, int patterns, uint8_t song_length = 1) {
  std::vector<uint8_t> b = fixtures::small_mod();
  // The fixture's last 64 bytes are kept as sample data to append again after the resized pattern
  // area.
  const std::vector<uint8_t> sample(b.end() - 64, b.end());
  // Everything up to and including the 4-byte tag at 1080 is kept.
  b.resize(1084);
  std::memcpy(b.data() + 1080, tag, 4);
  // The song length byte at 950, e.g. 129 orders or 0 must give errBadOrders.
  b[950] = song_length;
  // All 128 order entries name pattern patterns-1, so the highest pattern number is patterns-1.
  // For example, 129 patterns put 128 in the table, which is rejected.
  for (int i = 0; i < 128; i++) b[952 + i] = uint8_t(patterns - 1);
  // 64 rows × 4 bytes × channels for each pattern, e.g. 64 channels and 1 pattern give 16384
  // bytes.
  b.resize(1084 + size_t(patterns) * 64 * 4 * size_t(channels), 0);
  b.insert(b.end(), sample.begin(), sample.end());
  return b;
}

// Every limit the scanner enforces, at the limit and one past it.
TEST(Scan, EveryLimitAtAndOnePast) {
  using namespace sound;
  const std::vector<uint8_t> x = fixtures::sync_xm();
  const std::vector<uint8_t> s = fixtures::sync_s3m();
  const std::vector<uint8_t> m = fixtures::small_mod();
  const size_t xp = 60 + 276;  // first pattern header
  // Removing the 4-byte tag and the 16 sample records of 30 bytes shifts everything after them
  // back by 480 bytes, so the song length moves from 950 to 470 and the order table from 952 to
  // 472.
  std::vector<uint8_t> fifteen = m;  // the untagged 15-instrument layout
  fifteen.erase(fifteen.begin() + 1080, fifteen.begin() + 1084);
  fifteen.erase(fifteen.begin() + 20 + 15 * 30, fifteen.begin() + 20 + 31 * 30);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int error;
  } cases[] = {
      {"XM version 1.04", patched(x, 58, {0x04, 0x01}), errOK},
      {"XM version 1.03", patched(x, 58, {0x03, 0x01}), errBadVersion},
      {"XM header of 21 bytes", xm_minimal(21), errOK},
      {"XM header of 20 bytes", xm_minimal(20), errBadHeader},
      {"XM 80 bytes", cut(patched(xm_minimal(21), 58, {0x03, 0x01}), 80), errBadVersion},
      {"XM 79 bytes", cut(patched(xm_minimal(21), 58, {0x03, 0x01}), 79), errTruncated},
      {"XM 1 channel", patched(x, 68, {1, 0}), errOK},
      {"XM 64 channels", patched(x, 68, {64, 0}), errOK},
      {"XM 65 channels", patched(x, 68, {65, 0}), errTooManyChannels},
      {"XM 256 patterns", xm_patterns(253), errOK},
      {"XM 257 patterns", xm_patterns(254), errTooManyPatterns},
      {"XM 255 instruments", xm_bare_instruments(254), errOK},
      {"XM 256 instruments", xm_bare_instruments(255), errTooManyInstruments},
      {"XM 256 orders in a header of 276 bytes", patched(x, 64, {0, 1}), errOK},
      {"XM 257 orders", patched(x, 64, {1, 1}), errBadOrders},
      {"XM 256 orders in a header of 275 bytes", patched(patched(x, 64, {0, 1}), 60, {19, 1, 0, 0}), errBadHeader},
      {"XM pattern header of 9 bytes", patched(x, xp, {9, 0, 0, 0}), errOK},
      {"XM pattern header of 8 bytes", patched(x, xp, {8, 0, 0, 0}), errBadPatterns},
      {"XM pattern of 1 row", patched(x, xp + 5, {1, 0}), errOK},
      {"XM pattern of 256 rows", patched(x, xp + 5, {0, 1}), errOK},
      {"XM pattern of 257 rows", patched(x, xp + 5, {1, 1}), errBadPatterns},
      {"XM bare instrument header of 1 byte", xm_instrument(1, 0, 0), errOK},
      {"XM bare instrument header of 28 bytes", xm_instrument(28, 0, 0), errOK},
      {"XM instrument header of 0 bytes", xm_instrument(0, 0, 0), errBadInstruments},
      {"XM instrument of 29 bytes without samples", xm_instrument(29, 0, 0), errOK},
      {"XM samples after a header of 33 bytes", xm_instrument(33, 1, 40), errOK},
      {"XM samples after a header of 32 bytes", xm_instrument(32, 1, 40), errBadInstruments},
      {"XM samples after a header of 29 bytes", xm_instrument(29, 1, 40), errBadInstruments},
      {"XM 256 samples", xm_instrument(33, 256, 18), errOK},
      {"XM 257 samples", xm_instrument(33, 257, 18), errBadInstruments},
      {"XM sample headers of 18 bytes", xm_instrument(33, 2, 18), errOK},
      {"XM sample headers of 17 bytes", xm_instrument(33, 2, 17), errBadInstruments},
      {"XM sample headers of 4096 bytes", xm_instrument(33, 2, 4096), errOK},
      {"XM sample headers of 4097 bytes", xm_instrument(33, 2, 4097), errBadInstruments},
      {"S3M 96 bytes", s3m_counts(0, 0, 0), errBadOrders},
      {"S3M 95 bytes", cut(s3m_counts(0, 0, 0), 95), errTruncated},
      {"S3M type 16", patched(s, 29, {0x10}), errOK},
      {"S3M type 17", patched(s, 29, {0x11}), errBadHeader},
      {"S3M 1 order", s3m_counts(1, 0, 0), errOK},
      {"S3M 256 orders", s3m_counts(256, 0, 0), errOK},
      {"S3M 257 orders", s3m_counts(257, 0, 0), errBadOrders},
      {"S3M 255 instruments", s3m_counts(1, 255, 0), errOK},
      {"S3M 256 instruments", s3m_counts(1, 256, 0), errTooManyInstruments},
      {"S3M 255 patterns", s3m_counts(1, 0, 255), errOK},
      {"S3M 256 patterns", s3m_counts(1, 0, 256), errTooManyPatterns},
      {"S3M pattern of 2 bytes", s3m_first_pattern_length(2), errOK},
      {"S3M pattern of 1 byte", s3m_first_pattern_length(1), errBadPatterns},
      {"MOD 1 channel", mod_shaped("1CHN", 1, 1), errOK},
      {"MOD 64 channels", mod_shaped("64CH", 64, 1), errOK},
      {"MOD 65 channels", mod_shaped("65CH", 65, 1), errTooManyChannels},
      {"MOD 128 orders", mod_shaped("M.K.", 4, 1, 128), errOK},
      {"MOD 129 orders", mod_shaped("M.K.", 4, 1, 129), errBadOrders},
      {"MOD no orders", mod_shaped("M.K.", 4, 1, 0), errBadOrders},
      {"MOD pattern 127", mod_shaped("M.K.", 4, 128), errOK},
      {"MOD pattern 128", mod_shaped("M.K.", 4, 129), errBadOrders},
      {"MOD volume 64", patched(m, 20 + 25, {64}), errOK},
      {"MOD volume 65", patched(m, 20 + 25, {65}), errBadInstruments},
      {"15-instrument MOD of 600 bytes", cut(fifteen, 600), errTruncated},
      {"15-instrument MOD of 599 bytes", cut(fifteen, 599), errUnknownFormat},
      {"15-instrument MOD of 128 orders", patched(fifteen, 470, {128}), errOK},
      {"15-instrument MOD of 129 orders", patched(fifteen, 470, {129}), errUnknownFormat},
      {"15-instrument MOD pattern 128", patched(fifteen, 472, {128}), errUnknownFormat},
      {"15-instrument MOD volume 64", patched(fifteen, 20 + 25, {64}), errOK},
      {"15-instrument MOD volume 65", patched(fifteen, 20 + 25, {65}), errUnknownFormat},
  };
  // As in CorruptHeadersGiveTheirErrors, detection runs on the built bytes, and each case must
  // produce its exact error code.
  for (Case& c : cases) {
    std::vector<SyncCell> found;
    const ModuleFormat f = sound::detect_format(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), f, found), c.error) << c.what;
  }
}

// Each Load test starts from a reset FakeMachine and a fresh MIDASstartup. TearDown calls
// MIDASclose, which frees any module a test leaves loaded.
class Load : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeMachine::reset();
    midas_test::set_machine(FakeMachine::machine());
    MIDASstartup();
  }
  void TearDown() override {
    MIDASclose();
    midas_test::set_machine(nullptr);
  }
};

TEST_F(Load, BadFilesGiveNullAndAnError) {
  const std::string dir = ::testing::TempDir();
  std::vector<uint8_t> xm = fixtures::sync_xm();
  std::vector<uint8_t> cut(xm.begin(), xm.end() - 10);
  std::vector<uint8_t> text(2000, 'a');
  ASSERT_TRUE(fixtures::write_file(dir + "empty.xm", {}));
  ASSERT_TRUE(fixtures::write_file(dir + "cut.xm", cut));
  ASSERT_TRUE(fixtures::write_file(dir + "text.mod", text));
  ASSERT_TRUE(fixtures::write_file(dir + "tiny.mod", {1, 2, 3}));
  ASSERT_TRUE(fixtures::write_file(dir + "locked.xm", xm));
  // chmod with mode 0 removes all permissions, so opening the file should fail for any user except
  // root.
  chmod((dir + "locked.xm").c_str(), 0);
  // Root ignores file permissions, so for root the locked case expects 0 and the loop skips it.
  const bool root = geteuid() == 0;
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir + "missing.xm", sound::errFileNotFound},
      {dir + "missing/dir/x.xm", sound::errFileNotFound},
      {"", sound::errNoFileName},
      {dir + "empty.xm", sound::errFileEmpty},
      {dir + "cut.xm", sound::errTruncated},
      {dir + "text.mod", sound::errUnknownFormat},
      {dir + "tiny.mod", sound::errUnknownFormat},
      {dir + "locked.xm", root ? 0 : sound::errFileAccess},
      // Files that pass our scanner as MODs but that the player reads with
      // another tracker's loader: an effect of that tracker reads past a
      // table (the "M&K!" tag), a speed of 0 divides by zero (a module of
      // that format passing as a 15-instrument MOD), or it would play a
      // format that we do not offer.
      {VARN_CORPUS "/hostile-mk.mod", sound::errUnknownFormat},
      {VARN_CORPUS "/hostile-asylum.amf", sound::errUnknownFormat},
      {VARN_CORPUS "/hostile-padded.it", sound::errUnknownFormat},
  };
  for (const Case& c : cases) {
    // Cases expecting success are not loaded here, because only failures are checked.
    if (c.error == 0) continue;
    MIDASmodule m = MIDASloadModule(c.path.c_str());
    EXPECT_EQ(m, nullptr) << c.path;
    EXPECT_EQ(MIDASgetLastError(), c.error) << c.path << ": " << MIDASgetErrorMessage(MIDASgetLastError());
  }
  // A null path gives the same error as an empty one.
  EXPECT_EQ(MIDASloadModule(nullptr), nullptr);
  EXPECT_EQ(MIDASgetLastError(), sound::errNoFileName);
}

// Anything but a regular file is refused before it is opened for reading:
// opening a FIFO waits for a writer, for ever when none comes.
TEST_F(Load, OnlyRegularFilesAreRead) {
  // The process id in the name keeps concurrent test runs from sharing one FIFO.
  const std::string fifo = ::testing::TempDir() + "fifo-" + std::to_string(getpid()) + ".xm";
  // Removes a FIFO left over from an earlier run, which would otherwise make mkfifo fail.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO, a directory and a character device: each must be refused with errNotRegularFile.
  for (const std::string& path : {fifo, ::testing::TempDir(), std::string("/dev/zero")}) {
    // Should the load wait, a writer comes after five seconds.
    std::atomic<bool> returned{false};
    std::thread writer([&] {
      // Polls 500 times every 10 ms, about 5 s, and stops early once the load has returned.
      for (int i = 0; i < 500 && !returned; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (returned || path != fifo) return;
      ADD_FAILURE() << "the load waits for a writer";
      // Opening the write end releases a reader blocked in open. Without O_NONBLOCK the writer
      // itself could block if no reader were waiting.
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    EXPECT_EQ(MIDASloadModule(path.c_str()), nullptr) << path;
    // Set only after the load returns, so the writer thread exits without opening anything.
    returned = true;
    // The thread is joined before the error check so that its use of `returned` and `path` ends
    // within this iteration.
    writer.join();
    EXPECT_EQ(MIDASgetLastError(), sound::errNotRegularFile) << path;
  }
  unlink(fifo.c_str());
}

TEST_F(Load, GoodFilesLoadAndFree) {
  const std::string dir = ::testing::TempDir();
  const std::vector<uint8_t> mod = fixtures::small_mod();
  // The same song under the FLT4 tag and in the untagged 15-instrument
  // layout: the player's other two MOD loaders read them.
  std::vector<uint8_t> flt4 = mod;
  // Only the tag at 1080 changes, so the player reads the same song through its FLT4 loader.
  std::memcpy(flt4.data() + 1080, "FLT4", 4);
  std::vector<uint8_t> fifteen = mod;
  fifteen.erase(fifteen.begin() + 1080, fifteen.begin() + 1084);              // the tag
  fifteen.erase(fifteen.begin() + 20 + 15 * 30, fifteen.begin() + 20 + 31 * 30);  // samples 16-31
  ASSERT_TRUE(fixtures::write_file(dir + "a.xm", fixtures::sync_xm()));
  ASSERT_TRUE(fixtures::write_file(dir + "a.s3m", fixtures::sync_s3m()));
  ASSERT_TRUE(fixtures::write_file(dir + "a.mod", mod));
  ASSERT_TRUE(fixtures::write_file(dir + "flt4.mod", flt4));
  ASSERT_TRUE(fixtures::write_file(dir + "fifteen.mod", fifteen));
  for (const char* name : {"a.xm", "a.s3m", "a.mod", "flt4.mod", "fifteen.mod"}) {
    MIDASmodule m = MIDASloadModule((dir + name).c_str());
    ASSERT_NE(m, nullptr) << name << ": " << MIDASgetErrorMessage(MIDASgetLastError());
    EXPECT_TRUE(MIDASfreeModule(m));
  }
  // Left loaded: MIDASclose frees it (the leak checker watches).
  EXPECT_NE(MIDASloadModule((dir + "a.xm").c_str()), nullptr);
}

}  // namespace
