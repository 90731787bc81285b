/*
 * Draws the part-one status overlay and acts on the key last read from the keyboard port. Four
 * switch lines, the frame number and a progress bar go into DrawBuffer; the key then pauses, steps
 * or scrubs. Any change of frame is made good by ReplayToFrame, which resets the visibility and
 * track streams and steps them from frame 0 up to the wanted frame. The scrub loop draws the bar
 * straight onto the VGA window over the rows ShowStatus saved.
 */
#include "engine/debug.h"

#include <cstring>

#include "engine/scene.h"
#include "engine/state.h"
#include "engine/text.h"
#include "engine/tracks.h"
#include "engine/visibility.h"
#include "platform/pc.h"

// 5,120 bytes hold eight rows at the widest screen, 8 × 640; ShowStatus fills 8 × ScreenW of them.
uint8_t SavedTopLines[5120];
char FrameLine[24] = "Frame number: xxxxxxxx";

namespace {

EngineState& S = QueltBSS;

constexpr uint8_t kUp = 0x48, kDown = 0x50, kSpace = 0x39, kLeft = 0x4B, kRight = 0x4D, kEnter = 0x1C;
constexpr int kFrameDigits = 14;  // where the x characters start in FrameLine

void PrintStatusLines() {
  struct Line { int row; bool on; const char* yes; const char* no; };
  const Line lines[] = {
      {18, S.ZMode != 0, "Sort type  : ZBUFFER", "Sort type  : RADIX"},
      {26, S.RenderType == 0x464C4154, "Render type: FLAT", "Render type: CORRECTED MAPPING"},
      {34, S.AntiAliasOn != 0, "Antialiasing: ON", "Antialiasing: OFF"},
      {42, S.Video640 != 0, "Video Mode: 640*400", "Video Mode: 320*200"},
  };
  for (const Line& l : lines) PrintText(l.on ? l.yes : l.no, S.DrawBuffer + l.row * S.ScreenW);
}

// The scrub loop: 20 frames a round while an arrow is down, until Enter.
void Scrub() {
  uint8_t* screen = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  const size_t top = 8 * static_cast<size_t>(S.ScreenW);
  for (;;) {
    // The port is read every round, so the frame moves 20 per retrace while an arrow's code is its
    // latest byte, and is kept within 0 to AnimFrames - 1.
    const uint8_t k = pc::inp(0x60);
    if (k == kEnter) break;
    if (k == kRight) S.AnimFrame += 20;
    if (k == kLeft) S.AnimFrame -= 20;
    const int32_t last = static_cast<int32_t>(S.AnimFrames) - 1;
    if (S.AnimFrame > last) S.AnimFrame = last;
    if (S.AnimFrame < 0) S.AnimFrame = 0;
    // The window holds 320x200: at 640x400 the bar's rows fold into it.
    std::memcpy(screen, SavedTopLines, std::min<size_t>(top, pc::kVgaWindowSize));
    DrawProgressBar(S.AnimFrame, screen);
    WaitRetrace();
  }
}

}  // namespace

void ShowStatus() {
  PrintStatusLines();
  const int32_t entry_frame = S.AnimFrame;
  // The rows are saved before the bar covers them, so Scrub can restore them under each redrawn
  // bar.
  std::memcpy(SavedTopLines, S.DrawBuffer, 8 * static_cast<size_t>(S.ScreenW));
  const char* digits = FormatDecimal(S.AnimFrame);
  std::memcpy(FrameLine + kFrameDigits, digits + 2, 8);  // the last eight of ten digits
  PrintText(FrameLine, S.DrawBuffer + 10 * S.ScreenW);
  DrawProgressBar(S.AnimFrame, S.DrawBuffer);

  const uint8_t k = pc::inp(0x60);
  // In pause, or on Up: Down resumes, Space steps one frame, and any other key, Up included, or
  // none keeps the engine paused; the streams are replayed whichever key it was.
  if (S.DebugPaused == 1 || k == kUp) {
    if (k == kDown) {
      S.DebugPaused = 0;
    } else if (k == kSpace) {
      S.AnimFrame += 1;
    } else {
      S.DebugPaused = 1;
    }
    ReplayToFrame();
    return;
  }
  if (k == kRight || k == kLeft) Scrub();
  if (S.AnimFrame != entry_frame) ReplayToFrame();
}

void DrawProgressBar(int32_t frame, uint8_t* dest) {
  const int32_t w = S.ScreenW;
  std::memset(dest, 255, static_cast<size_t>(w));
  std::memset(dest + 7 * w, 255, static_cast<size_t>(w));
  if (S.AnimFrames == 0) return;
  // With ScreenW 320 and 10,000 frames, frame 5,000 gives 5000 × 316 / 10000 = 158; the product is
  // taken in 64 bits.
  const int32_t x = static_cast<int32_t>(static_cast<int64_t>(frame) * (w - 4) / static_cast<int32_t>(S.AnimFrames));
  // A frame outside the part (a replay at 0 leaves -1) keeps its marker on the bar.
  if (x < 0 || x > w - 4) return;
  for (int row = 2; row <= 5; ++row) std::memset(dest + row * w + x, 255, 4);
}

void DrawCrosshair() {
  const int32_t w = S.ScreenW, h = S.ScreenH;
  std::memset(S.DrawBuffer + S.MouseY * w, 255, static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) S.DrawBuffer[y * w + S.MouseX] = 255;
}

void ResetReplay() {
  // Puts the streams back at frame 0: every polygon hidden, and at most 64 tracks set to their
  // packed offsets (0 without PackOffsets) with hold counts of -1.
  S.VisibilityCursor = S.VisibilityStart;
  std::memset(S.PolyVisible, 0, sizeof S.PolyVisible);
  const uint32_t tracks = S.TrackCount < 64 ? S.TrackCount : 64;
  for (uint32_t t = 0; t < tracks; ++t) {
    S.TrackCursor[t] = S.PackOffsets ? LoadU32(S.PackOffsets + 4 * t) : 0;
    S.HoldCount[t] = -1;
  }
}

void ReplayToFrame() {
  ResetReplay();
  // With HalfRate the visibility stream takes two steps per frame from even parity.
  if (S.HalfRate == 1) S.TickParity = 0;
  const bool packed = S.ChunkFlags & CHUNK_PACK;
  const uint32_t tracks = S.TrackCount < 64 ? S.TrackCount : 64;
  for (int32_t f = 0; f < S.AnimFrame; ++f) {
    StepVisibility();
    if (S.HalfRate == 1) StepVisibility();
    if (!packed) continue;
    for (uint32_t t = 0; t < tracks; ++t) ReadTrack(t);
  }
  S.AnimFrame -= 1;
}

void WaitRetrace() {
  // Waits out any retrace in progress, then waits for the next to begin (bit 3 of the VGA status
  // port).
  while (pc::inp(0x3DA) & 0x08) {
  }
  while (!(pc::inp(0x3DA) & 0x08)) {
  }
}
