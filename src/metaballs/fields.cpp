#include "metaballs/fields.h"

#include <cmath>
#include <cstring>

#include "common/fp.h"
#include "metaballs/lattice.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

BLOB_SET Blob;
BLOB_SET* O_Blob;
float Slice[3];
float Blob_Table[256];
float Blob_Table2[256];

namespace {

constexpr double kPi = 3.1415926535;

// Table index of a squared distance; an index that does not fit in the table
// (or a conversion out of range) reads as "beyond the radius".
inline bool FalloffIndex(float d2, float inv_r2, uint32_t* index) {
  *index = static_cast<uint32_t>(fp::RoundToInt(d2 * inv_r2));
  return *index < 256;
}

inline VECTOR FaceNormal(const VECTOR* v, const POLY& p) {
  const VECTOR& q0 = v[p.Pt[0]];
  const VECTOR& q1 = v[p.Pt[1]];
  const VECTOR& q2 = v[p.Pt[2]];
  const float ax = q1.x - q0.x, ay = q1.y - q0.y, az = q1.z - q0.z;
  const float bx = q2.x - q0.x, by = q2.y - q0.y, bz = q2.z - q0.z;
  VECTOR n{ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
  const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
  if (l2 == 0.0f) return VECTOR{0.0f, 0.0f, 0.0f};
  const float inv = 1.0f / std::sqrt(l2);
  return VECTOR{n.x * inv, n.y * inv, n.z * inv};
}

}  // namespace

void MC_Blobify2(BLOB_SET* blob, float radius) {
  if (blob == nullptr || blob->Nb_Blobs == kMaxBlobs) return;
  const int n = blob->Nb_Blobs;
  blob->Radius[n] = radius;
  const float r2 = radius * radius;
  blob->Inv_Radius2[n] = 256.0f / r2;
  blob->Center[n] = VECTOR{0.0f, 0.0f, 0.0f};
  blob->Nb_Blobs = n + 1;
}

void MC_Set_Constants2(BLOB_SET* blob) {
  if (blob == nullptr) return;
  for (int i = 0; i < blob->Nb_Blobs; ++i) blob->Inv_Radius2[i] = 1.0f / (blob->Radius[i] * blob->Radius[i]);
}

void Build_Default_Blob_Table() {
  for (int i = 255; i >= 0; --i) {
    const float t = std::sqrt(static_cast<float>(i * 0.00390625));
    const float u = static_cast<float>(t * kPi);
    const float c = static_cast<float>(std::cos(u));
    const float s = static_cast<float>(std::sin(u));
    Blob_Table[i] = 0.5f * c + 0.5f;
    Blob_Table2[i] = i == 0 ? 0.0f : s / t;
  }
}

float Do_V() {
  const BLOB_SET& b = *O_Blob;
  float f = -b.Threshold;
  for (int n = b.Nb_Blobs - 1; n >= 0; --n) {
    const float dx = Slice[0] - b.Center[n].x;
    const float dy = Slice[1] - b.Center[n].y;
    const float dz = Slice[2] - b.Center[n].z;
    uint32_t i;
    if (FalloffIndex(dx * dx + dy * dy + dz * dz, b.Inv_Radius2[n], &i)) f += Blob_Table[i];
  }
  return f;
}

float Do_V2() {
  const BLOB_SET& b = *O_Blob;
  float x = Slice[0], y = Slice[1], z = Slice[2];
  const float w = 1.0f - (x * x + y * y + z * z) * b.Inv_Radius2[0];
  if (std::signbit(w)) return -b.Threshold;
  const VECTOR& c = b.Center[0];
  for (int step = 0; step < 3; ++step) {
    const float s = y * y + z * z;
    const float wx = w * x;
    const float nx = wx * wx - s + c.x;
    const float ny = wx * y + c.y;
    const float nz = wx * z + c.z;
    x = nx, y = ny, z = nz;
  }
  return w * (x * x * (y * y + z * z) + 0.1f) - b.Threshold;
}

namespace {

// Several points at once: every lane does the scalar routine's float
// operations in the scalar order (no fused or reordered operation), so each
// lane's value equals the scalar one bit for bit.

#if defined(__SSE2__)
// Do_V four points at a time.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// The lanes whose squared distance d2 times `scale`, rounded, indexes one of
// the 256 entries of `table` (cvtps2dq rounds as RoundToInt does and gives
// -2^31 out of range), and in *entries those entries (where no lane does,
// *entries is left as it was).
inline __m128 TableLanes(const float* table, __m128 d2, float scale, __m128* entries) {
  const __m128i i = _mm_cvtps_epi32(_mm_mul_ps(d2, _mm_set1_ps(scale)));
  const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-1)), _mm_cmplt_epi32(i, _mm_set1_epi32(256)));
  if (_mm_movemask_epi8(in) == 0) return _mm_setzero_ps();
  const __m128i at = _mm_and_si128(i, in);
  *entries = _mm_setr_ps(table[_mm_cvtsi128_si32(at)], table[_mm_extract_epi16(at, 2)], table[_mm_extract_epi16(at, 4)],
                         table[_mm_extract_epi16(at, 6)]);
  return _mm_castsi128_ps(in);
}

