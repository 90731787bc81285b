// Tick catch-up and frame pacing. The host passes in the mailbox FrameNumber
// the ticks (1/70 s) elapsed since the part began; each running command steps
// the animation, the visibility stream and the events through every tick
// since its last drawn frame without drawing, then draws one frame for the
// latest tick. A slow machine drops frames but never falls behind the music.
#pragma once

#include <cstdint>

// Outside the engine's state area: never reset.
extern int32_t LastFrameNumber;       // FrameNumber of part one's last drawn frame
extern int32_t Part2LastFrameNumber;  // the same for part two
extern int32_t Part2Active;           // set by every command 19: the frame routine's part-two path

void RunPart1();  // command 1
void RunPart2();  // command 19
// AnimFrame, for command 3.
int32_t AnimFrameNow();
// One tick without drawing: the tracks, the visibility stream, (part one) the
// events, the metaball placement, the mailbox Frame and AnimFrame's advance.
void CatchUpTickPart1();
void CatchUpTickPart2();
