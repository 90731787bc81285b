// The frame routine: present the previous frame, set up the camera, project
// and clip the visible faces, sort them and draw them back to front.
#include "engine/render.h"

#include <cmath>
#include <cstring>

#include "engine/backdrop.h"
#include "engine/clip.h"
#include "engine/edges.h"
#include "engine/entry.h"
#include "engine/fpu.h"
#include "engine/pacing.h"
#include "engine/debug.h"
#include "engine/events.h"
#include "engine/blob_object.h"
#include "engine/project.h"
#include "engine/radix.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/spans.h"
#include "engine/state.h"
#include "engine/textures.h"
#include "engine/tracks.h"
#include "engine/visibility.h"
#include "engine/zspan.h"
#include "platform/pc.h"

// The knot's normals turned into camera space each frame.
static float KnotRotated[3000][3];

namespace {

constexpr uint32_t kKnotObject = 3;
constexpr uint32_t kBackdropObject = 1;

void CameraSetUp() {
  EngineState& s = QueltBSS;
  float key[12];
  LoadKey(GetCameraTrack(), key);
  s.CamDistance = key[0];
  s.CamFov = key[1];
  s.CamTarget[0] = key[3], s.CamTarget[1] = key[7], s.CamTarget[2] = key[11];
  LoadKey(GetAxesTrack(), s.CamAxes);
  float* m = s.CamAxes;
  s.CamForward[0] = m[2], s.CamForward[1] = m[6], s.CamForward[2] = m[10];
  for (int i = 0; i < 3; ++i) s.EyePos[i] = s.CamTarget[i] - s.CamForward[i] * s.CamDistance;
  // The view matrix: the axes' rotation transposed, no translation.
  std::swap(m[1], m[4]);
  std::swap(m[2], m[8]);
  std::swap(m[6], m[9]);
  m[3] = m[7] = m[11] = 0.0f;
  s.ProjX = 1.0f / std::tan(s.CamFov * 0.5f);
  s.ProjY = 1.0f / std::tan(s.CamFov * 0.3125f);
}

void ClearZBuffer() {
  EngineState& s = QueltBSS;
  const int32_t n = s.ScreenW * s.ScreenH;
  for (int32_t i = 0; i < n; ++i) s.ZBuffer[i] = kZClear;
}

// VertexUsed of every corner of every visible polygon.
void MarkUsedVertices() {
  EngineState& s = QueltBSS;
  const uint32_t polys = s.ScenePolyCount < kMaxPolys ? s.ScenePolyCount : kMaxPolys;
  ForEachVisible(0, polys, [&s](uint32_t p) {
    const uint8_t* poly = s.ScenePolys + kScenePolySize * p;
    const uint8_t* c = s.SceneCorners + kSceneCornerSize * LoadU32(poly + kPolyFirstCorner);
    const uint32_t n = LoadU32(poly + kPolyCornerCount);
    for (uint32_t k = 0; k < n; ++k, c += kSceneCornerSize) {
      const uint32_t v = LoadU32(c + kCornerVertex);
      if (v < kMaxVertices) s.VertexUsed[v] = 1;
    }
  });
}

// Corner u, v of the knot from its rotated normals: environment mapping.
void MapKnot(const MESH_ENTRY& mesh) {
  RotateNormals(reinterpret_cast<const uint8_t*>(KnotNormals), KnotCornerCount,
                QueltBSS.ObjectToCamera, &KnotRotated[0][0]);
  uint32_t next = 0;
  for (uint32_t i = 0; i < mesh.PolyCount; ++i) {
    const uint8_t* poly = mesh.Polys + kScenePolySize * i;
    uint8_t* c = QueltBSS.SceneCorners + kSceneCornerSize * LoadU32(poly + kPolyFirstCorner);
    const uint32_t n = LoadU32(poly + kPolyCornerCount);
    for (uint32_t k = 0; k < n && next < KnotCornerCount; ++k, c += kSceneCornerSize, ++next) {
      StoreF32(c + kCornerU, (KnotRotated[next][0] + 1.0f) * 0.5f);
      StoreF32(c + kCornerV, (KnotRotated[next][1] + 1.0f) * 0.5f);
    }
  }
}

// Transform, project and list the visible faces of every object.
void BuildFaceList(bool partOne) {
  EngineState& s = QueltBSS;
  s.FirstVertex = 0;
  s.FaceCount = 0;
  uint32_t f = 0;
  uintptr_t* out = s.FaceList;
  const uintptr_t* end = s.FaceList + kListWords;
  MATRIX3x4 view, key, toCamera;
  std::memcpy(view.m, s.CamAxes, sizeof view.m);
  const uint32_t objects = s.ObjectCount < 64 ? s.ObjectCount : 64;
  for (uint32_t k = 0; k < objects; ++k) {
    const MESH_ENTRY& mesh = s.MeshTable[k];
    LoadKey(GetMeshTrack(s.ObjectTracks[k]), s.ObjectKey);
    s.ObjectKey[3] -= s.EyePos[0];
    s.ObjectKey[7] -= s.EyePos[1];
    s.ObjectKey[11] -= s.EyePos[2];
    std::memcpy(key.m, s.ObjectKey, sizeof key.m);
    ConcatMatrix(&view, &key, &toCamera);
    std::memcpy(s.ObjectToCamera, toCamera.m, sizeof toCamera.m);
    if (partOne && k == kBackdropObject) {
      AimBackdrop();
      if (s.BlobOn == 1) std::memcpy(s.BlobMatrix, s.ObjectToCamera, sizeof s.BlobMatrix);
    }
    // Vertices past the table's room are not projected; the numbering goes on.
    const uint32_t room = s.FirstVertex < kMaxVertices ? kMaxVertices - s.FirstVertex : 0;
    const uint32_t count = mesh.VertexCount < room ? mesh.VertexCount : room;
    if (count) ProjectVertices(mesh.Vertices, count, s.ObjectToCamera, s.ProjVertices + s.FirstVertex);
    s.FirstVertex += mesh.VertexCount;
    if (partOne && k == kKnotObject) MapKnot(mesh);
    // Faces f .. f + PolyCount - 1; numbers from kMaxPolys on are never visible.
    const uint64_t stop = static_cast<uint64_t>(f) + mesh.PolyCount;
    const uint32_t last = stop < kMaxPolys ? static_cast<uint32_t>(stop) : kMaxPolys;
    ForEachVisible(f < kMaxPolys ? f : kMaxPolys, last, [&](uint32_t face) {
      const uint8_t* poly = mesh.Polys + kScenePolySize * (face - f);
      const uint32_t n = LoadU32(poly + kPolyCornerCount);
      if (out + n + 3 > end) return;  // the list is full
      uint8_t* c = s.SceneCorners + kSceneCornerSize * LoadU32(poly + kPolyFirstCorner);
      *out++ = face << 16 | LoadU16(poly + kPolyMaterial);
      *out++ = n;
      for (uint32_t j = 0; j < n; ++j) *out++ = reinterpret_cast<uintptr_t>(c + kSceneCornerSize * j);
      *out++ = reinterpret_cast<uintptr_t>(c);
      s.FaceCount += 1;
    });
    f += mesh.PolyCount;
  }
  s.SceneVertexTotal = s.FirstVertex;
}

// Clip, key by the largest depth and sort; the number of pairs to draw.
uint32_t ClipAndSort() {
  EngineState& s = QueltBSS;
  if (s.FaceCount == 0) return 0;
  ClipNear();
  if (s.ClipCount == 0) return 0;
  const uint32_t count = s.ClipCount < kMaxSortPairs ? s.ClipCount : kMaxSortPairs;
  uintptr_t* e = s.ClipList;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = ClipEntryCount(e);
    int32_t key = INT32_MIN;
    for (uint32_t k = 0; k < n; ++k) {
      int32_t z;
      std::memcpy(&z, &s.ProjVertices[CornerVertex(ClipEntryCorner(e, k))].z, 4);
      if (z > key) key = z;
    }
    SortWork.SortPairs[i] = {e, static_cast<uint32_t>(key)};
    e += n + 3;
  }
  RadixSort(SortWork.SortPairs, count);
  return count;
}

