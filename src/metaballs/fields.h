// The two scalar fields the polygoniser samples, and the mesh's normals.
#pragma once

#include <cstdint>

#include "host/types.h"
#include "metaballs/mesh.h"

constexpr int kMaxBlobs = 8;

struct BLOB_SET {
  int32_t Nb_Blobs;
  MESH* Mesh;
  float Threshold;
  VECTOR Center[kMaxBlobs];
  float Radius[kMaxBlobs];
  float Inv_Radius2[kMaxBlobs];  // 256/r^2 for the metaballs, 1/r^2 for the map
};

extern BLOB_SET Blob;
extern BLOB_SET* O_Blob;  // the set being meshed

// The current lattice point, set by the scan before each field evaluation.
extern float Slice[3];

// Falloff and gradient weight by rounded d^2 * 256 / r^2.
extern float Blob_Table[256];
extern float Blob_Table2[256];

void MC_Blobify2(BLOB_SET* blob, float radius);
void MC_Set_Constants2(BLOB_SET* blob);
void Build_Default_Blob_Table();

// Field value at Slice for O_Blob; the point is inside when the result's
// sign bit is clear (so +0 is inside and -0 outside).
float Do_V();
float Do_V2();

// `field` (Do_V, Do_V2 or any routine of that form) at the points
// (x, ys[j], z) for every j whose bit is set in `mask` (j = 0 .. 31), into
// out[j]: the values the routine gives point by point, bit for bit. Other
// entries of out are left undefined. Slice is left undefined. Returns true,
// with the value in out[0] only, when the field has one value at every
// point of the row whatever y: Do_V where no blob reaches the row, Do_V2
// beyond its sphere.
bool FieldRow(float (*field)(), float x, const float* ys, float z, uint32_t mask, float* out);

void Compute_MC_Normal(int vertex);
// Compute_MC_Normal for vertices 0 to count - 1, several at once.
void Compute_MC_Normals(int count);
// The full-scan build's normal routine: its normals come from Average_Normals.
void Compute_MC_Normal2(int vertex);
void Mesh_Store_Normals2(MESH* mesh);
void Average_Normals(MESH* mesh);
void Mesh_Store_Normals(MESH* mesh);
