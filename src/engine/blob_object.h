// The metaball object in part one's scene: its size and depth over the
// metaball window, and the mouse crosshair that moves with command 3.
#pragma once

#include "host/types.h"

// Outside the state area.
extern float BlobScale;            // size factor of the mesh
extern float BlobDepth;            // depth offset of its centre along object 1's z
extern const float BlobDepthStep;  // depth added per animation frame
extern VECTOR BlobCentre;

void UpdateBlob();
// The draw step of a part-one frame: the mesh lent through the mailbox,
// scaled and moved in place, projected with object 1's matrix,
// environment-mapped, sorted and drawn translucent and two-sided.
void DrawBlob();