// Blobs that can reach some point (x, y, z) of a row, whatever y: bit n for
// blob n. Adding dy^2 >= 0 and rounding never makes a sum smaller, so every
// point of the row has a squared distance of at least dx^2 + dz^2 as the
// field forms it; a blob whose index for that already rounds past the table
// (from 255.5 up) adds nothing anywhere on the row.
uint32_t BlobsInReach(float x, float z) {
  const BLOB_SET& b = *O_Blob;
  uint32_t reach = 0;
  for (int n = 0; n < b.Nb_Blobs; ++n) {
    const float dx = x - b.Center[n].x;
    const float dz = z - b.Center[n].z;
    const float inv = b.Inv_Radius2[n];
    if (!(inv >= 0.0f) || !((dx * dx + dz * dz) * inv >= 255.5f)) reach |= 1u << n;
  }
  return reach;
}

// Do_V at four points of a row for the blobs of `reach`.
__m128 DoV4(float x, __m128 y, float z, uint32_t reach) {
  const BLOB_SET& b = *O_Blob;
  __m128 f = _mm_set1_ps(-b.Threshold);
  for (int n = b.Nb_Blobs - 1; n >= 0; --n) {
    if (!((reach >> n) & 1)) continue;
    const float dx = x - b.Center[n].x;
    const float dz = z - b.Center[n].z;
    const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(b.Center[n].y));
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_set1_ps(dx * dx), _mm_mul_ps(dy, dy)), _mm_set1_ps(dz * dz));
    __m128 term;
    const __m128 in = TableLanes(Blob_Table, d2, b.Inv_Radius2[n], &term);
    if (_mm_movemask_ps(in) == 0) continue;
    f = Select(in, _mm_add_ps(f, term), f);
  }
  return f;
}

#endif

// Do_V2 eight points at a time.
typedef float Floats8 __attribute__((vector_size(32)));
typedef int32_t Ints8 __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
// An AVX2 clone where the processor has it, chosen by an ifunc at load.
__attribute__((target_clones("avx2", "default")))
#endif
void DoV2Row(float x0, const float* ys, float z0, uint32_t mask, float* out) {
  const BLOB_SET& b = *O_Blob;
  const float t = -b.Threshold;
  const Floats8 outside = {t, t, t, t, t, t, t, t};
  const float xx = x0 * x0, zz = z0 * z0;
  for (int j = 0; j < 32; j += 8) {
    if (((mask >> j) & 0xFF) == 0) continue;
    Floats8 y;
    std::memcpy(&y, ys + j, sizeof y);
    const Floats8 w = 1.0f - ((xx + y * y) + zz) * b.Inv_Radius2[0];
    Ints8 bits;
    std::memcpy(&bits, &w, sizeof bits);
    const Ints8 negative = bits < 0;  // the sign bit, as for a scalar
    int64_t n[4];
    std::memcpy(n, &negative, sizeof n);
    if ((n[0] & n[1] & n[2] & n[3]) == -1) {
      std::memcpy(out + j, &outside, sizeof outside);
      continue;
    }
    Floats8 x = {x0, x0, x0, x0, x0, x0, x0, x0}, z = {z0, z0, z0, z0, z0, z0, z0, z0};
    for (int step = 0; step < 3; ++step) {
      const Floats8 s = y * y + z * z;
      const Floats8 wx = w * x;
      const Floats8 nx = wx * wx - s + b.Center[0].x;
      const Floats8 ny = wx * y + b.Center[0].y;
      const Floats8 nz = wx * z + b.Center[0].z;
      x = nx, y = ny, z = nz;
    }
    const Floats8 f = w * (x * x * (y * y + z * z) + 0.1f) - b.Threshold;
    const Floats8 result = negative ? outside : f;
    std::memcpy(out + j, &result, sizeof result);
  }
}

}  // namespace

