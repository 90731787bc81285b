// varn_sync: runs the show on the headless machine, renders its music, finds
// the music's onsets and prints, for each fixed moment of the show, how far
// the nearest accent of the music lies from it.
//
//   varn_sync [--check] [options] [-- varn arguments]
//
// Ticks are those of varn_capture. Run with --help for the rules.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "headless_show.h"
#include "host/module_file.h"
#include "onset.h"
#include "platform/machine.h"
#include "sound/midas_test.h"

namespace {

const char* const kHelp =
    "usage: varn_sync [options] [-- varn arguments]\n"
    "Runs the show on the headless machine with its music and prints, for every\n"
    "fixed moment of the show, the offset in ms from the moment to the nearest\n"
    "onset of the music and to the nearest accent (+: the music comes later).\n"
    "An onset is a peak of spectral flux (1024-sample windows every 64 samples)\n"
    "over 1.5 times the mean flux within 0.1 s and over 1% of the loudest; an\n"
    "accent is an onset at least 1.5 times as strong as the median of the other\n"
    "onsets within 3 s. A tick's time is where the audio stands when the\n"
    "display shows that tick's frame.\n"
    "options:\n"
    "  --check         exit with status 1 when a moment has no accent within the\n"
    "                  tolerance\n"
    "  --tolerance MS  (default 35)\n"
    "  --onsets FILE   write every onset: tick, time in s, strength, accent (0/1)\n"
    "  --window N      samples of each spectrum, a power of two (default 1024)\n"
    "  --low-cut HZ    leave out the spectrum below this (default 0)\n"
    "  --wav FILE      write the rendered audio\n";

[[noreturn]] void Fail(const std::string& message) { tools::Fail("varn_sync", message); }

struct Moment {
  const char* name;
  uint64_t tick;
};

// The moments that the show fixes: its sections, part one's palette
// chapters, the scripted hides, the metaball's last frame, and each of the
// eight end pictures (one a second).
std::vector<Moment> Moments() {
  std::vector<Moment> m = {
      {"intro", 32},          {"part one", 2272},      {"chapter 1", 4673},    {"chapter 2", 5873},
      {"wall hidden", 6523},  {"chapter 3", 6753},     {"chapter 4", 7273},    {"chapter 5", 8617},
      {"chapter 6", 11575},   {"chapter 7", 11739},    {"chapter 8", 12673},   {"chapter 9", 14883},
      {"metaball end", 16471}, {"door hidden", 20191}, {"shutter hidden", 21491}, {"part two", 21565},
  };
  static const char* const kPictures[8] = {"picture 1", "picture 2", "picture 3", "picture 4",
                                           "picture 5", "picture 6", "picture 7", "picture 8"};
  for (int i = 0; i < 8; i++) m.push_back({kPictures[i], 24562u + 70u * uint64_t(i)});
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  FindDefaultModule();
  bool check = false;
  double tolerance_ms = 35;
  std::string onsets_path, wav_path;
  onset::Params params;
  std::vector<std::string> varn_args = {"varn"};
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--check") {
      check = true;
    } else if (a == "--tolerance") {
      tolerance_ms = double(tools::Number("varn_sync", value(), "tolerance"));
    } else if (a == "--window") {
      params.window = int(tools::Number("varn_sync", value(), "window"));
    } else if (a == "--low-cut") {
      params.low_cut = double(tools::Number("varn_sync", value(), "low cut"));
    } else if (a == "--onsets") {
      onsets_path = value();
    } else if (a == "--wav") {
      wav_path = value();
    } else if (a == "--") {
      for (i++; i < argc; i++) varn_args.push_back(argv[i]);
    } else {
      Fail("unknown option " + a + " (--help lists them)");
    }
  }

  const std::vector<Moment> moments = Moments();
  const uint64_t until = moments.back().tick + 140;
  pc::hl::start();
  pc::hl::key(0x01, until);
  tools::ScriptGetch({32});

  // Registered before the sound library's own hook, so at each retrace it
  // sees the audio rendered up to the previous one: the audio's length seen
  // at retrace T + 1 is where the music stands while tick T is shown.
  std::vector<int16_t> audio;
  std::vector<uint64_t> frames_before;  // by retrace
  pc::add_retrace_hook([&] {
    std::vector<int16_t> more = midas_test::take_audio();
    audio.insert(audio.end(), more.begin(), more.end());
    frames_before.resize(pc::retraces() + 1, 0);
    frames_before[pc::retraces()] = audio.size() / 2;
  });
  midas_test::capture_audio(true);
  const int status = tools::RunVarn(varn_args, "varn_sync");
  if (status != 0) Fail("the show ended with status " + std::to_string(status));
  const uint32_t rate = midas_test::audio_rate();
  if (!wav_path.empty() && !midas_test::write_wav(wav_path.c_str(), audio.data(), audio.size() / 2, rate))
    Fail("cannot write " + wav_path);

  std::vector<float> mono(audio.size() / 2);
  for (size_t i = 0; i < mono.size(); i++) mono[i] = (float(audio[2 * i]) + float(audio[2 * i + 1])) / 65536.0f;
  const std::vector<onset::Onset> onsets = onset::Detect(mono, int(rate), params);
  const std::vector<bool> accents = onset::Accents(onsets);

  auto tick_time = [&](uint64_t tick) -> double {
    if (tick + 1 >= frames_before.size()) Fail("the show ended before tick " + std::to_string(tick));
    return double(frames_before[tick + 1]) / rate;
  };
  // The last tick at which no audio had played: the audio's first frame.
  uint64_t start = 0;
  while (start + 2 < frames_before.size() && frames_before[start + 2] == 0) start++;
  std::printf("audio: %zu frames at %u Hz; its first frame plays at tick %llu\n", mono.size(), rate,
              static_cast<unsigned long long>(start));

  if (!onsets_path.empty()) {
    FILE* f = std::fopen(onsets_path.c_str(), "w");
    if (!f) Fail("cannot write " + onsets_path);
    for (size_t i = 0; i < onsets.size(); i++) {
      const double tick = double(start) + onsets[i].time * 70.0;
      std::fprintf(f, "%.1f %.4f %.3f %d\n", tick, onsets[i].time, onsets[i].strength, accents[i] ? 1 : 0);
    }
    std::fclose(f);
  }

  std::printf("%-16s %6s %9s %9s %8s\n", "moment", "tick", "onset ms", "accent ms", "strength");
  int late = 0;
  double worst = 0;
  for (const Moment& m : moments) {
    const double t = tick_time(m.tick);
    const int o = onset::Nearest(onsets, t);
    const int a = onset::Nearest(onsets, t, accents);
    const double om = o < 0 ? NAN : (onsets[size_t(o)].time - t) * 1000;
    const double am = a < 0 ? NAN : (onsets[size_t(a)].time - t) * 1000;
    const bool ok = a >= 0 && std::fabs(am) <= tolerance_ms;
    if (!ok) late++;
    worst = std::max(worst, a < 0 ? INFINITY : std::fabs(am));
    std::printf("%-16s %6llu %+9.1f %+9.1f %8.2f%s\n", m.name, static_cast<unsigned long long>(m.tick), om, am,
                a < 0 ? 0.0 : onsets[size_t(a)].strength, ok ? "" : "  off");
  }
  std::printf("%zu moments, %d beyond %.0f ms of an accent; the worst %.1f ms\n", moments.size(), late,
              tolerance_ms, worst);
  if (check) {
    std::puts(late ? "not in sync" : "in sync");
    return late ? 1 : 0;
  }
  return 0;
}
