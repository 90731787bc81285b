// The engine's state area: every switch, counter, per-face and per-vertex
// table, work list and frame buffer that the set-up commands reset. It is one
// zero-initialised struct, wiped whole by commands 0 and 18 (WipeState).
//
// Each routine family adds its fields in its own section below, and only
// there. What lies outside the area (and so survives command 18) is kept in
// plain globals in the family's own file.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/types.h"
#include "engine/draw_types.h"
#include "engine/scene.h"

struct EngineState {
  // --- entry and switches --------------------------------------------------
  VARN_INFOS* MailboxPtr;
  int32_t EventsOn, BlobOn, HalfRate, ZMode, RenderType, AntiAliasOn, Video640, MouseOn, TimingOn;
  int32_t MouseX, MouseY;

  // --- screen geometry and presentation -------------------------------------
  int32_t ScreenW, ScreenH, ScreenMaxX, ScreenMaxY;
  float CentreX, CentreY;
  uint8_t* DrawBuffer;
  uint8_t BackBufferGuard[6400];  // read as the rows above the frame; nothing writes it
  uint8_t BackBuffer[256000];     // room for 640x400

  // --- tick catch-up ---------------------------------------------------------

  int32_t AnimFrame;   // animation frame: tracks, events, ClearFlags, the mailbox Frame
  int32_t TickParity;  // part one's half-rate phase, 0 or 1

  // --- scene file --------------------------------------------------------------

  uint8_t* SceneStart;  // first byte of the part's scene file
  uint8_t* SceneEnd;    // just past its last byte
  uint32_t ChunkFlags;  // one bit per tag found (scene.h)
  uint32_t AxesTrack, CamTrack;
  uint32_t ObjectCount;
  uint8_t* SceneVertices;  // SCENE_VERTEX array of MSH2
  uint8_t* ScenePolys;     // SCENE_POLY array
  uint8_t* SceneCorners;   // SCENE_CORNER array
  uint32_t ScenePolyCount;
  MESH_ENTRY MeshTable[64];
  uint32_t AnimFrames, TrackCount;
  uint32_t ObjectTracks[64];  // kind-1 track numbers, in file order
  uint8_t* SceneKeys;         // first key of an unpacked ANIM chunk
  uint8_t* PackOffsets;       // the PACK offset table, in the file

  // --- animation tracks ------------------------------------------------------

  uint32_t TrackCursor[64];  // offset from SceneStart of each stream's next entry
  uint32_t TrackEnd[64];     // offset just past each stream's last entry
  int32_t HoldCount[64];     // servings left of the hold under way, -1 for none
  float SavedCameraKey[12], SavedAxesKey[12];
  float SavedTrackKeys[64][12];
  float* SavedKeySlot;  // where ReadTrack saves the key it serves (half rate)
  float MidKey[12];     // the odd tick's interpolated key
  float CamDistance, CamFov;
  float CamTarget[3];
  float CamAxes[12];

  // --- visibility stream -----------------------------------------------------

  const uint8_t* VisibilityCursor;  // next tick of the stream being played
  const uint8_t* VisibilityEnd;     // just past the stream's last tick; null: unbounded
  const uint8_t* VisibilityStart;   // the first tick of the part's stream (the replay starts there)
  uint8_t PolyVisible[8000];

  // --- event script ------------------------------------------------------------
  int32_t TextureADone, TextureBDone, TextureCDone;  // the once-only texture copies made

  // --- floating-point mode and matrices --------------------------------------

  // --- camera, projection and normals ----------------------------------------
  float CamForward[3];
  float EyePos[3];
  float ProjX, ProjY;
  PROJ_VERTEX ProjVertices[kMaxVertices];
  uint8_t VertexUsed[kMaxVertices];
  uint32_t FirstVertex;

  // --- near-plane clipping -----------------------------------------------------
  uintptr_t FaceList[kListWords];  // FACE_ENTRY records back to back
  uint32_t FaceCount;
  uintptr_t ClipList[kListWords];  // CLIP_ENTRY records back to back
  uint32_t ClipCount;
  uint8_t ClipCorners[kMaxClipCorners * kCornerSize];  // SCENE_CORNER layout
  uint32_t SceneVertexTotal;  // first vertex number the clipper may add

  // --- frame build and radix sort --------------------------------------------
  int32_t ZClearRequest;  // clear the z-buffer before the next drawn frame (events set it)
  float ObjectKey[12];
  float ObjectToCamera[12];
  float BlobMatrix[12];
  uintptr_t* CurrentEntry;  // the CLIP_ENTRY being drawn
  uintptr_t CurrentPage;    // texture slot address, or a flat colour in the low byte
  float CurrentScroll;

  // --- edge scanning and span fillers ----------------------------------------
  EdgeTable LeftEdges, RightEdges;
  int32_t ScanTop, ScanBottom;
  float ReciprocalTable[32];

  // --- z-buffer ------------------------------------------------------------------
  int32_t ZBuffer[256000];

  // --- texture bank and face lists -------------------------------------------
  uint8_t* TextureBase;  // slot k lies at TextureBase + k * 65536
  uint32_t TextureSlots;  // slots 0 .. TextureSlots - 1 hold textures
  uint8_t ScrollFaces[kMaxPolys], FineFaces[kMaxPolys], SolidFaces[kMaxPolys];
  uint8_t WindowFaces[kMaxPolys], ZFaces[kMaxPolys];

  // --- palettes and fades ------------------------------------------------------

  uint8_t PaletteSet[10][768];
  uint8_t Part1FadeTable[64 * 768];
  int32_t Part1FadeStep;           // byte offset of the step to load next
  uint32_t AATables[512];          // the current palette's AAGreen, then AARedBlue
  uint32_t AATableBank[10][512];   // the same for each palette of the set

  // --- blend and antialiasing tables -------------------------------------------
  uint8_t BlendTable[65536];
  int32_t ColorDistances[256];

  // --- backdrop and windows ----------------------------------------------------
  BACKDROP Backdrop;
  uint8_t BackdropStore[kBackdropMargin + 258 * 256 + kBackdropMargin];
  int32_t BackdropSpans[400][2];
  int32_t WindowPoly[1 + kWindowCorners + 1];
  int32_t BackdropAim[2];

  // --- metaball object -----------------------------------------------------------
  float BlobUV[3000][2];        // environment-map coordinates per metaball vertex
  uint8_t BlobCorners[4][24];   // SCENE_CORNER records of the triangle being drawn
  uintptr_t BlobEntry[6];       // CLIP_ENTRY: 3, the four corners, attribute

  // --- text and debug overlay ----------------------------------------------------
  int32_t DebugPaused;  // 1 while the status overlay holds part one still
};
static_assert(std::is_trivially_copyable_v<EngineState>);

// The area itself (the label QueltBSS began it).
extern EngineState QueltBSS;

// Zero the whole area, as commands 0 and 18 do first.
void WipeState();
