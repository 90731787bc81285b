// Near-plane clipping.
#include "engine/clip.h"

#include "engine/state.h"

namespace {

// The clipper's cursors for the frame.
struct ClipCursor {
  uint32_t nextVertex;
  uint32_t nextCorner;
  uintptr_t* out;  // next word of the CLIP_ENTRY being written
};
ClipCursor cursor;

bool Inside(Corner c) {
  // NaN depths count as inside: only a definite z below the plane is out.
  return !(QueltBSS.ProjVertices[CornerVertex(c)].z < kNearZ);
}

void Append(Corner c) { *cursor.out++ = reinterpret_cast<uintptr_t>(c); }

}  // namespace

void ClipEdge(Corner A, Corner B) {
  EngineState& s = QueltBSS;
  // Out of room for new corners or vertices: reuse the last one rather than
  // write past the pools.
  if (cursor.nextVertex >= kMaxVertices || cursor.nextCorner >= kMaxClipCorners) {
    Append(A);
    return;
  }
  // Measure along the edge from its inside end: a neighbour sharing the edge
  // walks it the other way round, and must get the very same point.
  const Corner In = Inside(A) ? A : B;
  const Corner Out = Inside(A) ? B : A;
  const PROJ_VERTEX& a = s.ProjVertices[CornerVertex(In)];
  const PROJ_VERTEX& b = s.ProjVertices[CornerVertex(Out)];
  const float t = (kNearZ - a.z) / (b.z - a.z);
  PROJ_VERTEX& v = s.ProjVertices[cursor.nextVertex];
  v.x = a.x + (b.x - a.x) * t;
  v.y = a.y + (b.y - a.y) * t;
  v.z = kNearZ;
  v.sx = (v.x * (s.ProjX / kNearZ) + 1.0f) * s.CentreX;
  v.sy = (v.y * (s.ProjY / kNearZ) + 1.0f) * s.CentreY;
  uint8_t* c = s.ClipCorners + kCornerSize * cursor.nextCorner++;
  SetCornerVertex(c, cursor.nextVertex++);
  const float au = CornerU(In), av = CornerV(In);
  SetCornerUV(c, au + (CornerU(Out) - au) * t, av + (CornerV(Out) - av) * t);
  Append(c);
}

void ClipNear() {
  EngineState& s = QueltBSS;
  cursor = {s.SceneVertexTotal, 0, s.ClipList};
  s.ClipCount = 0;
  const uintptr_t* face = s.FaceList;
  for (uint32_t f = 0; f < s.FaceCount; ++f) {
    const uint32_t attr = static_cast<uint32_t>(face[0]);
    const uint32_t n = static_cast<uint32_t>(face[1]);
    const Corner* corner = reinterpret_cast<const Corner*>(face + 2);
    face += n + 3;
    // Leave room for the largest entry this face can make (two words per edge).
    uintptr_t* entry = cursor.out;
    if (entry + 2 * n + 3 > s.ClipList + kListWords) break;
    cursor.out = entry + 1;
    for (uint32_t k = 0; k < n; ++k) {
      const Corner A = corner[k], B = corner[k + 1];
      const bool inA = Inside(A), inB = Inside(B);
      if (inA && inB) {
        Append(B);
      } else if (!inA && inB) {
        ClipEdge(A, B);
        Append(B);
      } else if (inA && !inB) {
        ClipEdge(A, B);
      }
    }
    const uint32_t count = static_cast<uint32_t>(cursor.out - entry - 1);
    if (count == 0) {
      cursor.out = entry;
      continue;
    }
    entry[0] = count;
    *cursor.out++ = entry[1];
    *cursor.out++ = attr;
    s.ClipCount += 1;
  }
}
