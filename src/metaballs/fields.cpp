#include "metaballs/fields.h"

#include <cmath>
#include <cstring>

#include "common/fp.h"
#include "metaballs/lattice.h"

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

void Compute_MC_Normal2(int) {}

void Mesh_Store_Normals2(MESH* mesh) {
  mesh->Normal_Flags |= 0x40;
  for (int i = 0; i < mesh->Nb_Polys; ++i)
    mesh->Mesh_Polys[i].No = FaceNormal(mesh->Mesh_Vertex, mesh->Mesh_Polys[i]);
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
  for (int i = mesh->Nb_Vtx - 1; i >= 0; --i) {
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
