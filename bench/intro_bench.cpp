// The intro's precalculation and its per-pass kernels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/intro/intro_fixture.h"
#include "intro/intro.h"

namespace {

intro_test::Data& Ready() {
  static intro_test::Data* data = [] {
    auto* d = new intro_test::Data;
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    PrepareIntro(d->assets);
    return d;
  }();
  return *data;
}

void BM_IntroPrecalculation(benchmark::State& state) {
  intro_test::Data& data = Ready();
  for (auto _ : state) {
    std::memset(PaletteVaretumi, 0, kWorkAreaSize);
    Intro = IntroStatics{};
    PrepareIntro(data.assets);
  }
  state.SetLabel(GeneratedCodeReady() ? "machine code" : "interpreter");
}
BENCHMARK(BM_IntroPrecalculation)->Unit(benchmark::kMillisecond);

void BM_IntroLightTable(benchmark::State& state) {
  intro_test::Data& data = Ready();
  std::vector<uint8_t> table(65536);
  for (auto _ : state) {
    if (state.range(0)) {
      BuildLightTable(table.data(), data.palette.data(), data.hilite.data());
    } else {
      BuildLightTablePlain(table.data(), data.palette.data(), data.hilite.data());
    }
    benchmark::DoNotOptimize(table.data());
  }
  state.SetLabel(state.range(0) ? "fast" : "plain loop");
}
BENCHMARK(BM_IntroLightTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IntroBumpStuff(benchmark::State& state) {
  Ready();
  for (auto _ : state) BuildBumpStuff();
}
BENCHMARK(BM_IntroBumpStuff)->Unit(benchmark::kMillisecond);

void BM_IntroBeamLayers(benchmark::State& state) {
  Ready();
  for (auto _ : state) {
    for (int p = 0; p < kScreenPixels; ++p) IntroBuffers.PScreenDescriptor[p] = {0, uint32_t(p)};
    BuildBeams();
  }
}
BENCHMARK(BM_IntroBeamLayers)->Unit(benchmark::kMillisecond);

void BM_IntroCodeGeneration(benchmark::State& state) {
  Ready();
  for (auto _ : state) BuildBeamProgram();
  state.counters["bytes"] = Intro.GenCodeLength;
}
BENCHMARK(BM_IntroCodeGeneration)->Unit(benchmark::kMillisecond);

// The beam program by one of its ways: 0 the program as built, 1 its
// translation into host code (what the show runs), 2 the interpreter.
void DrawTooBy(int way) {
  if (way == 0) {
    DrawTooGenerated(Intro.LightTable);
  } else if (way == 1) {
    DrawTooTranslated(Intro.LightTable);
  } else {
    DrawTooInterpreted(Intro.LightTable);
  }
}

// The beam program alone, one pass, by each way.
void BM_IntroBeamProgram(benchmark::State& state) {
  Ready();
  for (int i = 0; i < 100; ++i) FireTexture();
  const int way = int(state.range(0));
  for (auto _ : state) {
    DrawTooBy(way);
    benchmark::ClobberMemory();
  }
  const bool ready = way == 0 ? GeneratedCodeReady() : way == 1 ? TranslatedCodeReady() : true;
  const char* names[] = {"as built", "translated", "interpreted"};
  state.SetLabel(std::string(names[way]) + (ready ? "" : " (unavailable: interpreted)"));
}
BENCHMARK(BM_IntroBeamProgram)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The translation and the interpreter in turn, one pass each per iteration.
// The machine is shared and its speed drifts; two passes next to each other
// meet the same conditions, so the median of their per-iteration ratio holds
// still where separate runs of each way differ by up to 2x.
void BM_IntroBeamProgramSideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Ready();
  for (int i = 0; i < 100; ++i) FireTexture();
  std::vector<double> translated, interpreted, ratio;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    DrawTooTranslated(Intro.LightTable);
    benchmark::ClobberMemory();
    const Clock::time_point b = Clock::now();
    DrawTooInterpreted(Intro.LightTable);
    benchmark::ClobberMemory();
    const Clock::time_point c = Clock::now();
    translated.push_back(std::chrono::duration<double, std::micro>(b - a).count());
    interpreted.push_back(std::chrono::duration<double, std::micro>(c - b).count());
    ratio.push_back(interpreted.back() / translated.back());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  if (ratio.empty()) return;
  state.counters["translated_us"] = median(translated);
  state.counters["interpreted_us"] = median(interpreted);
  state.counters["ratio"] = median(ratio);
  state.counters["best_translated_us"] = *std::min_element(translated.begin(), translated.end());
  state.counters["best_interpreted_us"] = *std::min_element(interpreted.begin(), interpreted.end());
  state.SetLabel(TranslatedCodeReady() ? "translated / interpreted" : "translation unavailable");
}
BENCHMARK(BM_IntroBeamProgramSideBySide)->Unit(benchmark::kMicrosecond);

// One beam-phase pass: a fire step and the beam program, by each way.
void BM_IntroBeamPass(benchmark::State& state) {
  Ready();
  for (int i = 0; i < 100; ++i) FireTexture();
  const int way = int(state.range(0));
  for (auto _ : state) {
    FireTexture();
    DrawTooBy(way);
    benchmark::DoNotOptimize(IntroBuffers.PLogic);
  }
  const char* names[] = {"as built", "translated", "interpreted"};
  state.SetLabel(names[way]);
}
BENCHMARK(BM_IntroBeamPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_IntroFireStep(benchmark::State& state) {
  Ready();
  for (auto _ : state) FireTexture();
}
BENCHMARK(BM_IntroFireStep)->Unit(benchmark::kMicrosecond);

// One pass of the lit pan with two captions.
void BM_IntroFrescoPass(benchmark::State& state) {
  Ready();
  int32_t F = 500;
  for (auto _ : state) {
    benchmark::DoNotOptimize(DrawIntroPass(F));
    F = F >= 1800 ? 500 : F + 1;
  }
}
BENCHMARK(BM_IntroFrescoPass)->Unit(benchmark::kMicrosecond);

}  // namespace
