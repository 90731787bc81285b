#include "metaballs/lattice.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "metaballs/cases.h"

float MC_SCALE_X, MC_SCALE_Y, MC_SCALE_Z;
float MC_OFF_X, MC_OFF_Y, MC_OFF_Z;

float Raw_Slice[2][kColumns];
float* Slice_A;
float* Slice_B;
uint8_t Raw_Flags[2][kColumns];
uint8_t* Flags_A;
uint8_t* Flags_B;
uint32_t MC_Last_Flags[2][kColumns];
uint32_t* Flags1;
uint32_t* Flags2;
uint32_t Ngh_Tab[256];

MESH* MC_Blob;
float (*_Do_V_)();
void (*_Compute_MC_Normal_)(int);

namespace {

// Vertex caches: the edges a cube shares with cubes handled before it.
uint16_t X_Edge[kColumns];
uint16_t Y_Edge[kColumns];
uint16_t Top_yEdge[kLattice];
uint16_t Z_Edge[kLattice];
uint16_t Vtx_6;
uint16_t Vtx_10;

// The scan's position: slice k and column j of the cube being handled.
int ScanK;
int ScanJ;

// Lattice coordinates by index, accumulated exactly as the scan advances.
float CoordX[kLattice], CoordY[kLattice], CoordZ[kLattice];

// Points evaluated in this build (bit k of column e). A point that was not
// evaluated keeps a stale value in the slice buffers; a vertex next to it
// takes its true value instead, so that the vertex stays on its edge.
uint32_t Evaluated[kColumns];

void AccumulateCoords(float* out, float origin, float cell) {
  float v = origin;
  out[0] = v;
  for (int n = 1; n < kLattice; ++n) out[n] = v = v + cell;
}

float FieldAt(int e, int k) {
  const float saved[3] = {Slice[0], Slice[1], Slice[2]};
  Slice[0] = CoordX[e / kLattice];
  Slice[1] = CoordY[e % kLattice];
  Slice[2] = CoordZ[k];
  const float f = _Do_V_();
  std::memcpy(Slice, saved, sizeof saved);
  return f;
}

float ValueAt(const float* half, int e, int k) {
  return (Evaluated[e] >> k) & 1 ? half[e] : FieldAt(e, k);
}

// A new vertex on the edge from the current point P (column e, slice ScanK)
// towards its neighbour N; axis 0, 1, 2 = x, y, z.
uint16_t NewVertex(int e, int axis) {
  MESH& mesh = *MC_Blob;
  if (mesh.Nb_Vtx >= kMaxBlobVertices) return 0xFFFF;  // full: the cube's triangles are dropped
  const float fp = ValueAt(Slice_B, e, ScanK);
  float fn;
  float cell;
  if (axis == 0) {
    fn = ValueAt(Slice_B, e - kLattice, ScanK);
    cell = MC_SCALE_X;
  } else if (axis == 1) {
    fn = ValueAt(Slice_B, e - 1, ScanK);
    cell = MC_SCALE_Y;
  } else {
    fn = ValueAt(Slice_A, e, ScanK - 1);
    cell = MC_SCALE_Z;
  }
  float t = fp / (fn - fp);
  // Both ends on one side (an inside point outside the active set counts as
  // outside) or equal values: keep the vertex on the edge.
  if (!(t >= -1.0f)) t = std::isnan(t) ? 0.0f : -1.0f;
  if (t > 0.0f) t = 0.0f;
  VECTOR v{Slice[0], Slice[1], Slice[2]};
  (&v.x)[axis] += t * cell;
  const uint16_t index = static_cast<uint16_t>(mesh.Nb_Vtx);
  mesh.Mesh_Vertex[index] = v;
  ++mesh.Nb_Vtx;
  Compute_MC_Normal(index);
  return index;
}

}  // namespace

void Set_MC_Dimensions(float cx, float cy, float cz, float hx, float hy, float hz) {
  MC_SCALE_X = static_cast<float>(hx * 2.0 * 0.03125);
  MC_SCALE_Y = static_cast<float>(hy * 2.0 * 0.03125);
  MC_SCALE_Z = static_cast<float>(hz * 2.0 * 0.03125);
  MC_OFF_X = cx - hx;
  MC_OFF_Y = cy - hy;
  MC_OFF_Z = cz - hz;
}

void Build_Ngh_Table() {
  for (uint32_t b = 0; b < 256; ++b) Ngh_Tab[b] = (b << 7) | (b << 8) | (b << 9);
  Flags1 = MC_Last_Flags[0];
  Flags2 = MC_Last_Flags[1];
  std::memset(Flags1, 0, sizeof(uint32_t) * kColumns);
  for (int i = 2; i <= 29; ++i)
    for (int j = 2; j <= 29; ++j) Flags1[i * kLattice + j] = 0x3FFFFFFC;
  std::memset(Raw_Slice, 0, sizeof Raw_Slice);
  std::memset(Raw_Flags, 0, sizeof Raw_Flags);
}

void MC_Grow_Neighbours() {
  std::swap(Flags1, Flags2);
  for (int e = 990; e >= 33; --e) {
    const uint32_t w = Flags2[e];
    if (w == 0) continue;
    // w | w << 1 | w >> 1, a byte at a time through the table.
    const uint32_t d = (Ngh_Tab[w & 0xFF] >> 8) | (Ngh_Tab[(w >> 8) & 0xFF]) |
                       (Ngh_Tab[(w >> 16) & 0xFF] << 8) | (Ngh_Tab[w >> 24] << 16);
    for (int row = -kLattice; row <= kLattice; row += kLattice)
      for (int col = -1; col <= 1; ++col) Flags1[e + row + col] |= d;
  }
}