void Flat(uint32_t colour) {
  QueltBSS.CurrentPage = colour;
  FillFlat();
}

// Face f through a filler that reads texture slot k. A slot past the bank
// holds no texture: the face is drawn flat in its number instead.
void Mapped(uint32_t f, uint32_t k, void (*fill)()) {
  if (k >= QueltBSS.TextureSlots) return Flat(f);
  QueltBSS.CurrentPage = reinterpret_cast<uintptr_t>(TextureSlot(k));
  fill();
}

// Part one's filler for face f of material m, first matching rule first.
void DispatchPartOne(uint32_t f, uint32_t m) {
  EngineState& s = QueltBSS;
  const uint32_t m8 = m & 0xFF;
  if (s.RenderType == RENDER_FLAT || m8 == 0xFF) return Flat(f);
  if (s.ZMode != 0) {
    if (s.SolidFaces[f] == 1) return Flat(0xA4);
    if (s.WindowFaces[f] == 1) return DrawWindowFace(f);
    return Mapped(f, m, FillMappedZ);
  }
  if (m8 == 3) return Mapped(f, m, FillMasked);
  if (m8 == 0x3C) return Mapped(f, static_cast<uint32_t>(AnimTextureSlot()), FillMapped);
  if (m8 == 0xFE && s.AnimFrame < 5000) return Mapped(f, m, FillBlended);
  if (s.WindowFaces[f] == 1) return DrawWindowFace(f);
  if (s.SolidFaces[f] == 1) return Flat(0xA4);
  if (s.EventsOn == 1 && s.ZFaces[f] == 1) return Mapped(f, m, FillMappedZ);
  if (s.FineFaces[f] == 1) return Mapped(f, m, FillMappedFine);
  Mapped(f, m, FillMapped);
}

