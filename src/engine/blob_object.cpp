/*
 * Places the metaball mesh lent through the mailbox at a scene vertex, scaled and pushed in depth,
 * then projects it, sorts its triangles by depth and blends each with an environment-mapped
 * texture. UpdateBlob sets BlobScale and BlobDepth from the animation frame, and also reads the
 * mouse. DrawBlob reads those values and rewrites the lent vertices in place, so each fresh mesh
 * is scaled only once. State is shared through QueltBSS and the mailbox it points to.
 */
#include "engine/blob_object.h"

#include <cstring>
#include <limits>

#include "engine/backface.h"
#include "engine/debug.h"
#include "engine/draw_types.h"
#include "engine/project.h"
#include "engine/radix.h"
#include "engine/textures.h"
#include "engine/state.h"
#include "platform/pc.h"

float BlobScale = 0.0f;
float BlobDepth = 20.0f;
const float BlobDepthStep = 0.0313971f;
VECTOR BlobCentre;

namespace {

EngineState& S = QueltBSS;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Frame 6540 gives scale 5. Frames 6640 to 6999 give 15. Frame 7100 gives 15 - 7 = 8. Depth starts
// at 20 at frame 6490 and grows by BlobDepthStep each frame.
void UpdateBlob() {
  if (S.BlobOn == 1 && S.MailboxPtr->Do_Blob != 1) {
    const int32_t c = S.AnimFrame;
    if (c < 6640) {
      BlobScale = static_cast<float>((c - 6490) * 0.1);
    } else if (c < 7000) {
      BlobScale = 15.0f;
    } else {
      BlobScale = 15.0f - static_cast<float>((c - 7000) * 0.07);
    }
    BlobDepth = static_cast<float>(c - 6490) * BlobDepthStep + 20.0f;
  }
  if (S.MouseOn == 1) {
    pc::REGS r{};
    r.x.eax = 0x05;
    r.x.ebx = 0;
    // Mouse driver function 5 reads the button state; function 0x0B returns signed motion since
    // the last read in CX and DX, which is added and clamped to the screen.
    pc::int386(0x33, &r, &r);
    r = pc::REGS{};
    r.x.eax = 0x0B;
    pc::int386(0x33, &r, &r);
    S.MouseX = Clamp(S.MouseX + static_cast<int16_t>(r.w.cx), 0, S.ScreenW - 1);
    S.MouseY = Clamp(S.MouseY + static_cast<int16_t>(r.w.dx), 0, S.ScreenH - 1);
    DrawCrosshair();
  }
}

void DrawBlob() {
  const VARN_INFOS& mail = *S.MailboxPtr;
  // The mesher never lends more than its storage holds; an empty mesh draws nothing.
  const int32_t n = mail.BlbVtxNumber < 3000 ? mail.BlbVtxNumber : 3000;
  const int32_t t = mail.BlbPolysNumber < kMaxSortPairs ? mail.BlbPolysNumber : kMaxSortPairs;
  if (n <= 0 || t <= 0 || !mail.BlbVtxAddy || !mail.BlbPolys || !mail.BlbNormals || !S.SceneVertices) return;

  // The emitter: scene vertex 2080, in object 1's own coordinates.
  const uint8_t* emitter = S.SceneVertices + 2080 * 12;
  // The emitter's 12 bytes must lie inside the loaded scene.
  if (emitter + 12 > S.SceneEnd) return;
  float e[3];
  std::memcpy(e, emitter, sizeof e);
  BlobCentre = VECTOR{e[0], e[1], e[2] + BlobDepth};

  VECTOR* vertices = mail.BlbVtxAddy;
  for (int32_t i = 0; i < n; ++i) {
    VECTOR& v = vertices[i];
    // In place: a second draw of the same mesh would scale and offset it again.
    v = VECTOR{v.x * BlobScale + BlobCentre.x, v.y * BlobScale + BlobCentre.y, v.z * BlobScale + BlobCentre.z};
  }
  for (int32_t i = 0; i < n; ++i) ProjectVertex(&vertices[i].x, S.BlobMatrix, &S.ProjVertices[i]);
  for (int32_t i = 0; i < n; ++i) EnvMapUV(&mail.BlbNormals[i].x, S.BlobMatrix, S.BlobUV[i]);

  // Keys: the largest z of each triangle, its bit pattern compared as a signed integer.
  uint32_t count = 0;
  for (int32_t i = 0; i < t; ++i) {
    POLY& p = mail.BlbPolys[i];
    // Triangles naming a vertex past the clamped count are dropped.
    if (p.Pt[0] >= n || p.Pt[1] >= n || p.Pt[2] >= n) continue;
    int32_t key = std::numeric_limits<int32_t>::min();
    for (int c = 0; c < 3; ++c) {
      int32_t z;
      // For non-negative z, larger floats have larger bit patterns, so an integer comparison finds
      // the largest.
      std::memcpy(&z, &S.ProjVertices[p.Pt[c]].z, 4);
      if (z > key) key = z;
    }
    SortWork.SortPairs[count++] = SORT_PAIR{&p, static_cast<uint32_t>(key)};
  }
  RadixSort(SortWork.SortPairs, count);

  // Pairs are drawn from the last in sorted order to the first.
  for (uint32_t i = count; i-- > 0;) {
    const POLY& p = *static_cast<const POLY*>(SortWork.SortPairs[i].Record);
    // The entry afresh for every triangle: the two-sided fill exchanges two
    // corners of one seen from behind, and that must not reach the next.
    S.BlobEntry[0] = 3;
    for (int c = 0; c < 4; ++c) S.BlobEntry[1 + c] = reinterpret_cast<uintptr_t>(S.BlobCorners[c]);
    S.BlobEntry[5] = 0;
    // The fourth corner repeats the first, closing the triangle as the filler expects.
    const uint16_t corners[4] = {p.Pt[0], p.Pt[1], p.Pt[2], p.Pt[0]};
    for (int c = 0; c < 4; ++c) {
      SetCornerVertex(S.BlobCorners[c], corners[c]);
      SetCornerUV(S.BlobCorners[c], S.BlobUV[corners[c]][0], S.BlobUV[corners[c]][1]);
    }
    S.CurrentEntry = S.BlobEntry;
    S.CurrentPage = reinterpret_cast<uintptr_t>(TextureSlot(77));
    S.CurrentScroll = 0.0f;
    FillBlendedTwoSided();
  }
}
