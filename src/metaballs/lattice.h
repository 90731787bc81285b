// The lattice scan: samples a field on 32 x 32 x 32 points, one z-slice at a
// time, and emits a closed mesh with shared vertices.
#pragma once

#include <cstdint>

#include "metaballs/fields.h"
#include "metaballs/mesh.h"

constexpr int kLattice = 32;
constexpr int kColumns = kLattice * kLattice;

extern float MC_SCALE_X, MC_SCALE_Y, MC_SCALE_Z;
extern float MC_OFF_X, MC_OFF_Y, MC_OFF_Z;

extern float Raw_Slice[2][kColumns];
extern float* Slice_A;
extern float* Slice_B;
// One bit per lattice point (bit k of column i*32+j): the current and the other point set.
extern uint32_t MC_Last_Flags[2][kColumns];
extern uint32_t* Flags1;
extern uint32_t* Flags2;
extern uint32_t Ngh_Tab[256];

extern MESH* MC_Blob;
extern float (*_Do_V_)();
// The mode's per-vertex normal routine, recorded; nothing calls through it.
extern void (*_Compute_MC_Normal_)(int);

void Set_MC_Dimensions(float cx, float cy, float cz, float hx, float hy, float hz);
void Build_Ngh_Table();
void MC_Grow_Neighbours();
void Emit_MC_Polys2();
void Emit_MC_Polys3(int e, uint8_t c);
void Do_MCube3(BLOB_SET* blob);
void Do_MCube4(BLOB_SET* blob);
