// varn_capture: runs the show on the headless machine and writes what it
// showed and played: PNG frames at chosen ticks with a contact sheet, the
// console text, and the audio as a WAV file.
//
//   varn_capture [options] [-- varn arguments]
//
// A tick here is one display refresh of the virtual card (70 a second by
// default). Run with --help for the options.
#include "common/png_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "host/module_file.h"
#include "host/startup.h"
#include "headless_show.h"
#include "platform/machine.h"
#include "sound/midas_test.h"

namespace {

// Printed as-is by --help; the options and defaults it names are the ones main parses and sets.
const char* const kHelp =
    "usage: varn_capture [options] [-- varn arguments]\n"
    "Runs the show on the headless machine and writes, into the output folder:\n"
    "  frame_TICK.png   the screen at each chosen tick (text mode is skipped)\n"
    "  sheet.png        a contact sheet of those frames, each labelled with its tick\n"
    "  console.txt      the console bytes (code page 437); console.utf8.txt as shown\n"
    "  audio.wav        the music as rendered (16-bit stereo)\n"
    "  index.txt        the ticks written, the exit status and the ticks run\n"
    "options:\n"
    "  --out DIR          output folder (default: capture)\n"
    "  --at LIST          ticks to capture: comma-separated numbers or FROM:TO:STEP\n"
    "                     ranges (default: 0:30000:1000)\n"
    "  --key TICK:BYTE    port 0x60 takes BYTE (e.g. 0x01 Esc down, 0x81 Esc up) at\n"
    "                     TICK; may be repeated\n"
    "  --esc TICK         Esc pressed at TICK and released 4 ticks later\n"
    "  --until TICK       Esc held from TICK on, so that the show ends (default:\n"
    "                     the last tick of --at plus one)\n"
    "  --clock POLICY     idle: the clock moves only while the show waits (every\n"
    "                     tick of the show is drawn; the default); pass: also one\n"
    "                     refresh per keyboard read (one per section pass)\n"
    "  --refresh MHZ      refresh rate of the virtual display in milli-hertz\n"
    "                     (default 70000)\n"
    "  --getch LIST       comma-separated key codes for the program's key reads\n"
    "                     (default: 32, any key)\n"
    "  --no-audio         do not write audio.wav\n";

// Both hand the program's name to the shared tools helpers so that their messages carry it; Fail
// does not return.
[[noreturn]] void Fail(const std::string& message) { tools::Fail("varn_capture", message); }
uint64_t Number(const std::string& text, const char* what) { return tools::Number("varn_capture", text, what); }

// Always returns at least one part, and separators next to each other give empty parts: "a,,b"
// gives "a", "" and "b", and "" gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A set, so repeated or overlapping ticks merge and come out in ascending order. FROM:TO:STEP
// includes both ends when the step lands on TO: "100:300:100" gives 100, 200 and 300. An item with
// two or four fields fails.
std::set<uint64_t> Ticks(const std::string& list) {
  std::set<uint64_t> ticks;
  for (const std::string& item : Split(list, ',')) {
    std::vector<std::string> range = Split(item, ':');
    if (range.size() == 1) {
      ticks.insert(Number(item, "tick"));
    } else if (range.size() == 3) {
      uint64_t from = Number(range[0], "tick"), to = Number(range[1], "tick"), step = Number(range[2], "step");
      if (step == 0) Fail("a range needs a step above 0");
      // A single range may hold at most 100001 ticks.
      if (to < from || (to - from) / step > 100000) Fail("bad range \"" + item + "\"");
      for (uint64_t t = from; t <= to; t += step) ticks.insert(t);
    } else {
      Fail("bad tick list item \"" + item + "\"");
    }
  }
  return ticks;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return WritePngRgb(path, width, height, rgb);
}

// Succeeds only if every byte was written and fclose succeeds, since buffered data can still fail
// to reach the file at close.
bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A 3x5 digit font for the sheet's labels.
const char* const kDigits[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                 "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                 "111101111101111", "111101111001111"};

// One captured tick and the screen shown at it.
struct Frame {
  uint64_t tick;
  pc::Screen screen;
};

// Thumbnails of 320x200 (larger frames halved), eight to a row, each with
// its tick in the top-left corner.
void WriteSheet(const std::string& path, const std::vector<Frame>& frames) {
  // The sheet grows with the frame count. For 10 frames there are 8 columns and 2 rows, so the
  // sheet is 8 * 324 + 4 = 2596 wide and 2 * 204 + 4 = 412 high, on a background of grey 40.
  constexpr int kW = 320, kH = 200, kGap = 4, kPerRow = 8;
  const int n = static_cast<int>(frames.size());
  const int cols = std::min(n, kPerRow), rows = (n + kPerRow - 1) / kPerRow;
  const int width = cols * (kW + kGap) + kGap, height = rows * (kH + kGap) + kGap;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3, 40);
  for (int i = 0; i < n; i++) {
    const pc::Screen& s = frames[i].screen;
    const int ox = kGap + (i % kPerRow) * (kW + kGap), oy = kGap + (i / kPerRow) * (kH + kGap);
    // Whole-number steps: a 640x400 screen takes every second pixel, and one of 320x200 takes
    // every pixel. A smaller screen also steps by 1, and the bounds stop at its edge, leaving grey
    // beyond it.
    const int sx = std::max(1, s.width / kW), sy = std::max(1, s.height / kH);
    for (int y = 0; y < kH && y * sy < s.height; y++)
      for (int x = 0; x < kW && x * sx < s.width; x++) {
        // The shifts below take the pixel as 0xRRGGBB.
        uint32_t p = s.pixel(x * sx, y * sy);
        uint8_t* d = &rgb[(static_cast<size_t>(oy + y) * width + ox + x) * 3];
        d[0] = p >> 16, d[1] = p >> 8, d[2] = p;
      }
    // Digits sit 4 pixels apart, 2 pixels in from the thumbnail's corner. Each 3x5 glyph is drawn
    // in a 5x7 cell starting at -1, so a black rim surrounds the white ink.
    const std::string label = std::to_string(frames[i].tick);
    for (size_t c = 0; c < label.size(); c++)
      for (int gy = -1; gy < 6; gy++)
        for (int gx = -1; gx < 4; gx++) {
          // The glyph string is read row by row, 3 characters to a row.
          const bool ink = gy >= 0 && gy < 5 && gx >= 0 && gx < 3 && kDigits[label[c] - '0'][gy * 3 + gx] == '1';
          uint8_t* d = &rgb[(static_cast<size_t>(oy + 2 + gy) * width + ox + 2 + c * 4 + gx) * 3];
          d[0] = d[1] = d[2] = ink ? 255 : 0;
        }
  }
  // With no frames, no sheet is written.
  if (n && !WritePng(path, width, height, rgb)) Fail("cannot write " + path);
}

}  // namespace

