#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "metaballs/blobs.h"
#include "metaballs/fields.h"
#include "metaballs/lattice.h"
#include "metaballs/mesh.h"

// One Advance_Blobs (lattice scan, vertex and face normals) at points of the
// metaball window, after the builds that lead there.
static void BM_AdvanceBlobs(benchmark::State& state) {
  // The mesher as loaded, so each point is reached by the show's own road.
  Blob = BLOB_SET{};
  std::memset(MC_Last_Flags, 0, sizeof MC_Last_Flags);
  Init_Blobs();
  const int frame = static_cast<int>(state.range(0));
  // Walk the animation up to the frame so the active set is the show's.
  for (int f = 6491; f <= frame; ++f) {
    Advance_Blobs();
    B_Rot = static_cast<float>(static_cast<int32_t>(f - 6490) * 0.0094);
  }
  for (auto _ : state) {
    Advance_Blobs();
    benchmark::DoNotOptimize(Blob_Mesh.Nb_Polys);
  }
  state.counters["vertices"] = Blob_Mesh.Nb_Vtx;
  state.counters["triangles"] = Blob_Mesh.Nb_Polys;
  state.counters["B_Rot"] = B_Rot;
}
BENCHMARK(BM_AdvanceBlobs)->Arg(6500)->Arg(6700)->Arg(6800)->Arg(6830)->Arg(6900)->Arg(7099)->Unit(benchmark::kMicrosecond);

// The whole metaball window as the show drives it, one build per frame,
// walked once per iteration with every build timed on its own. Counters:
// the slowest frame and the median frame of frames 6500 to 7099, each frame
// taken at its median over the walks (so a preempted build does not count).
static void BM_BlobWindow(benchmark::State& state) {
  constexpr int kFirst = 6500, kLast = 7099;
  std::vector<std::vector<double>> builds(kLast - kFirst + 1);
  for (auto _ : state) {
    Blob = BLOB_SET{};
    std::memset(MC_Last_Flags, 0, sizeof MC_Last_Flags);
    Init_Blobs();
    for (int f = 6491; f <= kLast; ++f) {
      const auto t0 = std::chrono::steady_clock::now();
      Advance_Blobs();
      const auto t1 = std::chrono::steady_clock::now();
      if (f >= kFirst) builds[f - kFirst].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
      B_Rot = static_cast<float>(static_cast<int32_t>(f - 6490) * 0.0094);
    }
  }
  std::vector<double> frames;
  for (auto& b : builds) {
    std::nth_element(b.begin(), b.begin() + b.size() / 2, b.end());
    frames.push_back(b[b.size() / 2]);
  }
  const auto slowest = std::max_element(frames.begin(), frames.end());
  state.counters["slowest_us"] = *slowest;
  state.counters["slowest_frame"] = kFirst + static_cast<double>(slowest - frames.begin());
  std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
  state.counters["median_us"] = frames[frames.size() / 2];
}
BENCHMARK(BM_BlobWindow)->Unit(benchmark::kMillisecond)->Iterations(15);
