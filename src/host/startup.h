// The program's entry: start-up, the show and shutdown.
#pragma once

#include "host/vesa.h"
#include "sound/midas.h"

extern int Error;
extern VESA_BUFFER* VESABuffer;
extern MIDASmodule Module;
extern unsigned char OldIT;

// The program proper: 0 after the show, 1 when the sound set-up was left,
// -1 for help, a bad argument, a music file name too long, an unusable video
// mode or Esc at a warning.
// Sound-library failures do not return (status 255).
int VarnMain(int argc, char** argv);

// Video BIOS mode sets.
void SetTextMode();
void SetVGAMode13();
void SetVESAMode(int mode);