bool FieldRow(float (*field)(), float x, const float* ys, float z, uint32_t mask, float* out) {
  const BLOB_SET& b = *O_Blob;
  if (field == Do_V2) {
    // Adding y^2 >= 0 and rounding never makes a sum smaller, so no weight
    // of the row exceeds the one formed without y^2: when that one is
    // negative, every point of the row is outside.
    const float inv = b.Inv_Radius2[0];
    if (inv >= 0.0f && std::signbit(1.0f - (x * x + z * z) * inv)) {
      out[0] = -b.Threshold;
      return true;
    }
    DoV2Row(x, ys, z, mask, out);
    return false;
  }
#if defined(__SSE2__)
  if (field == Do_V) {
    const uint32_t reach = BlobsInReach(x, z);
    if (reach == 0) {
      out[0] = -b.Threshold;
      return true;
    }
    for (int j = 0; j < 32; j += 4) {
      if (((mask >> j) & 0xF) == 0) continue;
      _mm_storeu_ps(out + j, DoV4(x, _mm_loadu_ps(ys + j), z, reach));
    }
    return false;
  }
#endif
  for (int j = 0; j < 32; ++j) {
    if (!((mask >> j) & 1)) continue;
    Slice[0] = x;
    Slice[1] = ys[j];
    Slice[2] = z;
    out[j] = field();
  }
  return false;
}

void Compute_MC_Normal(int vertex) {
  const BLOB_SET& b = *O_Blob;
  const VECTOR& v = MC_Blob->Mesh_Vertex[vertex];
  VECTOR& n = MC_Blob->Mesh_Normals[vertex];
  n = VECTOR{0.0f, 0.0f, 0.0f};
  for (int k = b.Nb_Blobs - 1; k >= 0; --k) {
    const float dx = v.x - b.Center[k].x;
    const float dy = v.y - b.Center[k].y;
    const float dz = v.z - b.Center[k].z;
    uint32_t i;
    if (!FalloffIndex(dx * dx + dy * dy + dz * dz, b.Inv_Radius2[k], &i)) continue;
    const float g = Blob_Table2[i];
    n.x += g * dx;
    n.y += g * dy;
    n.z += g * dz;
  }
  const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
  // No blob in reach, or contributions that cancel: no direction, as for faces.
  if (!(l2 > 0.0f) || std::isinf(l2)) {
    n = VECTOR{0.0f, 0.0f, 0.0f};
    return;
  }
  const float inv = 1.0f / std::sqrt(l2);
  n = VECTOR{n.x * inv, n.y * inv, n.z * inv};
}

