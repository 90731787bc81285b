// The metaball window as the host drives it, one build per frame, and a
// digest of each build's whole mesh.
#pragma once

#include <cstdint>
#include <cstring>

#include "metaballs/blobs.h"
#include "metaballs/fields.h"
#include "metaballs/lattice.h"
#include "metaballs/mesh.h"

namespace window_walk {

constexpr int kFirstFrame = 6491;
constexpr int kLastFrame = 7099;

// FNV-1a over the vertex and triangle counts, every vertex and its normal,
// and every triangle's corners and face normal, in index order.
class Digest {
 public:
  void Add(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 0x100000001B3ull;
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

inline uint64_t MeshDigest(const MESH& mesh) {
  Digest d;
  d.Add(&mesh.Nb_Vtx, sizeof mesh.Nb_Vtx);
  d.Add(&mesh.Nb_Polys, sizeof mesh.Nb_Polys);
  d.Add(mesh.Mesh_Vertex, sizeof(VECTOR) * static_cast<size_t>(mesh.Nb_Vtx));
  d.Add(mesh.Mesh_Normals, sizeof(VECTOR) * static_cast<size_t>(mesh.Nb_Vtx));
  for (int i = 0; i < mesh.Nb_Polys; ++i) {
    d.Add(mesh.Mesh_Polys[i].Pt, sizeof(uint16_t) * 3);
    d.Add(&mesh.Mesh_Polys[i].No, sizeof(VECTOR));
  }
  return d.Value();
}

// The mesher as the program finds it at load: every static zero, then set up.
inline void LoadFresh() {
  Blob = BLOB_SET{};
  Blob_Mesh = MESH{};
  std::memset(Static_Vertex, 0, sizeof Static_Vertex);
  std::memset(Static_Normals, 0, sizeof Static_Normals);
  std::memset(Static_Polys, 0, sizeof Static_Polys);
  std::memset(MC_Last_Flags, 0, sizeof MC_Last_Flags);
  Init_Blobs();
}

// The mesher as loaded, then `each(frame)` after each frame's Advance_Blobs.
template <class Each>
void Walk(Each&& each) {
  LoadFresh();
  for (int frame = kFirstFrame; frame <= kLastFrame; ++frame) {
    Advance_Blobs();
    each(frame);
    B_Rot = static_cast<float>(static_cast<int32_t>(frame - 6490) * 0.0094);
  }
}

}  // namespace window_walk
