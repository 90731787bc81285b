/*
 * Set_Mesh_Data points a mesh record at the fixed vertex, normal and polygon arrays and sets both
 * counts to full capacity. It also presets every polygon as a three-point face with a null pointer
 * and ID 0xFFFF.
 */
#include "metaballs/mesh.h"

MESH Blob_Mesh;
VECTOR Static_Vertex[kMaxBlobVertices];
VECTOR Static_Normals[kMaxBlobVertices];
POLY Static_Polys[kMaxBlobPolys];

MESH* Set_Mesh_Data(MESH* mesh) {
  mesh->Mesh_Vertex = Static_Vertex;
  mesh->Mesh_Normals = Static_Normals;
  mesh->Mesh_Polys = Static_Polys;
  mesh->Nb_Vtx = kMaxBlobVertices;
  mesh->Nb_Polys = kMaxBlobPolys;
  for (int i = kMaxBlobPolys - 1; i >= 0; --i) {
    Static_Polys[i].Nb_Pts = 3;
    Static_Polys[i].Ptr = nullptr;
    Static_Polys[i].ID = 0xFFFF;
  }
  return mesh;
}