void Compute_MC_Normals(int count) {
  int v = 0;
#if defined(__SSE2__)
  const BLOB_SET& b = *O_Blob;
  const VECTOR* p = MC_Blob->Mesh_Vertex;
  VECTOR* out = MC_Blob->Mesh_Normals;
  for (; v + 4 <= count; v += 4) {
    const __m128 x = _mm_setr_ps(p[v].x, p[v + 1].x, p[v + 2].x, p[v + 3].x);
    const __m128 y = _mm_setr_ps(p[v].y, p[v + 1].y, p[v + 2].y, p[v + 3].y);
    const __m128 z = _mm_setr_ps(p[v].z, p[v + 1].z, p[v + 2].z, p[v + 3].z);
    __m128 nx = _mm_setzero_ps(), ny = _mm_setzero_ps(), nz = _mm_setzero_ps();
    for (int k = b.Nb_Blobs - 1; k >= 0; --k) {
      const __m128 dx = _mm_sub_ps(x, _mm_set1_ps(b.Center[k].x));
      const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(b.Center[k].y));
      const __m128 dz = _mm_sub_ps(z, _mm_set1_ps(b.Center[k].z));
      const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
      __m128 g;
      const __m128 m = TableLanes(Blob_Table2, d2, b.Inv_Radius2[k], &g);
      if (_mm_movemask_ps(m) == 0) continue;
      nx = Select(m, _mm_add_ps(nx, _mm_mul_ps(g, dx)), nx);
      ny = Select(m, _mm_add_ps(ny, _mm_mul_ps(g, dy)), ny);
      nz = Select(m, _mm_add_ps(nz, _mm_mul_ps(g, dz)), nz);
    }
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
    // No blob in reach, contributions that cancel or overflow: (0, 0, 0).
    const __m128 keep = _mm_and_ps(_mm_cmpgt_ps(l2, _mm_setzero_ps()), _mm_cmplt_ps(l2, _mm_set1_ps(HUGE_VALF)));
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2));
    alignas(16) float fx[4], fy[4], fz[4];
    _mm_store_ps(fx, _mm_and_ps(keep, _mm_mul_ps(nx, inv)));
    _mm_store_ps(fy, _mm_and_ps(keep, _mm_mul_ps(ny, inv)));
    _mm_store_ps(fz, _mm_and_ps(keep, _mm_mul_ps(nz, inv)));
    for (int l = 0; l < 4; ++l) out[v + l] = VECTOR{fx[l], fy[l], fz[l]};
  }
#endif
  for (; v < count; ++v) Compute_MC_Normal(v);
}

void Compute_MC_Normal2(int) {}

namespace {

#if defined(__SSE2__)
// Four vectors made unit at once, as the scalar code does each: n times
// 1/sqrt(|n|^2), or (0, 0, 0) where |n|^2 is zero.
inline void Normalise4(__m128& x, __m128& y, __m128& z) {
  const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
  const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2));
  const __m128 keep = _mm_cmpneq_ps(l2, _mm_setzero_ps());
  x = _mm_and_ps(keep, _mm_mul_ps(x, inv));
  y = _mm_and_ps(keep, _mm_mul_ps(y, inv));
  z = _mm_and_ps(keep, _mm_mul_ps(z, inv));
}

inline void Unpack4(const __m128& x, const __m128& y, const __m128& z, VECTOR* const out[4]) {
  alignas(16) float fx[4], fy[4], fz[4];
  _mm_store_ps(fx, x);
  _mm_store_ps(fy, y);
  _mm_store_ps(fz, z);
  for (int l = 0; l < 4; ++l) *out[l] = VECTOR{fx[l], fy[l], fz[l]};
}
#endif

}  // namespace

