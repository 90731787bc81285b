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

  // --- scene file --------------------------------------------------------------

  // --- animation tracks ------------------------------------------------------

  // --- visibility stream -----------------------------------------------------

  // --- event script ------------------------------------------------------------

  // --- floating-point mode and matrices --------------------------------------

  // --- camera, projection and normals ----------------------------------------

  // --- near-plane clipping -----------------------------------------------------

  // --- frame build and radix sort --------------------------------------------

  // --- edge scanning and span fillers ----------------------------------------

  // --- z-buffer ------------------------------------------------------------------

  // --- texture bank and face lists -------------------------------------------

  // --- palettes and fades ------------------------------------------------------

  // --- blend and antialiasing tables -------------------------------------------

  // --- backdrop and windows ----------------------------------------------------

  // --- metaball object -----------------------------------------------------------

  // --- text and debug overlay ----------------------------------------------------
};
static_assert(std::is_trivially_copyable_v<EngineState>);

// The area itself (the label QueltBSS began it).
extern EngineState QueltBSS;

// Zero the whole area, as commands 0 and 18 do first.
void WipeState();
