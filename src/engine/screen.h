// Screen geometry, the mode-13h set-up and the presentation of finished
// frames (VGA window, 640x400 linear frame buffer, antialiased true colour).
#pragma once

#include <cstdint>

// Outside the state area: kept across part two's set-up.
extern int32_t BlurDistance;
extern int32_t FrameBufferBase;
extern int32_t RowShift;
extern int32_t TextStride;
extern int32_t TextStep;
// The antialiasing neighbours: -n, +n, -n*ScreenW, +n*ScreenW.
extern int32_t BlurOffsets[4];
// One per AnimFrame: 1 = clear the back buffer while presenting it.
extern uint8_t ClearFlags[10000];

// size 0: 320x200; anything else: 640x400. Sets no video mode.
void SetScreenSize(int32_t size);
void PatchBlur();
void SetMode13();
void ResetVideoPalette();
// Shows the back buffer drawn by the previous frame (the first step of the
// frame routine).
void PresentFrame();
