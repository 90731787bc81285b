// The show sequencer and the host-engine mailbox.
#pragma once

#include <cstdint>

#include "host/types.h"

extern VARN_INFOS MailToASM;
extern unsigned char KeyPressed;
extern int FirstFrame;

// Once, after the music is loaded and before the frame clock runs.
void InitDemo();
// The whole show; returns when it is over.
void LaunchDemo();

// The tick of a part: 1/70 seconds from display frames, for the next pass.
// The metaball step of a part-one pass: inside the window (frames 6491 to
// 7099) the mesh is rebuilt with the previous pass's time value and lent to
// the engine; outside it the engine is told there is no mesh.
void FeedBlob(VARN_INFOS* mail);

int32_t PartFrameNumber(uint32_t frameCount, uint32_t firstFrame, uint32_t refreshRate);
