// Stand-ins for routines of other engine families that the playback code
// calls. This file goes when those families land.
#include <cstdint>
#include <cstring>

#include "engine/pacing.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "engine/tracks.h"
#include "engine/visibility.h"

void RunEvents();

// Steps the tick as the frame routine does, and draws nothing.
void RenderFrame() {
  EngineState& S = QueltBSS;
  float key[12];
  LoadKey(GetCameraTrack(), key);
  S.CamDistance = key[0];
  S.CamFov = key[1];
  S.CamTarget[0] = key[3];
  S.CamTarget[1] = key[7];
  S.CamTarget[2] = key[11];
  LoadKey(GetAxesTrack(), S.CamAxes);
  StepVisibility();
  if (!Part2Active && S.EventsOn == 1) RunEvents();
  uint32_t objects = S.ObjectCount < 64 ? S.ObjectCount : 64;
  for (uint32_t k = 0; k < objects; ++k) GetMeshTrack(S.ObjectTracks[k]);
}

void RunEvents() {}

// The antialiasing tables of one palette: AAGreen, then AARedBlue.
void BuildAATables(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    uint32_t r = palette[3 * i], g = palette[3 * i + 1], b = palette[3 * i + 2];
    QueltBSS.AATables[i] = g * 256;
    QueltBSS.AATables[256 + i] = r * 16777216u + b * 256;
  }
}