// The order matters: options are parsed, the machine is started, keys are queued, the retrace hook
// is set, and the show is run; the files are written only after it returns.
int main(int argc, char** argv) {
  FindDefaultModule();
  std::string out = "capture";
  std::set<uint64_t> ticks = Ticks("0:30000:1000");
  std::map<uint64_t, std::vector<uint8_t>> keys;
  // -1 stands for no --until given.
  int64_t until = -1;
  std::string clock = "idle";
  uint32_t refresh = 70000;
  std::vector<int> getchKeys = {32};
  bool audio = true;
  std::vector<std::string> varnArgs = {"varn"};

  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    // Takes the next argument as this option's value, failing if there is none.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--out") {
      out = value();
    } else if (a == "--at") {
      ticks = Ticks(value());
    } else if (a == "--key") {
      std::vector<std::string> kv = Split(value(), ':');
      if (kv.size() != 2) Fail("--key wants TICK:BYTE");
      uint64_t byte = Number(kv[1], "key byte");
      if (byte > 255) Fail("a key byte is 0 to 255");
      // Several bytes at one tick keep the order they were given.
      keys[Number(kv[0], "tick")].push_back(static_cast<uint8_t>(byte));
    } else if (a == "--esc") {
      uint64_t t = Number(value(), "tick");
      keys[t].push_back(0x01);
      // 0x81 is Esc's release code, queued 4 ticks after the press.
      keys[t + 4].push_back(0x81);
    } else if (a == "--until") {
      until = static_cast<int64_t>(Number(value(), "tick"));
    } else if (a == "--clock") {
      clock = value();
      if (clock != "idle" && clock != "pass") Fail("--clock is idle or pass");
    } else if (a == "--refresh") {
      refresh = static_cast<uint32_t>(Number(value(), "refresh rate"));
    } else if (a == "--getch") {
      getchKeys.clear();
      for (const std::string& k : Split(value(), ',')) getchKeys.push_back(static_cast<int>(Number(k, "key")));
    } else if (a == "--no-audio") {
      audio = false;
    } else if (a == "--") {
      // Everything after "--" goes to the show, after its argv[0] of "varn".
      for (i++; i < argc; i++) varnArgs.push_back(argv[i]);
    } else {
      Fail("unknown option " + a + " (--help lists them)");
    }
  }
  // The set is sorted, so rbegin is the last tick. With --at 10,20 and no --until, Esc is held
  // from tick 21; an empty list gives 0.
  if (until < 0) until = static_cast<int64_t>(ticks.empty() ? 0 : *ticks.rbegin() + 1);
  // An existing folder is reused, and its files are overwritten.
  if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) Fail("cannot make " + out);

  pc::hl::Config config;
  config.refresh_millihertz = refresh;
  // With pass, reads of the keyboard port 0x60 also move the clock on.
  if (clock == "pass") config.advance_on_read_port = 0x60;
  pc::hl::start(config);
  for (auto& [tick, bytes] : keys)
    for (uint8_t b : bytes) pc::hl::key(b, tick);
  // Pressed at until and never released.
  pc::hl::key(0x01, static_cast<uint64_t>(until));  // held: every section ends
  tools::ScriptGetch(getchKeys);

  std::vector<Frame> frames;
  // Runs at every retrace but keeps only listed ticks. A screen of width 0 is skipped, which the
  // help says is text mode, so there can be fewer frames than ticks. Since retraces only rise,
  // frames stay in tick order.
  pc::add_retrace_hook([&] {
    const uint64_t now = pc::retraces();
    if (!ticks.count(now)) return;
    pc::Screen s = pc::hl::screen();
    if (s.width > 0) frames.push_back({now, std::move(s)});
  });

  midas_test::capture_audio(audio);
  const int status = tools::RunVarn(varnArgs, "varn_capture");
  // The ticks actually run, read once the show has returned.
  const uint64_t ran = pc::retraces();

  std::string index;
  for (const Frame& f : frames) {
    const std::string name = "frame_" + std::to_string(f.tick) + ".png";
    if (!WritePng(out + "/" + name, f.screen.width, f.screen.height, f.screen.rgb)) Fail("cannot write " + name);
    index += name + " " + std::to_string(f.screen.width) + "x" + std::to_string(f.screen.height) + "\n";
  }
  WriteSheet(out + "/sheet.png", frames);
  const std::string& console = pc::hl::console();
  if (!WriteFile(out + "/console.txt", console) ||
      !WriteFile(out + "/console.utf8.txt", pc::cp437_to_utf8(console)))
    Fail("cannot write the console text");
  if (audio) {
    // The samples are stereo pairs, so the frame count is half the sample count.
    std::vector<int16_t> samples = midas_test::take_audio();
    if (!midas_test::write_wav((out + "/audio.wav").c_str(), samples.data(), samples.size() / 2,
                               midas_test::audio_rate()))
      Fail("cannot write audio.wav");
    index += "audio.wav " + std::to_string(samples.size() / 2) + " frames at " +
             std::to_string(midas_test::audio_rate()) + " Hz\n";
  }
  index += "status " + std::to_string(status) + "\nticks " + std::to_string(ran) + "\n";
  if (!WriteFile(out + "/index.txt", index)) Fail("cannot write index.txt");
  std::printf("varn_capture: %zu frames, %llu ticks, status %d, in %s/\n", frames.size(),
              static_cast<unsigned long long>(ran), status, out.c_str());
  // Only a negative status from the show makes this exit with 1; any other status exits with 0 and
  // is kept in index.txt.
  return status < 0 ? 1 : 0;
}
