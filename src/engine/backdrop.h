// The backdrop panorama seen through part one's window polygons.
#pragma once

#include <cstdint>

#include "engine/draw_types.h"

void InitBackdrop();
void InitWindows();
// The panorama offsets of a viewing direction: columns by angle around the
// vertical, rows by slope.
void DirectionToOffsets(const float* direction, int32_t* out);
// BackdropAim from this frame's forward axis.
void AimBackdrop();
void SetBackdropOffsets();
// Fill CurrentEntry (polygon `face`) with the panorama.
void DrawWindowFace(uint32_t face);
void ScanWindow();
void DrawBackdrop(BACKDROP* backdrop);

// Offset of image row 0 inside BackdropStore.
constexpr int kBackdropRow0 = kBackdropMargin + 256;
