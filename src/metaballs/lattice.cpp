#include "metaballs/lattice.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "metaballs/cases.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

float MC_SCALE_X, MC_SCALE_Y, MC_SCALE_Z;
float MC_OFF_X, MC_OFF_Y, MC_OFF_Z;

float Raw_Slice[2][kColumns];
float* Slice_A;
float* Slice_B;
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

// The slice being scanned.
int ScanK;

// Lattice coordinates by index, accumulated exactly as the scan advances.
float CoordX[kLattice], CoordY[kLattice], CoordZ[kLattice];

// Points evaluated in this build, by slice and row: bit j of [k][i]. A
// point that was not evaluated keeps a stale value in the slice buffers; a
// vertex next to it takes its true value instead, so that the vertex stays
// on its edge.
uint32_t EvaluatedRows[kLattice][kLattice];
// The points found inside in this build, by slice and row (bit j of [k][i]);
// slice 0 and rows 0 and 31 stay empty.
uint32_t InsideRows[kLattice][kLattice];
// The inside points of the last slice of the build before: their corner
// bits, left in the case bytes of the slice after the last, are read again by
// the cubes of the next build's second slice.
uint32_t LastSliceInside[kLattice];

void AccumulateCoords(float* out, float origin, float cell) {
  float v = origin;
  out[0] = v;
  for (int n = 1; n < kLattice; ++n) out[n] = v = v + cell;
}

// Transposes a 32 x 32 bit matrix: bit b of w[a] goes to bit a of w[b].
// Each step trades the blocks of s x s bits above and below the diagonal of
// every 2s x 2s block.
inline void TransposeBits(uint32_t w[32]) {
#if defined(__SSE2__)
  __m128i q[8];
  for (int n = 0; n < 8; ++n) q[n] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * n));
  // Steps of 16, 8 and 4 rows pair whole vectors.
  auto pair = [&q](int a, int b, int s, uint32_t mask) {
    const __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(q[a], s), q[b]), _mm_set1_epi32(static_cast<int>(mask)));
    q[b] = _mm_xor_si128(q[b], t);
    q[a] = _mm_xor_si128(q[a], _mm_slli_epi32(t, s));
  };
  for (int n = 0; n < 4; ++n) pair(n, n + 4, 16, 0x0000FFFFu);
  for (int n = 0; n < 8; n += 4)
    for (int m = 0; m < 2; ++m) pair(n + m, n + m + 2, 8, 0x00FF00FFu);
  for (int n = 0; n < 8; n += 2) pair(n, n + 1, 4, 0x0F0F0F0Fu);
  // Steps of 2 and 1 rows pair lanes within a vector.
  const __m128i m2 = _mm_set1_epi32(0x33333333), m1 = _mm_set1_epi32(0x55555555);
  const __m128i even = _mm_setr_epi32(-1, 0, -1, 0);
  for (int n = 0; n < 8; ++n) {
    __m128i v = q[n];
    // Rows (0, 2) and (1, 3).
    __m128i t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(v, 2), _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2))), m2);
    v = _mm_xor_si128(v, _mm_unpacklo_epi64(_mm_slli_epi32(t, 2), t));
    // Rows (0, 1) and (2, 3).
    t = _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(v, 1), _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))), m1);
    t = _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 2, 0, 0));
    v = _mm_xor_si128(v, _mm_or_si128(_mm_and_si128(even, _mm_slli_epi32(t, 1)), _mm_andnot_si128(even, t)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 4 * n), v);
  }
#else
  uint32_t m = 0x0000FFFFu;
  for (int s = 16; s != 0; s >>= 1, m ^= m << s)
    for (int a = 0; a < 32; a = (a + s + 1) & ~s) {
      const uint32_t t = ((w[a] >> s) ^ w[a + s]) & m;
      w[a + s] ^= t;
      w[a] ^= t << s;
    }
#endif
}

#if defined(__SSE2__)
// Lane masks of four columns by their bits.
alignas(16) constexpr uint32_t kLanes[16][4] = {
    {0, 0, 0, 0},   {~0u, 0, 0, 0},   {0, ~0u, 0, 0},   {~0u, ~0u, 0, 0},   {0, 0, ~0u, 0},   {~0u, 0, ~0u, 0},
    {0, ~0u, ~0u, 0},   {~0u, ~0u, ~0u, 0},   {0, 0, 0, ~0u},   {~0u, 0, 0, ~0u},   {0, ~0u, 0, ~0u},
    {~0u, ~0u, 0, ~0u},   {0, 0, ~0u, ~0u},   {~0u, 0, ~0u, ~0u},   {0, ~0u, ~0u, ~0u},   {~0u, ~0u, ~0u, ~0u}};

// Four columns of Slice_B from v where `nibble` has their bit.
inline void StoreColumns(float* slice, uint32_t nibble, __m128 v) {
  if (nibble == 0xF) {
    _mm_storeu_ps(slice, v);
    return;
  }
  const __m128 lanes = _mm_load_ps(reinterpret_cast<const float*>(kLanes[nibble]));
  _mm_storeu_ps(slice, _mm_or_ps(_mm_and_ps(lanes, v), _mm_andnot_ps(lanes, _mm_loadu_ps(slice))));
}
#endif

