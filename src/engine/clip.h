// Near-plane clipping of the FaceList into the ClipList.
#pragma once

#include "engine/draw_types.h"

constexpr float kNearZ = 0.1f;

// Clip every FACE_ENTRY against z = 0.1; clip-made vertices are numbered from
// SceneVertexTotal on.
void ClipNear();
// The corner where edge A-B (exactly one end inside) meets the plane,
// appended to the CLIP_ENTRY being written.
void ClipEdge(Corner a, Corner b);
