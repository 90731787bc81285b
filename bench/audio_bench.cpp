// Render-to-output latency of the real audio output: the show's module
// played for about two seconds on the SDL machine (dummy video and audio
// drivers); the counters are the mean and largest time from a row's
// rendering to its being heard, by the output's own clock.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/machine.h"
#include "platform/pc.h"
#include "sound/midas.h"
#include "sound/midas_test.h"

namespace {

int PlayTwoSeconds(int, char**) {
  MIDASstartup();
  if (!MIDASdetectSoundCard() || !MIDASinit()) return 1;
  MIDASmodule m = MIDASloadModule(VARN_DIR "/vandrel2.xm");
  if (!m) return 2;
  if (!MIDASplayModule(m, 0)) return 3;
  const uint64_t start = pc::retraces();
  while (pc::retraces() - start < 140) pc::wait_retrace(pc::retraces());
  MIDASstopModule(m);
  MIDASfreeModule(m);
  MIDASclose();
  return 0;
}

void BM_AudioLatency(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc::sdl::Options options;
  options.terminal_keys = false;
  midas_test::Latency l{};
  for (auto _ : state) {
    if (pc::sdl::run(0, nullptr, PlayTwoSeconds, options) != 0) {
      state.SkipWithError("the module did not play");
      return;
    }
    l = midas_test::latency();
  }
  state.counters["mean_ms"] = l.mean_us / 1000;
  state.counters["max_ms"] = l.max_us / 1000;
  state.counters["buffer_frames"] = l.buffer_frames;
  state.counters["rate_hz"] = l.rate;
}
BENCHMARK(BM_AudioLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