// Draw the sorted pairs from the farthest down.
void DrawSorted(uint32_t count, bool partOne) {
  EngineState& s = QueltBSS;
  for (uint32_t i = count; i-- > 0;) {
    s.CurrentEntry = static_cast<uintptr_t*>(SortWork.SortPairs[i].Record);
    const uint32_t attr = ClipEntryAttr(s.CurrentEntry);
    const uint32_t f = attr >> 16, m = attr & 0xFFFF;
    if (!partOne) {
      s.CurrentScroll = 0.0f;
      Mapped(f, m, FillMappedZ);
      continue;
    }
    s.CurrentScroll = s.ScrollFaces[f] == 1 ? ScrollValue : 0.0f;
    DispatchPartOne(f, m);
  }
}

void BuildPartOne() {
  EngineState& s = QueltBSS;
  std::memset(s.VertexUsed, 0, sizeof s.VertexUsed);
  if (s.EventsOn == 1) std::memset(s.ZFaces, 0, sizeof s.ZFaces);
  CameraSetUp();
  StepVisibility();
  if (s.EventsOn == 1) RunEvents();
  if (s.ZClearRequest == 1 || s.ZMode != 0) {
    s.ZClearRequest = 0;
    ClearZBuffer();
  }
  MarkUsedVertices();
  BuildFaceList(true);
  DrawSorted(ClipAndSort(), true);
  if (s.MouseOn == 1) DrawCrosshair();
  if (s.BlobOn == 1 && s.MailboxPtr->Do_Blob != 1) DrawBlob();
  if (s.TimingOn == 1) {
    pc::outp(0x3C8, 0);
    pc::outp(0x3C9, 60);
    pc::outp(0x3C9, 60);
    pc::outp(0x3C9, 60);
    WaitRetrace();
  }
}

void BuildPartTwo() {
  EngineState& s = QueltBSS;
  std::memset(s.VertexUsed, 0, sizeof s.VertexUsed);
  CameraSetUp();
  StepVisibility();
  ClearZBuffer();
  MarkUsedVertices();
  BuildFaceList(false);
  DrawSorted(ClipAndSort(), false);
}

}  // namespace

void RenderFrame(bool partOnePrologue) {
  // Command 1's own steps, whichever part's build follows.
  if (partOnePrologue) {
    AdvanceAnimTexture();
    ScrollTexture();
  }
  PresentFrame();
  if (Part2Active)
    BuildPartTwo();
  else
    BuildPartOne();
}