// Stores one value into Slice_B for the columns of `active`.
inline void StoreRowConstant(int row, uint32_t active, float value) {
#if defined(__SSE2__)
  const __m128 v = _mm_set1_ps(value);
  for (int j = 0; j < kLattice; j += 4) StoreColumns(Slice_B + row + j, (active >> j) & 0xF, v);
#else
  for (uint32_t m = active; m != 0; m &= m - 1) Slice_B[row + __builtin_ctz(m)] = value;
#endif
}

// Stores the row's new values into Slice_B for the columns of `active` and
// returns the columns whose value is outside (sign bit set).
inline uint32_t StoreRow(int row, uint32_t active, const float* values) {
#if defined(__SSE2__)
  uint32_t negative = 0;
  for (int j = 0; j < kLattice; j += 4) {
    const uint32_t nibble = (active >> j) & 0xF;
    if (nibble == 0) continue;
    const __m128 v = _mm_loadu_ps(values + j);
    StoreColumns(Slice_B + row + j, nibble, v);
    negative |= static_cast<uint32_t>(_mm_movemask_ps(v)) << j;
  }
  return negative & active;
#else
  uint32_t negative = 0;
  for (uint32_t m = active; m != 0; m &= m - 1) {
    const int j = __builtin_ctz(m);
    Slice_B[row + j] = values[j];
    negative |= static_cast<uint32_t>(std::signbit(values[j])) << j;
  }
  return negative;
#endif
}

// Case bytes from the inside points of a cube's corners: bits 0 and 1 of
// `low` are the points (i - 1, j - 1) and (i - 1, j) of a slice, bits 2 and 3
// (i, j - 1) and (i, j); the result holds corners 0 to 3 in their case bits.
constexpr uint8_t kLowCorners[16] = {0x00, 0x01, 0x08, 0x09, 0x02, 0x03, 0x0A, 0x0B,
                                     0x04, 0x05, 0x0C, 0x0D, 0x06, 0x07, 0x0E, 0x0F};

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
  return (EvaluatedRows[k][e / kLattice] >> (e % kLattice)) & 1 ? half[e] : FieldAt(e, k);
}

