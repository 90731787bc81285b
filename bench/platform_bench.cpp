// The cost of a port read on both machines.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// Two ports in turn, so the read never counts as an unchanged poll.
static void BM_InpHeadless(benchmark::State& state) {
  pc::hl::start();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::inp(0x60));
    benchmark::DoNotOptimize(pc::inp(0x3DA));
  }
  state.SetItemsProcessed(state.iterations() * 2);
  pc::hl::stop();
}
BENCHMARK(BM_InpHeadless);

benchmark::State* g_state;

int sdl_reads(int, char**) {
  for (auto _ : *g_state) {
    benchmark::DoNotOptimize(pc::inp(0x60));
    benchmark::DoNotOptimize(pc::inp(0x3DA));
  }
  g_state->SetItemsProcessed(g_state->iterations() * 2);
  return 0;
}

// On the SDL machine (dummy video driver): the reads of the program's thread
// while the clock thread ticks beside it.
static void BM_InpSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  pc::sdl::Options o;
  o.terminal_keys = false;
  g_state = &state;
  if (pc::sdl::run(0, nullptr, sdl_reads, o) != 0) state.SkipWithError("no SDL machine");
}
BENCHMARK(BM_InpSdl)->UseRealTime();

}  // namespace