void Emit_MC_Polys3(int e, uint8_t c) {
  uint16_t L[12];
  const int j = ScanJ;
  for (const uint8_t m : Edge_Order[c]) {
    if (m == 0xFF) break;
    switch (m) {
      case 0: L[0] = X_Edge[e]; break;
      case 1: L[1] = Y_Edge[e + kLattice]; break;
      case 2: L[2] = X_Edge[e + 1]; break;
      case 3: L[3] = Y_Edge[e]; break;
      case 4: X_Edge[e] = L[4] = Vtx_6; break;
      case 5: Top_yEdge[j] = L[5] = NewVertex(e, 1); break;
      case 6: Vtx_6 = L[6] = NewVertex(e, 0); break;
      case 7: Y_Edge[e] = L[7] = Top_yEdge[j]; break;
      case 8: L[8] = Z_Edge[j]; break;
      case 9: Z_Edge[j] = L[9] = Vtx_10; break;
      case 10: Vtx_10 = L[10] = NewVertex(e, 2); break;
      case 11: L[11] = Z_Edge[j + 1]; break;
    }
  }
  MESH& mesh = *MC_Blob;
  const uint8_t* tri = Poly_Order[c];
  for (; tri[0] != 0xFF; tri += 3) {
    const uint16_t a = L[tri[0]], b = L[tri[1]], d = L[tri[2]];
    // Only triangles whose corners are vertices of this build are stored
    // (a full mesh, or a cache never written in this build, gives others).
    if (mesh.Nb_Polys >= kMaxBlobPolys || a >= mesh.Nb_Vtx || b >= mesh.Nb_Vtx || d >= mesh.Nb_Vtx) continue;
    POLY& p = mesh.Mesh_Polys[mesh.Nb_Polys++];
    p.Pt[0] = a;
    p.Pt[1] = b;
    p.Pt[2] = d;
  }
}

void Emit_MC_Polys2() {
  AccumulateCoords(CoordX, MC_OFF_X, MC_SCALE_X);
  AccumulateCoords(CoordY, MC_OFF_Y, MC_SCALE_Y);
  AccumulateCoords(CoordZ, MC_OFF_Z, MC_SCALE_Z);
  std::memset(Evaluated, 0, sizeof Evaluated);
  for (int k = 1; k < kLattice; ++k) {
    std::swap(Slice_A, Slice_B);
    std::swap(Flags_A, Flags_B);
    ScanK = k;
    const uint32_t bit = 1u << k;
    for (int i = 1; i <= 30; ++i) {
      for (int j = 1; j <= 30; ++j) {
        const int e = i * kLattice + j;
        Slice[0] = CoordX[i];
        Slice[1] = CoordY[j];
        Slice[2] = CoordZ[k];
        if (Flags1[e] & bit) {
          const float f = _Do_V_();
          Slice_B[e] = f;
          Evaluated[e] |= bit;
          if (std::signbit(f)) {
            Flags1[e] &= ~bit;
          } else {
            Flags_B[e] |= 0x04;
            Flags_B[e + 1] |= 0x02;
            Flags_B[e + kLattice] |= 0x08;
            Flags_B[e + kLattice + 1] |= 0x01;
            Flags_A[e] |= 0x40;
            Flags_A[e + 1] |= 0x20;
            Flags_A[e + kLattice] |= 0x80;
            Flags_A[e + kLattice + 1] |= 0x10;
          }
        }
        const uint8_t c = Flags_A[e];
        Flags_A[e] = 0;
        if (c != 0 && c != 255) {
          ScanJ = j;
          Emit_MC_Polys3(e, c);
        }
      }
    }
  }
}

namespace {

void StartBuild(BLOB_SET* blob, float (*field)(), void (*normal)(int)) {
  O_Blob = blob;
  MC_Blob = blob->Mesh;
  MC_Blob->Nb_Vtx = 0;
  MC_Blob->Nb_Polys = 0;
  _Do_V_ = field;
  _Compute_MC_Normal_ = normal;
  Flags_A = Raw_Flags[0];
  Flags_B = Raw_Flags[1];
  Slice_A = Raw_Slice[0];
  Slice_B = Raw_Slice[1];
}

}  // namespace

void Do_MCube3(BLOB_SET* blob) {
  StartBuild(blob, Do_V, Compute_MC_Normal);
  MC_Grow_Neighbours();
  Emit_MC_Polys2();
  MC_Blob->Mesh_Flags &= ~0x4000u;
  Mesh_Store_Normals2(MC_Blob);
}

void Do_MCube4(BLOB_SET* blob) {
  StartBuild(blob, Do_V2, Compute_MC_Normal2);
  for (int e = 0; e < kColumns; ++e) Flags2[e] = 0x3FFFFFFC;
  std::swap(Flags1, Flags2);
  Emit_MC_Polys2();
  MC_Blob->Mesh_Flags &= ~0x4000u;
  Mesh_Store_Normals2(MC_Blob);
  Average_Normals(MC_Blob);
}
