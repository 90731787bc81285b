// The debugging aids: the status overlay with its progress bar and the keys
// that pause, step and scrub part one (command 2), the mouse crosshair, the
// stream replay that scrubbing needs, and the wait for the retrace.
#pragma once

#include <cstdint>

// Rows 0 to 7 of the picture before the progress bar was drawn over them.
extern uint8_t SavedTopLines[5120];
// The frame line; its eight x characters take the frame number's digits.
extern char FrameLine[24];

void ShowStatus();
void DrawProgressBar(int32_t frame, uint8_t* dest);
void DrawCrosshair();
void ResetReplay();
void ReplayToFrame();
void WaitRetrace();
