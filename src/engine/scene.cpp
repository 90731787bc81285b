/*
 * Locates a part's built-in scene file, checks its header and reads its CAMS, MSH2 and ANIM chunks
 * into the state area, leaving the other found chunks as ChunkFlags bits. SelectSceneFile must run
 * before ParseScene, which reads only between SceneStart and SceneEnd. Each field is
 * bounds-checked first, and any check that fails ends the parse with what was set so far.
 */
#include "engine/scene.h"

#include "bundle.h"
#include "engine/state.h"

namespace {

EngineState& S = QueltBSS;

// Bytes from SceneStart to the end of the file.
uint64_t FileSize() { return static_cast<uint64_t>(S.SceneEnd - S.SceneStart); }

// True when [offset, offset + length) lies inside the file.
bool Inside(uint64_t offset, uint64_t length) {
  // Compares length against the room left rather than adding offset + length, so a huge length
  // cannot overflow past the test.
  return offset <= FileSize() && length <= FileSize() - offset;
}

uint64_t OffsetOf(const uint8_t* p) { return static_cast<uint64_t>(p - S.SceneStart); }

}  // namespace

uint8_t* FindChunk(const char tag[4]) {
  if (!S.SceneStart || S.SceneEnd - S.SceneStart < 4) return nullptr;
  uint8_t* last = S.SceneEnd - 4;  // a tag must lie wholly inside the file
  for (uint8_t* p = S.SceneStart; p <= last; p += 4) {
    if (std::memcmp(p, tag, 4) == 0) return p;
    // Stops before p += 4 could step more than one past last.
    if (last - p < 4) break;
  }
  // The aligned pass misses tags at odd offsets; this byte-by-byte pass finds them, returning the
  // lowest matching position.
  for (uint8_t* p = S.SceneStart; p <= last; ++p)
    if (std::memcmp(p, tag, 4) == 0) return p;
  return nullptr;
}

