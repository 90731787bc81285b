// Routines of other engine families that the set-up and running commands
// call. Declared here until their own headers exist; pending.cpp gives each a
// placeholder until its real definition lands.
#pragma once

#include <cstdint>

// Debug overlay: command 2.
void ShowStatus();
// Debug overlay: the crosshair at MouseX, MouseY, and the wait for the
// vertical retrace after the timing meter.
void DrawCrosshair();
void WaitRetrace();
// Event script: this tick's events.
void RunEvents();
// Metaball object: the draw step of a part-one frame (BlobOn set, Do_Blob 0).
void DrawBlob();
