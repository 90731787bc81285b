// Vertex projection and normal mapping. A matrix is a MATRIX3x4: twelve
// floats, three rows of (R[i][0], R[i][1], R[i][2], T[i]).
#pragma once

#include <cstdint>

#include "engine/draw_types.h"

// Project count SCENE_VERTEX records (three floats each, any alignment) into
// out[0..count-1], skipping vertices whose VertexUsed byte (from FirstVertex
// on) is 0.
void ProjectVertices(const uint8_t* vertices, uint32_t count, const float* matrix,
                     PROJ_VERTEX* out);
// ProjY as it stands (command 4 hands it back in the mailbox).
float ProjYNow();
// One vertex, no VertexUsed test.
void ProjectVertex(const float* vertex, const float* matrix, PROJ_VERTEX* out);
// A normal's camera-space x and y as environment-map coordinates in 0..1.
void EnvMapUV(const float* normal, const float* matrix, float* out);
// Rotate count normals (three floats each, any alignment); out gets x and y
// of each (three floats per record, the third left alone).
void RotateNormals(const uint8_t* normals, uint32_t count, const float* matrix, float* out);
