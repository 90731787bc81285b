// Our module scanner and the loading of bad files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmp.h>

#include <atomic>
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

TEST(Scan, FormatBySignature) {
  std::vector<uint8_t> b(64, 0);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::MOD);
  std::memcpy(b.data() + 44, "SCRM", 4);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::S3M);
  std::memcpy(b.data(), "Extended Module: ", 17);
  EXPECT_EQ(sound::detect_format(b.data(), b.size()), ModuleFormat::XM);
  EXPECT_EQ(sound::detect_format(b.data(), 10), ModuleFormat::MOD);
}

TEST(Scan, FindsAndClearsEverySyncCommand) {
  struct Case {
    std::vector<uint8_t> bytes;
    ModuleFormat format;
    uint8_t effect;
  } cases[] = {{fixtures::sync_xm(), ModuleFormat::XM, 32}, {fixtures::sync_s3m(), ModuleFormat::S3M, 23}};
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
    ASSERT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), c.format, again), 0);
    EXPECT_TRUE(again.empty());
  }
}

TEST(Scan, ClearedModuleLoadsInTheLibraryWithoutW) {
  std::vector<uint8_t> b = fixtures::sync_xm();
  std::vector<SyncCell> found;
  ASSERT_EQ(sound::scan_module(b.data(), b.size(), ModuleFormat::XM, found), 0);
  xmp_context c = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(c, b.data(), long(b.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(c, &info);
  for (int t = 0; t < info.mod->trk; t++) {
    const xmp_track* track = info.mod->xxt[t];
    for (int r = 0; r < track->rows; r++) EXPECT_NE(track->event[r].fxt, 32) << "track " << t << " row " << r;
  }
  xmp_release_module(c);
  xmp_free_context(c);
}

TEST(Scan, TruncatedModulesAreRejectedAtEveryLength) {
  for (auto make : {fixtures::sync_xm, fixtures::sync_s3m, fixtures::small_mod}) {
    const std::vector<uint8_t> whole = make();
    for (size_t len = 0; len < whole.size(); len++) {
      std::vector<uint8_t> b(whole.begin(), whole.begin() + long(len));
      std::vector<SyncCell> found;
      const ModuleFormat f = sound::detect_format(b.data(), b.size());
      EXPECT_NE(sound::scan_module(b.data(), b.size(), f, found), 0) << "length " << len << " of " << whole.size();
    }
  }
}

std::vector<uint8_t> patched(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  std::memcpy(b.data() + at, bytes.data(), bytes.size());
  return b;
}

TEST(Scan, CorruptHeadersGiveTheirErrors) {
  const std::vector<uint8_t> x = fixtures::sync_xm();
  const std::vector<uint8_t> s = fixtures::sync_s3m();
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
  for (Case& c : cases) {
    std::vector<SyncCell> found;
    const ModuleFormat f = sound::detect_format(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(sound::scan_module(c.bytes.data(), c.bytes.size(), f, found), c.error) << c.what;
  }
}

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
  chmod((dir + "locked.xm").c_str(), 0);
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
    if (c.error == 0) continue;
    MIDASmodule m = MIDASloadModule(c.path.c_str());
    EXPECT_EQ(m, nullptr) << c.path;
    EXPECT_EQ(MIDASgetLastError(), c.error) << c.path << ": " << MIDASgetErrorMessage(MIDASgetLastError());
  }
  EXPECT_EQ(MIDASloadModule(nullptr), nullptr);
  EXPECT_EQ(MIDASgetLastError(), sound::errNoFileName);
}

// Anything but a regular file is refused before it is opened for reading:
// opening a FIFO waits for a writer, for ever when none comes.
TEST_F(Load, OnlyRegularFilesAreRead) {
  const std::string fifo = ::testing::TempDir() + "fifo-" + std::to_string(getpid()) + ".xm";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, ::testing::TempDir(), std::string("/dev/zero")}) {
    // Should the load wait, a writer comes after five seconds.
    std::atomic<bool> returned{false};
    std::thread writer([&] {
      for (int i = 0; i < 500 && !returned; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (returned || path != fifo) return;
      ADD_FAILURE() << "the load waits for a writer";
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    EXPECT_EQ(MIDASloadModule(path.c_str()), nullptr) << path;
    returned = true;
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
