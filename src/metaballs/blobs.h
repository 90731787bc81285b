// The blob animation: turns the time value B_Rot into a blob set and has the
// lattice scan build the mesh the engine draws.
#pragma once

#include <cstdint>

extern float B_Rot;
extern int32_t B_Phase;  // 0 none, 1 metaball mode, 3 full-scan mode
extern float Rad;
extern float Pos;
extern float All_R;
extern float ZZ;
extern const float Fixed_Rads[5];

void Init_Blobs();
void Advance_Blobs();
void Init_Blobs_I();
void Init_Blobs_III();
void Set_Blob_Position_I(float s);
void Set_Blob_Position_III(float s);
