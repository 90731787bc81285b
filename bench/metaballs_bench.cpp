#include <benchmark/benchmark.h>

#include <cstring>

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
