// Records shared by the host, the engine and the mesher.
#pragma once

#include <cstdint>

// Three 32-bit floats x, y, z.
struct VECTOR {
  float x, y, z;
};
static_assert(sizeof(VECTOR) == 12);

// One polygon of the metaball mesh. Field order as the engine reads it; the
// pointer is native, so the record is wider than the 32 bytes it had on DOS.
struct POLY {
  uint16_t ID;
  uint16_t Flags;
  uint16_t Colors;
  uint16_t Pt[4];
  uint8_t Nb_Pts;
  uint8_t Clipped;
  VECTOR No;
  void* Ptr;
};

// The host-engine mailbox, sixteen fields in this order.
struct VARN_INFOS {
  int32_t VideoMode;
  int32_t AntiAliasing;
  int32_t ScreenOffset;
  int32_t Frame;
  int32_t RenderMode;
  int32_t LFBAddy;
  int32_t Mouse;
  VECTOR* BlbVtxAddy;
  int32_t BlbVtxNumber;
  POLY* BlbPolys;
  int32_t BlbPolysNumber;
  VECTOR* BlbNormals;
  int32_t Do_Blob;
  int32_t Blob_Ok;
  float Offset;
  int32_t FrameNumber;
};
