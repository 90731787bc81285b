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
int32_t PartFrameNumber(uint32_t frameCount, uint32_t firstFrame, uint32_t refreshRate);