void ParseScene() {
  if (!S.SceneStart || !Inside(0, 12)) return;
  uint8_t* file = S.SceneStart;

  // Header. Without the magic this is no scene file: nothing is parsed.
  if (std::memcmp(file, "PLAY", 4) != 0) return;
  S.ChunkFlags |= CHUNK_PLAY;
  // After the magic is recorded, the parse continues only when bit 0 of byte 8 is clear and byte
  // 11 holds 0x15.
  if ((file[8] & 1) != 0 || file[11] != 0x15) return;

  if (uint8_t* cams = FindChunk("CAMS")) {
    S.ChunkFlags |= CHUNK_CAMS;
    if (!Inside(OffsetOf(cams) + 8, 4)) return;
    uint32_t count = LoadU32(cams + 8);
    // Only zero or one camera is accepted; two or more end the parse.
    if (count > 1) return;
    if (count == 1) {
      if (!Inside(OffsetOf(cams) + 12, 4)) return;
      S.AxesTrack = LoadU16(cams + 12);
      S.CamTrack = LoadU16(cams + 14);
    }
  }

  if (FindChunk("LITE")) S.ChunkFlags |= CHUNK_LITE;
  if (FindChunk("TREE")) S.ChunkFlags |= CHUNK_TREE;

  if (uint8_t* msh = FindChunk("MSH2")) {
    S.ChunkFlags |= CHUNK_MSH2;
    uint64_t at = OffsetOf(msh);
    if (!Inside(at + 8, 16)) return;
    S.ObjectCount = LoadU32(msh + 8);
    if (S.ObjectCount > 64) return;
    // The three array offsets are relative to the MSH2 tag, not the file start.
    uint64_t vertices = at + LoadU32(msh + 12);
    uint64_t polys = at + LoadU32(msh + 16);
    uint64_t corners = at + LoadU32(msh + 20);
    // A length of 0 checks only that each array starts within the file; each object's slice is
    // checked below.
    if (!Inside(vertices, 0) || !Inside(polys, 0) || !Inside(corners, 0)) return;
    S.SceneVertices = file + vertices;
    S.ScenePolys = file + polys;
    S.SceneCorners = file + corners;
    for (uint32_t i = 0; i < S.ObjectCount; ++i) {
      // Object records follow the 24-byte chunk head, e.g. object 2 starts at at + 24 + 208.
      uint64_t rec = at + 24 + uint64_t{kSceneObjectSize} * i;
      if (!Inside(rec, kSceneObjectSize)) return;
      const uint8_t* r = file + rec;
      uint64_t v = vertices + uint64_t{kSceneVertexSize} * LoadU32(r + 84);
      uint64_t p = polys + uint64_t{kScenePolySize} * LoadU32(r + 90);
      uint64_t c = corners + uint64_t{kSceneCornerSize} * LoadU32(r + 96);
      uint32_t nv = LoadU16(r + 88), np = LoadU16(r + 94), nc = LoadU16(r + 100);
      // An object whose records run outside the file ends the parse.
      if (!Inside(v, uint64_t{kSceneVertexSize} * nv) || !Inside(p, uint64_t{kScenePolySize} * np) ||
          !Inside(c, uint64_t{kSceneCornerSize} * nc))
        return;
      S.MeshTable[i] = MESH_ENTRY{file + v, nv, file + p, np, file + c, nc};
      // Adds to whatever ScenePolyCount already holds; it is not reset here.
      S.ScenePolyCount += np;
    }
  }

  if (FindChunk("HIDE")) S.ChunkFlags |= CHUNK_HIDE;
  if (FindChunk("MATL")) S.ChunkFlags |= CHUNK_MATL;

  uint8_t* anim = FindChunk("ANIM");
  if (!anim) return;
  S.ChunkFlags |= CHUNK_ANIM;
  uint64_t at = OffsetOf(anim);
  if (!Inside(at + 4, 4)) return;
  uint64_t head = at + 8;  // where F, T and the descriptors begin
  if (std::memcmp(anim + 4, "PACK", 4) == 0) {
    S.ChunkFlags |= CHUNK_PACK;
    if (!Inside(at + 8, 4)) return;
    uint32_t streams = LoadU32(anim + 8);
    if (streams > 64 || !Inside(at + 12, uint64_t{4} * streams)) return;
    S.PackOffsets = anim + 12;
    for (uint32_t n = 0; n < streams; ++n) S.TrackCursor[n] = LoadU32(S.PackOffsets + 4 * n);
    // Each stream ends where the next begins, the last at the end of the file.
    for (uint32_t n = 0; n < streams; ++n) {
      uint64_t end = n + 1 < streams ? S.TrackCursor[n + 1] : FileSize();
      // Out-of-order or oversized starts fall back to the file end; e.g. starts 300 then 100 give
      // stream 0 the end FileSize().
      if (end < S.TrackCursor[n] || end > FileSize()) end = FileSize();
      S.TrackEnd[n] = static_cast<uint32_t>(end);
    }
    head = at + 12 + uint64_t{4} * streams;
  }
  if (!Inside(head, 8)) return;
  uint32_t frames = LoadU32(file + head);
  uint32_t tracks = LoadU32(file + head + 4);
  if (tracks > 64 || !Inside(head + 8, uint64_t{kSceneTrackSize} * tracks)) return;
  S.AnimFrames = frames;
  S.TrackCount = tracks;
  const uint8_t* desc = file + head + 8;
  uint32_t objects = 0;
  for (uint32_t t = 0; t < tracks; ++t, desc += kSceneTrackSize)
    if (desc[12] == TRACK_OBJECT) S.ObjectTracks[objects++] = t;
  // Key records begin right after the last 16-byte track descriptor.
  S.SceneKeys = file + head + 8 + uint64_t{kSceneTrackSize} * tracks;
}

void SelectSceneFile(int part) {
  const Asset scene = RequireAsset(part == 1 ? "SceneFile1" : "SceneFile2");
  S.SceneStart = scene.data;
  S.SceneEnd = scene.data + scene.size;
}
