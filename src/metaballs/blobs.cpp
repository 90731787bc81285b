/*
 * Turns the time value B_Rot into a blob set and meshes it. Init_Blobs builds the lookup tables
 * once and ties Blob to Blob_Mesh. Each Advance_Blobs call then runs five blobs through Do_MCube3
 * while B_Rot is below 3, and one blob through Do_MCube4 from 3 on. B_Phase names the setup in
 * force, so Init_Blobs_I or Init_Blobs_III runs only on entering its range.
 */
#include "metaballs/blobs.h"

#include <cmath>

#include "metaballs/cases.h"
#include "metaballs/fields.h"
#include "metaballs/lattice.h"
#include "metaballs/mesh.h"

float B_Rot;
int32_t B_Phase;
float Rad;
float Pos;
float All_R;
float ZZ;
const float Fixed_Rads[5] = {0.7f, 0.7f, 0.9f, 0.7f, 0.7f};

namespace {

// The constants are doubles; every result is kept as a float, as the show's
// single-precision mode rounded each operation.
constexpr double kDeg = 0.01745329251944444;

inline float F(double v) { return static_cast<float>(v); }
// sin and cos of a * s degrees (+ phase, in radians).
inline float SinDeg(double a, float s, double phase = 0.0) { return F(std::sin(F(F(F(a * s) * kDeg) + phase))); }
inline float CosDeg(double a, float s, double phase = 0.0) { return F(std::cos(F(F(F(a * s) * kDeg) + phase))); }

}  // namespace

void Init_Blobs() {
  for (float r : Fixed_Rads) MC_Blobify2(&Blob, r);
  Set_MC_Dimensions(0.0f, 0.0f, 0.0f, 2.5f, 2.5f, 2.5f);
  Build_MCube_Tab();
  Build_Default_Blob_Table();
  Build_Ngh_Table();
  Blob.Mesh = &Blob_Mesh;
  O_Blob = &Blob;
  Blob_Mesh = MESH{};
  Set_Mesh_Data(&Blob_Mesh);
  B_Rot = 0.0f;
  B_Phase = 0;
}

void Init_Blobs_I() {
  Blob.Nb_Blobs = 5;
  for (int i = 0; i < 5; ++i) {
    Blob.Radius[i] = Fixed_Rads[i];
    const float r2 = Blob.Radius[i] * Blob.Radius[i];
    // 256/r^2 scales squared distances onto the 256-entry falloff table, unlike the plain 1/r^2
    // that Init_Blobs_III leaves through MC_Set_Constants2.
    Blob.Inv_Radius2[i] = 256.0f / r2;
  }
  Set_MC_Dimensions(0.0f, 0.0f, 0.0f, 2.5f, 2.5f, 2.5f);
  Blob.Threshold = 0.3f;
  B_Phase = 1;
}

void Init_Blobs_III() {
  Blob.Threshold = 0.95f;
  Blob.Radius[0] = 1.4f;
  All_R = 0.61f;
  ZZ = 1.34f;
  Blob.Nb_Blobs = 1;
  Set_MC_Dimensions(0.0f, 0.0f, 0.0f, 1.8f, 1.8f, 1.8f);
  MC_Set_Constants2(&Blob);
  B_Phase = 3;
}

void Set_Blob_Position_I(float s) {
  const float r = Rad;
  VECTOR* c = Blob.Center;
  c[0] = {F(F(0.6 * r) * SinDeg(0.243, s)), F(F(0.6 * r) * CosDeg(1.9012, s)), F(0.3 * SinDeg(0.543, s, 0.2142))};
  c[1] = {F(F(0.92 * r) * SinDeg(0.7613, s)), F(F(0.86 * r) * CosDeg(0.7613, s)), F(0.2 * SinDeg(0.543, s, 0.2142))};
  c[2] = {0.0f, 0.0f, F(F(0.883 * F(1.0 - r)) * SinDeg(1.443, s))};
  c[3] = {F(F(0.9524 * r) * SinDeg(1.64, s)), F(F(0.92151 * r) * CosDeg(1.64, s)), F(0.2 * SinDeg(1.64, s))};
  c[4] = {F(F(0.8 * r) * SinDeg(1.312, s)), F(F(0.8 * r) * CosDeg(1.312, s)), F(0.3151 * CosDeg(0.735, s, 0.124))};
}

void Set_Blob_Position_III(float s) {
  const float a = F(s * kDeg);
  Blob.Center[0] = {F(F(F(std::cos(a)) * All_R) * Rad), F(F(F(std::sin(a)) * All_R) * Rad), ZZ};
}

void Advance_Blobs() {
  const float b = B_Rot;
  if (b < 3.0) {
    if (B_Phase != 1) Init_Blobs_I();
    // Rad grows from 0 to 1 below b = 1, holds until 2.8, then shrinks back to 0 by 3 while
    // Threshold climbs from 0.3 to 2.3: at b = 2.9, Rad is 0.5 and Threshold is 1.3.
    if (b < 1.0) {
      Rad = b;
    } else if (b < 2.8) {
      Rad = 1.0f;
    } else {
      Rad = F((3.0 - b) / (3.0 - 2.8));
      Blob.Threshold = F(F(F(1.0 - Rad) * 2.0) + 0.3);
    }
    // Pos is in degrees: it is 292.5 at b = 1.5.
    Pos = F(F(F(b / 3.0) * 650.0) * 0.9);
    Set_Blob_Position_I(Pos);
    Do_MCube3(&Blob);
    return;
  }
  if (B_Phase != 3) Init_Blobs_III();
  // From 3 to 3.3 Rad grows from 0 with the centre at angle 0; after that the centre circles at
  // 0.61 from the axis and height 1.34. At b = 3.8, Pos is 90 and the centre sits near (0, 0.61,
  // 1.34).
  if (b < 3.3) {
    Rad = F((b - 3.0) / (3.3 - 3.0));
    Pos = 0.0f;
    Set_Blob_Position_III(0.0f);
  } else {
    Rad = 1.0f;
    Pos = F(F(F(b - 3.3) * 200.0) * 0.9);
    Set_Blob_Position_III(Pos);
  }
  Do_MCube4(&Blob);
}
