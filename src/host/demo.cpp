#include "host/demo.h"

#include "engine/entry.h"
#include "host/frame_clock.h"
#include "host/options.h"
#include "host/startup.h"
#include "intro/intro.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"
#include "platform/pc.h"

// The end pictures: eight of 70 display frames each; from this FrameNumber
// on the last one stands still.
constexpr int32_t kEndingStill = 8 * 70;

VARN_INFOS MailToASM = {};
unsigned char KeyPressed = 0;
int FirstFrame = 0;

int32_t PartFrameNumber(uint32_t frameCount, uint32_t firstFrame, uint32_t refreshRate) {
  // Widened so that long parts on fast displays stay exact.
  uint64_t frames = static_cast<uint32_t>(frameCount - firstFrame + 1);
  return static_cast<int32_t>(static_cast<uint32_t>(frames * 70000u / refreshRate));
}

void InitDemo() {
  MailToASM.VideoMode = 0;
  MailToASM.AntiAliasing = 1;
  MailToASM.ScreenOffset = 0;
  MailToASM.Frame = 0;
  MailToASM.FrameNumber = 0;
  MailToASM.LFBAddy = 0;
  MailToASM.Mouse = 1;
  MailToASM.Blob_Ok = 0;
  MailToASM.Do_Blob = 1;
  MailToASM.BlbVtxAddy = Static_Vertex;
  MailToASM.BlbPolys = Static_Polys;
  MailToASM.BlbNormals = Static_Normals;

  Start(CMD_INIT_PART1, &MailToASM);

  InitPourrave();

  Init_Blobs();
  B_Rot = 0.0f;
  MailToASM.Blob_Ok = 1;

  if (SVGA == 0 && FUZZY == 1) {
    MailToASM.ScreenOffset = VESABuffer->ExtraPixels;
    MailToASM.LFBAddy = VESABuffer->LinearBase;
    Start(CMD_ANTIALIAS_ON, &MailToASM);
  }
  if (SVGA == 1 && FUZZY == 1) {
    MailToASM.ScreenOffset = VESABuffer->ExtraPixels;
    MailToASM.LFBAddy = VESABuffer->LinearBase;
    Start(CMD_VIDEO_640X400, &MailToASM);
    MailToASM.ScreenOffset = VESABuffer->ExtraPixels;
    MailToASM.LFBAddy = VESABuffer->LinearBase;
    Start(CMD_ANTIALIAS_ON, &MailToASM);
  }
  if (SVGA == 1 && FUZZY == 0) {
    MailToASM.ScreenOffset = VESABuffer->ExtraPixels;
    MailToASM.LFBAddy = VESABuffer->LinearBase;
    Start(CMD_VIDEO_640X400, &MailToASM);
  }
}

// Computes the next pass's FrameNumber. A pass that ended within its own tick
// waits, giving the processor up, for the refreshes that bring the next one:
// everything the engine steps per call (the fades) must not outrun the tick.
static void NextPartFrame(bool goOn) {
  int32_t last = MailToASM.FrameNumber;
  int32_t next = PartFrameNumber(FrameCount.load(), static_cast<uint32_t>(FirstFrame), RefreshRate);
  while (goOn && next <= last) {
    pc::idle();
    next = PartFrameNumber(FrameCount.load(), static_cast<uint32_t>(FirstFrame), RefreshRate);
  }
  MailToASM.FrameNumber = next;
}

void FeedBlob(VARN_INFOS* mail) {
  if (mail->Frame > 6490 && mail->Frame < 7100) {
    Advance_Blobs();
    B_Rot = static_cast<float>(static_cast<int32_t>(mail->Frame - 6490) * 0.0094);
    mail->BlbVtxNumber = Blob_Mesh.Nb_Vtx;
    mail->BlbPolysNumber = Blob_Mesh.Nb_Polys;
    mail->Do_Blob = 0;
  } else {
    mail->Do_Blob = 1;
  }
}

void LaunchDemo() {
  Effect0();

  if (VGA == 0) SetVESAMode(VESABuffer->Mode);

  FirstFrame = static_cast<int>(FrameCount.load());
  do {
    KeyPressed = pc::inp(0x60);
    FeedBlob(&MailToASM);
    Start(CMD_RUN_PART1, &MailToASM);
    Start(CMD_SYNC, &MailToASM);
    NextPartFrame(KeyPressed != 1 && MailToASM.Frame < 9648);
  } while (KeyPressed != 1 && MailToASM.Frame < 9648);

  if (KeyPressed != 1) {
    if (VGA == 0) SetVGAMode13();
    FirstFrame = static_cast<int>(FrameCount.load());
    Start(CMD_INIT_PART2, &MailToASM);
    MailToASM.FrameNumber = 0;
    do {
      KeyPressed = pc::inp(0x60);
      Start(CMD_RUN_PART2, &MailToASM);
      Start(CMD_SYNC, &MailToASM);
      NextPartFrame(KeyPressed != 1 && MailToASM.Frame < 2999);
    } while (KeyPressed != 1 && MailToASM.Frame < 2999);

    if (KeyPressed != 1) {
      // Where nothing can ever press Esc (no window to type in, no terminal)
      // the last picture's wait would last for ever: it ends once that
      // picture has stood for a display frame.
      MailToASM.FrameNumber = 0;
      do {
        KeyPressed = pc::inp(0x60);
        Start(CMD_RUN_ENDING, &MailToASM);
        MailToASM.FrameNumber += 1;
        WaitFrame();
      } while (KeyPressed != 1 && !(MailToASM.FrameNumber > kEndingStill && pc::no_more_keys()));
    }
  }

  Start(CMD_CLOSE, &MailToASM);
}
