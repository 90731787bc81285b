/*
 * Holds the engine's single state block, QueltBSS, and the dispatcher through which the host
 * drives it: each Start call stores the mailbox and runs one command. The two part set-ups first
 * zero the whole block, so any switch set before them is lost. Most other commands flip switches
 * or change the video, palette or blur set-up.
 */
#include "engine/entry.h"

#include <cstring>

#include "bundle.h"
#include "engine/blob_object.h"
#include "engine/debug.h"
#include "engine/ending.h"
#include "engine/fpu.h"
#include "engine/pacing.h"
#include "engine/palette.h"
#include "engine/visibility.h"
#include "engine/project.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/spans.h"
#include "engine/state.h"
#include "engine/text.h"
#include "engine/textures.h"
#include "engine/zspan.h"
#include "platform/pc.h"

EngineState QueltBSS;

void WipeState() { std::memset(&QueltBSS, 0, sizeof QueltBSS); }

void InitPart1() {
  WipeState();
  std::memset(ClearFlags, 1, sizeof ClearFlags);
  SetScreenSize(0);
  // Set after WipeState, which zeroes this pointer with the rest of the block.
  QueltBSS.DrawBuffer = QueltBSS.BackBuffer;
  InitFPU();
  SelectSceneFile(1);
  ParseScene();
  ShowBanner();
  ResetAnimTextures();
  WrapUV();
  ResetVisibility(1);

  // Progress lines go straight onto the VGA window, eight rows apart, while the slow tables are
  // built; the window is cleared to 0 once all are done.
  uint8_t* screen = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  PrintText("Computing palettes...", screen + 16 * TextStride);
  BuildPalettes();
  PrintText("Initializing textures...", screen + 24 * TextStride);
  InitTextures();
  PrintText("Computing table...", screen + 32 * TextStride);
  BuildReciprocals();
  PrintText("Computing Knot...", screen + 40 * TextStride);
  InitKnot();

  QueltBSS.RenderType = RENDER_MAPPING;
  FillZBuffer();
  // Part one runs at half rate with the blob and the event script on; part two turns all three off
  // and uses the z-buffer sort.
  QueltBSS.HalfRate = QueltBSS.BlobOn = QueltBSS.EventsOn = 1;
  std::memset(pc::linear(pc::kVgaWindow, pc::kVgaWindowSize), 0, pc::kVgaWindowSize);
}

void InitPart2() {
  WipeState();
  std::memset(ClearFlags, 1, sizeof ClearFlags);
  SetScreenSize(0);
  QueltBSS.DrawBuffer = QueltBSS.BackBuffer;
  SelectSceneFile(2);
  ParseScene();
  ResetAnimTextures();
  ResetVisibility(2);
  SetTextureBankBase();
  BuildReciprocals();
  QueltBSS.RenderType = RENDER_MAPPING;
  FillZBuffer();
  QueltBSS.HalfRate = QueltBSS.BlobOn = QueltBSS.EventsOn = 0;
  QueltBSS.ZMode = 1;
  LoadPart2Textures();

  Asset palette = RequireAsset("Part2Palette");
  pc::outp(0x3C8, 0);
  // Up to 768 palette bytes, three per colour, go to the DAC from index 0; a shorter asset leaves
  // the later colours as they were.
  for (size_t i = 0; i < 768 && i < palette.size; i++) pc::outp(0x3C9, palette.data[i]);

  ShiftMaterial7Corners();
}

void Start(int32_t command, VARN_INFOS* mailbox) {
  // Stored before the switch because commands read the mailbox through the state, as RunEnding
  // does for FrameNumber.
  QueltBSS.MailboxPtr = mailbox;
  EngineState& s = QueltBSS;
  switch (command) {
    case CMD_INIT_PART1:
      InitPart1();
      break;
    case CMD_RUN_PART1:
      RunPart1();
      break;
    case CMD_SHOW_STATUS:
      ShowStatus();
      break;
    case CMD_SYNC:
      UpdateBlob();
      s.MailboxPtr->Frame = AnimFrameNow();
      break;
    case CMD_CLOSE:
      RestoreFPU();
      s.MailboxPtr->Offset = ProjYNow();
      break;
    case CMD_TIMING_ON:
      s.TimingOn = 1;
      break;
    case CMD_TIMING_OFF:
      s.TimingOn = 0;
      break;
    case CMD_BLUR_WIDER:
      BlurDistance += 1;
      PatchBlur();
      break;
    case CMD_BLUR_NARROWER:
      // A distance of 1 is not narrowed further.
      if (BlurDistance != 1) {
        BlurDistance -= 1;
        PatchBlur();
      }
      break;
    case CMD_ANTIALIAS_ON:
      s.AntiAliasOn = 1;
      // The mailbox's LFBAddy becomes the frame buffer base for antialiased and 640x400 output.
      FrameBufferBase = s.MailboxPtr->LFBAddy;
      break;
    case CMD_ANTIALIAS_OFF:
      s.AntiAliasOn = 0;
      ResetVideoPalette();
      break;
    case CMD_VIDEO_640X400:
      FrameBufferBase = s.MailboxPtr->LFBAddy;
      SetScreenSize(1);
      s.Video640 = 1;
      // Either video mode turns antialiasing off and resets the video palette.
      s.AntiAliasOn = 0;
      ResetVideoPalette();
      break;
    case CMD_VIDEO_320X200:
      SetMode13();
      SetScreenSize(0);
      s.Video640 = 0;
      s.AntiAliasOn = 0;
      ResetVideoPalette();
      break;
    case CMD_RENDER_MAPPING:
      s.RenderType = RENDER_MAPPING;
      break;
    case CMD_RENDER_FLAT:
      s.RenderType = RENDER_FLAT;
      break;
    case CMD_SORT_ZBUFFER:
      s.ZMode = 1;
      break;
    case CMD_SORT_RADIX:
      s.ZMode = 0;
      break;
    case CMD_MOUSE_ON:
      s.MouseOn = 1;
      break;
    case CMD_INIT_PART2:
      InitPart2();
      break;
    case CMD_RUN_PART2:
      RunPart2();
      break;
    case CMD_RUN_ENDING:
      RunEnding();
      break;
    // Unknown commands do nothing.
    default:
      break;
  }
}
