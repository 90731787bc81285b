// The VESA mode search and its video information block.
#pragma once

#include <cstdint>

struct VESA_BUFFER {
  int32_t Mode;  // VBE mode number plus the linear-frame-buffer flag 0x4000
  int32_t LinearBase;
  int32_t OffScreenOffset;
  int32_t ExtraPixels;  // pixels per scan line beyond the width
  int32_t Width;
  int32_t Height;
  int32_t Bits;
  int32_t TotalMemory;
  int32_t PageSize;
  int32_t PageCount;
  // Copies of the controller's OEM strings (native pointers into the module's
  // string area).
  const char* OemString;
  const char* OemVendor;
  const char* OemProduct;
  const char* OemRevision;
};

extern VESA_BUFFER DunokaVESABuffer;
// 1 once the linear frame buffer has been mapped; the mapping is made once per run.
extern int LFBMapped;

// The address of the filled block, or a failure code from -9 to -1.
intptr_t GetVESABuffer(int width, int height, int bits);

// Display start at pixel x of scan line y: 0, -1 when a page starting there
// does not fit in video memory, -2 when the BIOS refuses. Nothing calls it.
int SetVideoPos(int x, int y);

// Switches the show to another video mode with the clock re-measured: removes
// the frame callbacks, sets mode 13h (VGA flag) or searches and sets a VESA
// mode, measures the refresh rate and installs the callbacks again. 0, or the
// search's failure code; a sound-library failure is fatal. Nothing calls it.
int ChangeVideoMode(int width, int height, int bits, int vga);
