/*
 * Runs each playing command. The part's fade step comes first. Then it counts the ticks since that
 * part's last drawn frame and replays all but the latest as catch-up ticks, which step the tracks,
 * the visibility stream and (in part one) the events without drawing. Finally it draws one frame
 * and advances AnimFrame. Parts one and two keep separate last-frame counters, and RunPart2 sets
 * Part2Active, which RenderFrame reads to pick the part-two build.
 */
#include "engine/pacing.h"

#include "engine/blob_object.h"
#include "engine/palette.h"
#include "engine/events.h"
#include "engine/render.h"
#include "engine/state.h"
#include "engine/tracks.h"
#include "engine/visibility.h"

int32_t LastFrameNumber = -1;
int32_t Part2LastFrameNumber = -1;
int32_t Part2Active = 0;

namespace {

EngineState& S = QueltBSS;

// Ticks since the last drawn frame, with the wrap-around of 32-bit registers.
int32_t Elapsed(int32_t last) {
  // Subtracting as unsigned keeps the difference right across the sign wrap without signed
  // overflow: last 0x7FFFFFFF and now 0x80000001 give 2.
  return static_cast<int32_t>(static_cast<uint32_t>(S.MailboxPtr->FrameNumber) - static_cast<uint32_t>(last));
}

void StepTracks() {
  GetCameraTrack();
  GetAxesTrack();
  uint32_t objects = S.ObjectCount < 64 ? S.ObjectCount : 64;
  for (uint32_t i = 0; i < objects; ++i) GetMeshTrack(S.ObjectTracks[i]);
}

// Part one's AnimFrame moves once per two ticks while HalfRate is on.
void ParityStep() {
  if (S.HalfRate == 1) {
    if (++S.TickParity == 2) {
      S.TickParity = 0;
      S.AnimFrame += 1;
    }
  } else {
    S.AnimFrame += 1;
  }
}

}  // namespace

void CatchUpTickPart1() {
  StepTracks();
  StepVisibility();
  if (S.EventsOn == 1) RunEvents();
  UpdateBlob();
  S.MailboxPtr->Frame = S.AnimFrame;
  ParityStep();
}

void CatchUpTickPart2() {
  StepTracks();
  StepVisibility();
  UpdateBlob();
  S.MailboxPtr->Frame = S.AnimFrame;
  S.AnimFrame += 1;
}

void RunPart1() {
  FadeInPart1();
  int32_t n = Elapsed(LastFrameNumber);
  if (n == 0) return;
  // Ticks 1 to n-1 are only caught up and the nth is drawn, so n = 3 gives two catch-up ticks and
  // then one frame.
  for (int32_t tick = 1; tick < n; ++tick) CatchUpTickPart1();
  LastFrameNumber = S.MailboxPtr->FrameNumber;
  S.ZMode = 0;
  RenderFrame(true);
  ParityStep();
}

void RunPart2() {
  if (S.AnimFrame <= 2800)
    FadeInPart2();
  else
    FadeOutPart2();
  Part2Active = 1;
  int32_t n = Elapsed(Part2LastFrameNumber);
  if (n == 0) return;
  for (int32_t tick = 1; tick < n; ++tick) CatchUpTickPart2();
  Part2LastFrameNumber = S.MailboxPtr->FrameNumber;
  RenderFrame(false);
  S.AnimFrame += 1;
}

int32_t AnimFrameNow() { return S.AnimFrame; }
