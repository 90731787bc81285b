// The scene file: a chunked little-endian file (magic "PLAY") holding a part's
// materials, meshes, camera and baked animation. The parser works in place:
// every pointer it sets points into the file itself, which the engine later
// rewrites (materials, corner u and v).
//
// Records are read with the loads below, never by casting a byte pointer to a
// struct: the arrays sit at any byte offset in the file.
#pragma once

#include <cstdint>
#include <cstring>

// One object of the scene: where its vertices, polygons and corners lie in
// the scene file, and how many of each.
struct MESH_ENTRY {
  uint8_t* Vertices;
  uint32_t VertexCount;
  uint8_t* Polys;
  uint32_t PolyCount;
  uint8_t* Corners;
  uint32_t CornerCount;
};

// ChunkFlags bits.
enum : uint32_t {
  CHUNK_PLAY = 0x1,
  CHUNK_CAMS = 0x2,
  CHUNK_LITE = 0x4,
  CHUNK_TREE = 0x8,
  CHUNK_MSH2 = 0x10,
  CHUNK_HIDE = 0x20,
  CHUNK_MATL = 0x40,
  CHUNK_ANIM = 0x80,
  CHUNK_PACK = 0x100,
};

// Track kinds (SCENE_TRACK).
enum : uint32_t { TRACK_OBJECT = 1, TRACK_AXES = 2, TRACK_CAMERA = 3 };

// Record sizes and the offsets of the fields the engine uses.
constexpr uint32_t kSceneObjectSize = 104;
constexpr uint32_t kSceneVertexSize = 12;  // x, y, z
constexpr uint32_t kScenePolySize = 28;
constexpr uint32_t kPolyFirstCorner = 0;  // u32
constexpr uint32_t kPolyCornerCount = 4;  // u32
constexpr uint32_t kPolyNormal = 12;      // 3 floats
constexpr uint32_t kPolyFlags = 24;       // u16
constexpr uint32_t kPolyMaterial = 26;    // u16, 255 = none
constexpr uint32_t kSceneCornerSize = 24;
constexpr uint32_t kCornerVertex = 0;     // u32
constexpr uint32_t kCornerNormal = 4;     // 3 floats
constexpr uint32_t kCornerU = 16;         // float
constexpr uint32_t kCornerV = 20;         // float
constexpr uint32_t kSceneTrackSize = 16;  // 12-byte name, u32 kind
constexpr uint32_t kSceneKeySize = 48;    // 12 floats, three rows of four

inline uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline float LoadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void StoreF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
// The 12 floats of a SCENE_KEY at p.
inline void LoadKey(const uint8_t* p, float out[12]) { std::memcpy(out, p, kSceneKeySize); }

// Position of the tag's first byte between SceneStart and SceneEnd, or null.
// First every multiple of 4 from SceneStart, then every byte position.
uint8_t* FindChunk(const char tag[4]);

// Check the header, find the chunks and fill the scene values of the state
// area from the file between SceneStart and SceneEnd. Stops early, leaving
// the rest unset, on a file it cannot use.
void ParseScene();

// SceneStart and SceneEnd = the part's built-in scene file (1 or 2).
void SelectSceneFile(int part);
