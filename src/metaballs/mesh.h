// The metaball mesh: the records lent to the engine and the fixed storage
// behind them.
#pragma once

#include <cstdint>

#include "host/types.h"

struct MESH {
  uint32_t Mesh_Flags;    // 0x4000: face normals stored by Mesh_Store_Normals
  uint32_t Normal_Flags;  // 0x40: face normals stored by Mesh_Store_Normals2
  VECTOR* Mesh_Vertex;
  VECTOR* Mesh_Normals;
  POLY* Mesh_Polys;
  int32_t Nb_Vtx;
  int32_t Nb_Polys;
};

constexpr int kMaxBlobVertices = 3000;
constexpr int kMaxBlobPolys = 2500;

extern MESH Blob_Mesh;
extern VECTOR Static_Vertex[kMaxBlobVertices];
extern VECTOR Static_Normals[kMaxBlobVertices];
extern POLY Static_Polys[kMaxBlobPolys];

// Ties the mesh record to the static arrays and presets every polygon.
MESH* Set_Mesh_Data(MESH* mesh);
