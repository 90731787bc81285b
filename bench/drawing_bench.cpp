// Drawing kernels: the span fillers in nanoseconds per pixel over a fixed set
// of polygons, and the blend table's build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/backface.h"
#include "host/startup.h"
#include "host/vesa.h"
#include "engine/blend.h"
#include "engine/edges.h"
#include "engine/entry.h"
#include "engine/spans.h"
#include "engine/state.h"
#include "engine/zspan.h"
#include "platform/machine.h"

namespace {

// A fixed scene of textured quads: perspective-tilted, of every size from a
// few pixels to most of the screen, some crossing the screen edges.
struct Scene {
  std::vector<uint8_t> corners;
  std::vector<uintptr_t> entries;  // CLIP_ENTRY records back to back
  std::vector<size_t> starts;
  uint8_t* page = nullptr;
  int64_t pixels = 0;

  Scene() {
    EngineState& s = QueltBSS;
    s = EngineState{};
    s.ScreenW = 320, s.ScreenH = 200, s.ScreenMaxX = 319, s.ScreenMaxY = 199;
    s.CentreX = 160, s.CentreY = 82;
    s.DrawBuffer = s.BackBuffer;
    BuildReciprocals();
    page = static_cast<uint8_t*>(std::aligned_alloc(65536, 65536));
    for (int i = 0; i < 65536; ++i) page[i] = static_cast<uint8_t>((i * 13) ^ (i >> 8));
    for (int i = 0; i < 65536; ++i) s.BlendTable[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::mt19937 rng(1997);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    const int kQuads = 200;
    corners.assign(kQuads * 4 * kCornerSize, 0);
    uint32_t vertex = 0;
    for (int q = 0; q < kQuads; ++q) {
      const float size = std::exp(uni(std::log(4.0f), std::log(300.0f)));
      const float x = uni(-40, 330) - size / 2, y = uni(-20, 210) - size / 3;
      const float zl = uni(1, 8), zr = zl * uni(0.4f, 2.5f);
      const float px[4] = {x, x, x + size, x + size}, py[4] = {y, y + size * 0.6f, y + size * 0.6f, y};
      const float pz[4] = {zl, zl, zr, zr}, pu[4] = {0, 0, 3, 3}, pv[4] = {0, 2, 2, 0};
      starts.push_back(entries.size());
      entries.push_back(4);
      for (int k = 0; k < 4; ++k) {
        s.ProjVertices[vertex] = {0, 0, pz[k], px[k], py[k]};
        uint8_t* c = &corners[vertex * kCornerSize];
        SetCornerVertex(c, vertex);
        SetCornerUV(c, pu[k], pv[k]);
        entries.push_back(reinterpret_cast<uintptr_t>(c));
        ++vertex;
      }
      entries.push_back(entries[starts.back() + 1]);
      entries.push_back(0);
    }
    // Pixels per pass, counted with the flat filler (same spans).
    pixels = CountPixels();
  }
  ~Scene() { std::free(page); }

  void Draw(void (*fill)()) {
    for (size_t start : starts) {
      QueltBSS.CurrentEntry = &entries[start];
      fill();
    }
  }
  // Spans drawn per pass, summed from each polygon's own fill.
  int64_t CountPixels() {
    int64_t n = 0;
    for (size_t start : starts) {
      std::memset(QueltBSS.BackBuffer, 0, 64000);
      QueltBSS.CurrentEntry = &entries[start];
      QueltBSS.CurrentPage = 1;
      FillFlat();
      for (int i = 0; i < 64000; ++i) n += QueltBSS.BackBuffer[i];
    }
    return n;
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void RunFiller(benchmark::State& state, void (*fill)(), bool zbuffer) {
  Scene& scene = TheScene();
  QueltBSS.CurrentPage = reinterpret_cast<uintptr_t>(scene.page);
  for (auto _ : state) {
    if (zbuffer) {
      state.PauseTiming();
      for (int i = 0; i < 64000; ++i) QueltBSS.ZBuffer[i] = kZClear;
      state.ResumeTiming();
    }
    scene.Draw(fill);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(scene.pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FillFlat(benchmark::State& s) {
  QueltBSS.CurrentPage = 0x42;
  Scene& scene = TheScene();
  for (auto _ : s) scene.Draw(FillFlat);
  s.counters["ns_per_pixel"] = benchmark::Counter(
      static_cast<double>(scene.pixels) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_FillMapped(benchmark::State& s) { RunFiller(s, FillMapped, false); }
void BM_FillBlended(benchmark::State& s) { RunFiller(s, FillBlended, false); }
void BM_FillMappedFine(benchmark::State& s) { RunFiller(s, FillMappedFine, false); }
void BM_FillMasked(benchmark::State& s) { RunFiller(s, FillMasked, false); }
void BM_FillMappedZ(benchmark::State& s) { RunFiller(s, FillMappedZ, true); }
BENCHMARK(BM_FillFlat);
BENCHMARK(BM_FillMapped);
BENCHMARK(BM_FillBlended);
BENCHMARK(BM_FillMappedFine);
BENCHMARK(BM_FillMasked);
BENCHMARK(BM_FillMappedZ);

std::vector<uint8_t> BenchPalette() {
  std::mt19937 rng(9);
  std::vector<uint8_t> p(768);
  for (auto& c : p) c = static_cast<uint8_t>(rng() % 64);
  return p;
}
uint8_t NoKey() { return 0; }

void BM_BuildBlendTable(benchmark::State& s) {
  const auto pal = BenchPalette();
  std::vector<uint8_t> table(65536);
  for (auto _ : s) {
    BuildBlendEntries(pal.data(), table.data(), NoKey);
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_BuildBlendTable)->Unit(benchmark::kMillisecond);

// The plain loop, for comparison.
void BM_BuildBlendTablePlain(benchmark::State& s) {
  const auto pal = BenchPalette();
  std::vector<uint8_t> table(65536);
  for (auto _ : s) {
    for (int t = 0; t < 256; ++t)
      for (int d = 0; d < 256; ++d) table[t * 256 + d] = static_cast<uint8_t>(NearestColor(d, t, pal.data()));
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_BuildBlendTablePlain)->Unit(benchmark::kMillisecond);

}  // namespace

// Command 0's start-up precalculation (palettes, textures with the blend
// table, reciprocals, knot) on the headless machine.
void BM_InitPart1(benchmark::State& s) {
  pc::hl::start();
  VARN_INFOS mail{};
  for (auto _ : s) Start(CMD_INIT_PART1, &mail);
  Start(CMD_CLOSE, &mail);
  pc::hl::stop();
}
BENCHMARK(BM_InitPart1)->Unit(benchmark::kMillisecond);

// Whole parts on the headless machine, every tick drawn (one tick per pass):
// ticks per second from the median pass. Arg 0: 320x200 to the VGA window;
// 1: 640x400 8-bit through the linear frame buffer; 2: antialiased true
// colour (-fuzzy: 320x200 geometry, 32-bit frame buffer); 3: part two.
void BM_PartTicks(benchmark::State& s) {
  const int mode = static_cast<int>(s.range(0));
  std::vector<double> passes;
  for (auto _ : s) {
    pc::hl::start();
    VARN_INFOS mail{};
    mail.Do_Blob = 1;
    if (mode == 1 || mode == 2) {
      LFBMapped = 0;  // a fresh machine: the frame buffer is mapped anew
      const intptr_t block = GetVESABuffer(mode == 1 ? 640 : 320, mode == 1 ? 400 : 200, mode == 1 ? 8 : 32);
      if (block > 0) {
        const VESA_BUFFER* vesa = reinterpret_cast<VESA_BUFFER*>(block);
        SetVESAMode(vesa->Mode);
        mail.LFBAddy = vesa->LinearBase;
      }
    }
    Start(CMD_INIT_PART1, &mail);
    if (mode == 1) Start(CMD_VIDEO_640X400, &mail);
    if (mode == 2) Start(CMD_ANTIALIAS_ON, &mail);
    if (mode == 3) Start(CMD_INIT_PART2, &mail);
    const int32_t command = mode == 3 ? CMD_RUN_PART2 : CMD_RUN_PART1;
    const int32_t end = mode == 3 ? 2999 : 9648;
    int32_t pass = 0;
    do {
      mail.FrameNumber = pass++;
      const auto t0 = std::chrono::steady_clock::now();
      Start(command, &mail);
      Start(CMD_SYNC, &mail);
      passes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    } while (mail.Frame < end);
    Start(CMD_CLOSE, &mail);
    pc::hl::stop();
  }
  std::nth_element(passes.begin(), passes.begin() + passes.size() / 2, passes.end());
  s.counters["ticks_per_s"] = 1.0 / passes[passes.size() / 2];
  s.counters["passes"] = static_cast<double>(passes.size());
}
BENCHMARK(BM_PartTicks)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
