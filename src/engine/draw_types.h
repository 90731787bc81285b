// Records of the drawing side of the engine: projected vertices, the face and
// clip lists, the edge tables, the antialiasing tables and the backdrop.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/scene.h"

constexpr int kMaxVertices = 8000;
constexpr int kMaxPolys = 8000;
constexpr int kMaxClipCorners = 4000;
constexpr int kCornerSize = 24;  // SCENE_CORNER: vertex u32, normal 3 floats, u, v
// FaceList and ClipList: one word per field (a native pointer wide). A record of
// n corners takes n + 3 words.
constexpr int kListWords = 250000;
constexpr int kBackdropMargin = 256;  // bytes either side of the padded image
constexpr int kWindowCorners = 64;

// A vertex in camera space and on the screen.
struct PROJ_VERTEX {
  float x, y, z;
  float sx, sy;  // screen position in pixels, not rounded
};

// One boundary's values on one scan line.
struct EDGE_ENTRY {
  int32_t x;  // rounded to nearest
  float w;    // 1/z
  float a;    // U/z, U the 8.8 texture column
  float b;    // V/z, V the 8.8 texture row
};
static_assert(sizeof(EDGE_ENTRY) == 16);

// The mapped scanner stores 400 EDGE_ENTRY lines, the flat one 1,600 x values,
// in the same 6,400 bytes.
union EdgeTable {
  EDGE_ENTRY Mapped[400];
  int32_t Flat[1600];
};
static_assert(sizeof(EdgeTable) == 6400);

struct BACKDROP {
  int32_t YMin, YMax;  // rows of the window being drawn, [YMin, YMax)
  int32_t XAdd, YAdd;  // per-window panorama offsets
  int32_t XOff, YOff;  // image column of screen column 0, image row of screen row 0
  int32_t (*Spans)[2];
};

// --- corner records --------------------------------------------------------
// A corner pointer addresses a SCENE_CORNER in the scene file (which need not
// be aligned) or in ClipCorners: read and write it through these.
using Corner = uint8_t*;

inline uint32_t CornerVertex(const uint8_t* c) { return LoadU32(c + kCornerVertex); }
inline float CornerU(const uint8_t* c) { return LoadF32(c + kCornerU); }
inline float CornerV(const uint8_t* c) { return LoadF32(c + kCornerV); }
inline void SetCornerVertex(uint8_t* c, uint32_t v) { std::memcpy(c + kCornerVertex, &v, 4); }
inline void SetCornerUV(uint8_t* c, float u, float v) {
  StoreF32(c + kCornerU, u);
  StoreF32(c + kCornerV, v);
}

// --- list records ------------------------------------------------------------
// FACE_ENTRY: attr, n, corner[0..n] (corner[n] repeats corner[0]).
// CLIP_ENTRY: n, corner[0..n], attr.
inline uint32_t ClipEntryCount(const uintptr_t* e) { return static_cast<uint32_t>(e[0]); }
inline Corner ClipEntryCorner(const uintptr_t* e, uint32_t k) {
  return reinterpret_cast<Corner>(e[1 + k]);
}
inline uint32_t ClipEntryAttr(const uintptr_t* e) {
  return static_cast<uint32_t>(e[2 + ClipEntryCount(e)]);
}
