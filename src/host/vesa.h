// The video information block of the VESA mode search.
#pragma once

#include <cstdint>

struct VESA_BUFFER {
  int32_t Mode;
  int32_t LinearBase;
  int32_t OffScreenOffset;
  int32_t ExtraPixels;
  int32_t Width;
  int32_t Height;
  int32_t Bits;
  int32_t TotalMemory;
  int32_t PageSize;
  int32_t PageCount;
  int32_t OemString;
  int32_t OemVendor;
  int32_t OemProduct;
  int32_t OemRevision;
};

// The address of the filled block, or a failure code from -9 to -1.
intptr_t GetVESABuffer(int width, int height, int bits);