void Mesh_Store_Normals2(MESH* mesh) {
  mesh->Normal_Flags |= 0x40;
  int i = 0;
#if defined(__SSE2__)
  const VECTOR* v = mesh->Mesh_Vertex;
  for (; i + 4 <= mesh->Nb_Polys; i += 4) {
    const POLY* p = &mesh->Mesh_Polys[i];
    VECTOR* out[4] = {&mesh->Mesh_Polys[i].No, &mesh->Mesh_Polys[i + 1].No, &mesh->Mesh_Polys[i + 2].No,
                      &mesh->Mesh_Polys[i + 3].No};
    __m128 q[3][3];  // corner, axis
    for (int c = 0; c < 3; ++c) {
      const VECTOR &a = v[p[0].Pt[c]], &b = v[p[1].Pt[c]], &d = v[p[2].Pt[c]], &e = v[p[3].Pt[c]];
      q[c][0] = _mm_setr_ps(a.x, b.x, d.x, e.x);
      q[c][1] = _mm_setr_ps(a.y, b.y, d.y, e.y);
      q[c][2] = _mm_setr_ps(a.z, b.z, d.z, e.z);
    }
    const __m128 ax = _mm_sub_ps(q[1][0], q[0][0]), ay = _mm_sub_ps(q[1][1], q[0][1]), az = _mm_sub_ps(q[1][2], q[0][2]);
    const __m128 bx = _mm_sub_ps(q[2][0], q[0][0]), by = _mm_sub_ps(q[2][1], q[0][1]), bz = _mm_sub_ps(q[2][2], q[0][2]);
    __m128 nx = _mm_sub_ps(_mm_mul_ps(ay, bz), _mm_mul_ps(az, by));
    __m128 ny = _mm_sub_ps(_mm_mul_ps(az, bx), _mm_mul_ps(ax, bz));
    __m128 nz = _mm_sub_ps(_mm_mul_ps(ax, by), _mm_mul_ps(ay, bx));
    Normalise4(nx, ny, nz);
    Unpack4(nx, ny, nz, out);
  }
#endif
  for (; i < mesh->Nb_Polys; ++i) mesh->Mesh_Polys[i].No = FaceNormal(mesh->Mesh_Vertex, mesh->Mesh_Polys[i]);
}

void Average_Normals(MESH* mesh) {
  if (!(mesh->Normal_Flags & 0x40)) Mesh_Store_Normals2(mesh);
  if (mesh->Nb_Vtx <= 0) return;
  VECTOR* normals = mesh->Mesh_Normals;
  for (int i = 0; i < mesh->Nb_Vtx; ++i) normals[i] = VECTOR{0.0f, 0.0f, 0.0f};
  if (mesh->Nb_Polys <= 0) return;
  for (int i = 0; i < mesh->Nb_Polys; ++i) {
    const POLY& p = mesh->Mesh_Polys[i];
    for (int c = 0; c < 3; ++c) {
      VECTOR& n = normals[p.Pt[c]];
      n.x += p.No.x;
      n.y += p.No.y;
      n.z += p.No.z;
    }
  }
  // Each vertex on its own: the order does not matter.
  int last = mesh->Nb_Vtx - 1;
#if defined(__SSE2__)
  for (; last >= 3; last -= 4) {
    VECTOR* out[4] = {&normals[last], &normals[last - 1], &normals[last - 2], &normals[last - 3]};
    __m128 x = _mm_setr_ps(out[0]->x, out[1]->x, out[2]->x, out[3]->x);
    __m128 y = _mm_setr_ps(out[0]->y, out[1]->y, out[2]->y, out[3]->y);
    __m128 z = _mm_setr_ps(out[0]->z, out[1]->z, out[2]->z, out[3]->z);
    Normalise4(x, y, z);
    Unpack4(x, y, z, out);
  }
#endif
  for (int i = last; i >= 0; --i) {
    VECTOR& n = normals[i];
    const float l2 = n.x * n.x + n.y * n.y + n.z * n.z;
    if (l2 == 0.0f) {
      n = VECTOR{0.0f, 0.0f, 0.0f};
    } else {
      const float inv = 1.0f / std::sqrt(l2);
      n = VECTOR{n.x * inv, n.y * inv, n.z * inv};
    }
  }
}

void Mesh_Store_Normals(MESH* mesh) {
  int i = 0;
  while (i < mesh->Nb_Polys) {
    POLY& p = mesh->Mesh_Polys[i];
    p.No = FaceNormal(mesh->Mesh_Vertex, p);
    if (p.No.x == 0.0f && p.No.y == 0.0f && p.No.z == 0.0f) {
      std::memmove(&mesh->Mesh_Polys[i], &mesh->Mesh_Polys[i + 1],
                   sizeof(POLY) * static_cast<size_t>(mesh->Nb_Polys - i - 1));
      --mesh->Nb_Polys;
      continue;
    }
    ++i;
  }
  mesh->Mesh_Flags |= 0x4000;
}
