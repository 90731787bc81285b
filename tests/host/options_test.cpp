/*
 * Table-driven tests of ReadArguments. Each case resets the options, parses its arguments and
 * compares the return value and every option global with a Config built from the defaults.
 * Results: 0 for success, -1 for a bad argument, -2 for help and -3 for a file name that is too
 * long. Reading stops at the first nonzero result, and options read before it stay set. Usage is
 * checked against its exact code page 437 text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "tests/host/fake_machine.h"

namespace {

// result holds ReadArguments' return value; the other fields mirror the option globals of the same
// names.
struct Config {
  int result;
  int AutoDetect, VGA, SVGA, FUZZY, ResolX, ResolY, BitPlanes;
  int MusicFilename;
  std::string ModuleName;
};

struct Case {
  std::vector<std::string> args;
  Config want;
};

// Defaults are auto-detect, VGA at 320 x 200 with 8 bits, and the built-in module name with
// MusicFilename 0.
const Config kDefaults = {0, 1, 1, 0, 0, 320, 200, 8, 0, "vandrel2.xm"};

// Copies c and applies a captureless lambda, which converts to the function pointer.
Config With(Config c, void (*change)(Config&)) {
  change(c);
  return c;
}

Config Read(std::vector<std::string> args) {
  // Options are globals, so each case starts again from the defaults.
  ResetOptions();
  std::vector<char*> argv;
  // The arguments go in unchanged with no program name, so the first sits at argv[0], and the
  // tables show it is read.
  for (auto& a : args) argv.push_back(a.data());
  int r = ReadArguments(static_cast<int>(argv.size()), argv.data());
  return {r, AutoDetect, VGA, SVGA, FUZZY, ResolX, ResolY, BitPlanes, MusicFilename, ModuleName};
}

void Expect(const Config& got, const Config& want, const std::string& label) {
  EXPECT_EQ(got.result, want.result) << label;
  EXPECT_EQ(got.AutoDetect, want.AutoDetect) << label;
  EXPECT_EQ(got.VGA, want.VGA) << label;
  EXPECT_EQ(got.SVGA, want.SVGA) << label;
  EXPECT_EQ(got.FUZZY, want.FUZZY) << label;
  EXPECT_EQ(got.ResolX, want.ResolX) << label;
  EXPECT_EQ(got.ResolY, want.ResolY) << label;
  EXPECT_EQ(got.BitPlanes, want.BitPlanes) << label;
  EXPECT_EQ(got.MusicFilename, want.MusicFilename) << label;
  EXPECT_EQ(got.ModuleName, want.ModuleName) << label;
}

TEST(ReadArguments, TableOfCases) {
  // VESA and fuzzy each turn VGA off. Fuzzy sets 32 bits, and both together give the same result
  // in either order.
  const Config vesa = With(kDefaults, [](Config& c) { c.VGA = 0, c.SVGA = 1, c.ResolX = 640, c.ResolY = 400; });
  const Config fuzzy = With(kDefaults, [](Config& c) { c.VGA = 0, c.FUZZY = 1, c.BitPlanes = 32; });
  const Config both = With(vesa, [](Config& c) { c.FUZZY = 1, c.BitPlanes = 32; });
  const Config setup = With(kDefaults, [](Config& c) { c.AutoDetect = 0; });
  const Config bad = With(kDefaults, [](Config& c) { c.result = -1; });
  const Config help = With(kDefaults, [](Config& c) { c.result = -2; });
  const Config song = With(kDefaults, [](Config& c) { c.MusicFilename = 1, c.ModuleName = "song.s3m"; });

  // Options must match exactly and case-sensitively after a - or / prefix, so "-VESA", "-ves" and
  // "--vesa" are bad. A second file name is bad, while arguments starting with # and empty ones
  // are skipped.
  const std::vector<Case> cases = {
      {{}, kDefaults},
      {{"-vesa"}, vesa},
      {{"/vesa"}, vesa},
      {{"-fuzzy"}, fuzzy},
      {{"-vesa", "-fuzzy"}, both},
      {{"/fuzzy", "-vesa"}, both},
      {{"-setup"}, setup},
      {{"-h"}, help},
      {{"/?"}, help},
      {{"-?"}, help},
      {{"-VESA"}, bad},
      {{"-vesax"}, bad},
      {{"-ves"}, bad},
      {{"--vesa"}, bad},
      {{"-"}, bad},
      {{"/"}, bad},
      {{"-H"}, bad},
      // A bad argument stops the reading before a later help option, and the
      // other way round.
      {{"-x", "-h"}, bad},
      {{"-h", "-x"}, help},
      // Options take effect as read: a bad argument keeps what came before.
      {{"-vesa", "-bad", "-fuzzy"}, With(vesa, [](Config& c) { c.result = -1; })},
      {{"song.s3m", "-setup"}, With(song, [](Config& c) { c.AutoDetect = 0; })},
      {{"song.s3m"}, song},
      {{"song.s3m", "other.xm"}, With(song, [](Config& c) { c.result = -1; })},
      {{"#x", "", "song.s3m", "#y", ""}, song},
      {{"#only", ""}, kDefaults},
      {{"-vesa", "-vesa"}, vesa},
      {{"-fuzzy", "/fuzzy"}, fuzzy},
  };
  for (const auto& c : cases) {
    std::string label;
    // Brackets keep empty arguments visible in a failure label.
    for (auto& a : c.args) label += "[" + a + "]";
    Expect(Read(c.args), c.want, label);
  }
}

// A name is taken whole or refused: cut short, it would name another file.
TEST(ReadArguments, FileNamesOfUpTo255BytesAreTakenWholeLongerOnesRefused) {
  // 255 bytes is the longest name taken, and 256 bytes already gives -3.
  const std::string fits(255, 'n'), over(256, 'n'), long_name(300, 'n');
  const Config taken = With(kDefaults, [](Config& c) { c.MusicFilename = 1, c.ModuleName = std::string(255, 'n'); });
  const Config refused = With(kDefaults, [](Config& c) { c.result = -3; });
  const std::vector<Case> cases = {
      {{fits}, taken},
      {{over}, refused},
      {{long_name}, refused},
      // It stops the reading as a bad argument does.
      {{long_name, "-h"}, refused},
      {{"-vesa", long_name, "-fuzzy"},
       With(kDefaults, [](Config& c) { c.result = -3, c.VGA = 0, c.SVGA = 1, c.ResolX = 640, c.ResolY = 400; })},
      {{"-h", long_name}, With(kDefaults, [](Config& c) { c.result = -2; })},
      {{"song.s3m", long_name}, With(kDefaults, [](Config& c) { c.result = -1, c.MusicFilename = 1, c.ModuleName = "song.s3m"; })},
  };
  for (const auto& c : cases) {
    std::string label;
    // Labels give sizes, so a failure does not print the long names.
    for (auto& a : c.args) label += std::to_string(a.size()) + " bytes ";
    Expect(Read(c.args), c.want, label);
  }
}

TEST(Usage, PrintsTheTextInCodePage437) {
  // Usage writes into M.console, so the machine must be fresh.
  fake::Reset();
  Usage();
  // The console holds raw code page 437 bytes, so a non-ASCII character such as \xE1 is compared
  // as one byte.
  EXPECT_EQ(fake::M.console,
            "VARN V1.0\xE1  By  ZIRM\n"
            "Syntax:  VARN  [options]\n"
            "Options:      ( /option is also accepted )\n\n"
            "-? or -h      Display this little help\n"
            "-setup        Allow manual sound-device selection\n"
            "-vesa         Plays the demo in 640*400\n"
            "-fuzzy        Plays the demo in fuzzy mode\n"
            "\n"
            "Options parameters are case sensitive!\n");
}

}  // namespace