// A new vertex on the edge from the point P at `p` (value fp) towards its
// neighbour N (value fn) along `axis` (0, 1, 2 = x, y, z, cell size `cell`).
// Its normal is left to the scan.
inline uint16_t NewVertex(const VECTOR& p, float fp, float fn, int axis, float cell) {
  MESH& mesh = *MC_Blob;
  if (mesh.Nb_Vtx >= kMaxBlobVertices) return 0xFFFF;  // full: the cube's triangles are dropped
  float t = fp / (fn - fp);
  // Both ends on one side (an inside point outside the active set counts as
  // outside) or equal values: keep the vertex on the edge.
  if (!(t >= -1.0f)) t = std::isnan(t) ? 0.0f : -1.0f;
  if (t > 0.0f) t = 0.0f;
  VECTOR v = p;
  (&v.x)[axis] += t * cell;
  const uint16_t index = static_cast<uint16_t>(mesh.Nb_Vtx);
  mesh.Mesh_Vertex[index] = v;
  ++mesh.Nb_Vtx;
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
  std::memset(LastSliceInside, 0, sizeof LastSliceInside);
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

namespace {

// The edge handlers without a dispatch per edge: every cache a cube reads is
// read before any handler of the cube writes it (that is what the visiting
// order guarantees), so the reads come first, then the cache writes and the
// new vertices of the edges the case lists, the vertices in visiting order.
// Cube (i, j, k) of column e, whose far corner lies at p.
inline void EmitCube(int e, int j, int k, uint8_t c, const VECTOR& p) {
  const uint32_t has = Edge_Bits[c];
  uint16_t L[12];
  L[0] = X_Edge[e];
  L[1] = Y_Edge[e + kLattice];
  L[2] = X_Edge[e + 1];
  L[3] = Y_Edge[e];
  L[4] = Vtx_6;
  L[7] = Top_yEdge[j];
  L[8] = Z_Edge[j];
  L[9] = Vtx_10;
  L[11] = Z_Edge[j + 1];
  L[5] = L[6] = L[10] = 0xFFFF;
  if (has & (1u << 4)) X_Edge[e] = L[4];
  if (has & (1u << 7)) Y_Edge[e] = L[7];
  if (has & (1u << 9)) Z_Edge[j] = L[9];
  // New vertices on the edges from the far corner P, in visiting order.
  if (has & (1u << 6 | 1u << 5 | 1u << 10)) {
    const float fp = ValueAt(Slice_B, e, k);
    if (has & (1u << 6)) Vtx_6 = L[6] = NewVertex(p, fp, ValueAt(Slice_B, e - kLattice, k), 0, MC_SCALE_X);
    if (has & (1u << 5)) Top_yEdge[j] = L[5] = NewVertex(p, fp, ValueAt(Slice_B, e - 1, k), 1, MC_SCALE_Y);
    if (has & (1u << 10)) Vtx_10 = L[10] = NewVertex(p, fp, ValueAt(Slice_A, e, k - 1), 2, MC_SCALE_Z);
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

}  // namespace

// The cube whose far corner is the point in Slice, column e of the slice
// being scanned.
void Emit_MC_Polys3(int e, uint8_t c) {
  EmitCube(e, e % kLattice, ScanK, c, VECTOR{Slice[0], Slice[1], Slice[2]});
}

// Row by row: first the row's points of the active set, their field values
// formed together, then the row's cubes. A cube's case byte is formed from
// the inside points of the two slices and two rows it spans, which is what
// the points' corner bits ORed into it give; so only the cubes the surface
// crosses are visited one by one.
void Emit_MC_Polys2() {
  AccumulateCoords(CoordX, MC_OFF_X, MC_SCALE_X);
  AccumulateCoords(CoordY, MC_OFF_Y, MC_SCALE_Y);
  AccumulateCoords(CoordZ, MC_OFF_Z, MC_SCALE_Z);
  // The active points by slice and row, from the columns' words.
  uint32_t words[kLattice];
  for (int i = 0; i < kLattice; ++i) {
    const bool inner = i >= 1 && i <= 30;
    uint32_t any = 0;
    for (int j = 0; j < kLattice; ++j) any |= words[j] = inner ? Flags1[i * kLattice + j] : 0u;
    if (any != 0) TransposeBits(words);
    EvaluatedRows[0][i] = 0;
    for (int k = 1; k < kLattice; ++k) EvaluatedRows[k][i] = any != 0 ? words[k] & 0x7FFFFFFEu : 0u;  // columns 1 to 30
  }
  std::memset(InsideRows, 0, sizeof InsideRows);
  float values[kLattice];
  uint32_t below[kLattice];  // the previous slice's inside rows
  for (int k = 1; k < kLattice; ++k) {
    std::swap(Slice_A, Slice_B);
    ScanK = k;
    for (int i = 0; i < kLattice; ++i) below[i] = InsideRows[k - 1][i] | (k == 2 ? LastSliceInside[i] : 0u);
    uint32_t* inside = InsideRows[k];
    for (int i = 1; i <= 30; ++i) {
      const int row = i * kLattice;
      const uint32_t active = EvaluatedRows[k][i];
      if (active != 0) {
        if (FieldRow(_Do_V_, CoordX[i], CoordY, CoordZ[k], active, values)) {
          // One value for the whole row.
          StoreRowConstant(row, active, values[0]);
          inside[i] = std::signbit(values[0]) ? 0u : active;
        } else {
          inside[i] = active & ~StoreRow(row, active, values);
        }
      }
      // Cube j spans columns j - 1 and j: crossed unless its eight corners
      // are all inside or all outside.
      const uint32_t any = below[i - 1] | below[i] | inside[i - 1] | inside[i];
      const uint32_t all = below[i - 1] & below[i] & inside[i - 1] & inside[i];
      const uint32_t crossed = (any | any << 1) & ~(all & all << 1) & 0x7FFFFFFEu;
      for (uint32_t m = crossed; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        const int s = j - 1;
        const uint8_t c = static_cast<uint8_t>(
            kLowCorners[((below[i - 1] >> s) & 3) | ((below[i] >> s) & 3) << 2] |
            kLowCorners[((inside[i - 1] >> s) & 3) | ((inside[i] >> s) & 3) << 2] << 4);
        EmitCube(row + j, j, k, c, VECTOR{CoordX[i], CoordY[j], CoordZ[k]});
      }
    }
  }
  std::memcpy(LastSliceInside, InsideRows[kLattice - 1], sizeof LastSliceInside);
  // The gradient normal of every new vertex. A full-scan build replaces every
  // vertex normal by the average of its faces' normals, so there it would be
  // thrown away.
  if (_Compute_MC_Normal_ == Compute_MC_Normal) Compute_MC_Normals(MC_Blob->Nb_Vtx);
  // Every evaluated point that was outside leaves the set: within the
  // evaluated region the set is now the inside points.
  for (int i = 1; i <= 30; ++i) {
    for (int k = 0; k < kLattice; ++k) words[k] = InsideRows[k][i];
    TransposeBits(words);
    for (int j = 1; j <= 30; ++j) Flags1[i * kLattice + j] = (Flags1[i * kLattice + j] & 1u) | words[j];
  }
  // Where a point-by-point walk leaves the point: the last one visited.
  Slice[0] = CoordX[30];
  Slice[1] = CoordY[30];
  Slice[2] = CoordZ[kLattice - 1];
}

namespace {

void StartBuild(BLOB_SET* blob, float (*field)(), void (*normal)(int)) {
  O_Blob = blob;
  MC_Blob = blob->Mesh;
  MC_Blob->Nb_Vtx = 0;
  MC_Blob->Nb_Polys = 0;
  _Do_V_ = field;
  _Compute_MC_Normal_ = normal;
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
