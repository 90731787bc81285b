/*
 * Runs the program in order: arguments, sound-card set-up, the chosen video mode set so the
 * refresh rate can be measured, sound start and module load, then the show under the frame clock,
 * and shutdown in reverse. Argument and video problems return -1, a left sound set-up 1, and
 * sound-library failures exit through MIDASerror.
 */
#include "host/startup.h"

#include "host/demo.h"
#include "host/frame_clock.h"
#include "host/options.h"
#include "platform/pc.h"

int Error = 0;
VESA_BUFFER* VESABuffer = nullptr;
MIDASmodule Module = nullptr;
unsigned char OldIT = 0;

void SetTextMode() {
  pc::REGS r = {};
  r.w.ax = 0x0003;
  pc::int386(0x10, &r, &r);
}

void SetVGAMode13() {
  pc::REGS r = {};
  r.w.ax = 0x0013;
  pc::int386(0x10, &r, &r);
}

void SetVESAMode(int mode) {
  pc::REGS r = {};
  r.w.ax = 0x4F02;
  r.w.bx = static_cast<uint16_t>(mode);
  pc::int386(0x10, &r, &r);  // the result is not examined
}

static void DemoErrorHeading() { pc::printf("%s \xCD\x10\n", "\xFE DEMO ERROR"); }

int VarnMain(int argc, char** argv) {
  pc::setbuf_unbuffered();

  Error = ReadArguments(argc - 1, argv + 1);
  if (Error == -3) {
    pc::printf("\xFE ERROR: Music file name longer than 255 bytes \xFE\n");
    return -1;
  }
  if (Error < 0) {
    if (Error == -1) pc::printf("\xFE ERROR: Bad argument \xFE\n");
    Usage();
    return -1;
  }

  MIDASstartup();

  // The set-up dialog runs when -setup was given or detection fails; leaving it with no library
  // error counts as a user exit.
  if (!AutoDetect || !MIDASdetectSoundCard()) {
    if (!MIDASconfig()) {
      if (MIDASgetLastError()) MIDASerror();
      pc::printf("User exit!\n");
      return 1;
    }
  }

  if (VGA) {
    SetVGAMode13();
  } else {
    intptr_t result = GetVESABuffer(ResolX, ResolY, BitPlanes);
    // GetVESABuffer returns either a block address or a code from -9 to -1, so that range alone
    // means failure.
    if (result >= -9 && result <= -1) {
      DemoErrorHeading();
      pc::printf("The requested %d*%d*%d Bits video mode cannot be accessed! Try and run some\n", ResolX,
                 ResolY, BitPlanes);
      pc::printf("VESA BIOS EXTENDER like Scitech's UNIVBE before launching this program again.\n");
      return -1;
    }
    VESABuffer = reinterpret_cast<VESA_BUFFER*>(result);
    // The PageSize test also keeps the division from running on zero; fewer than two pages only
    // warns, and any key but Esc (27) carries on.
    if (VESABuffer->PageSize <= 0 || VESABuffer->TotalMemory / VESABuffer->PageSize < 2) {
      DemoErrorHeading();
      pc::printf("There is not enough memory on your video card to allocate 2 video pages\n");
      pc::printf("           (Your memory = %dKb - Memory for 1 page = %dKb)\n", VESABuffer->TotalMemory >> 10,
                 VESABuffer->PageSize >> 10);
      pc::printf("This can lead to nasty flickering in animation...\n");
      pc::printf("Press Esc to quit or any other key to continue\n");
      if (pc::getch() == 27) return -1;
    }
    SetVESAMode(VESABuffer->Mode);
  }

  // Measured while the show's mode is set; text mode then comes back for the messages that follow.
  RefreshRate = MIDASgetDisplayRefreshRate();
  SetTextMode();

  if (RefreshRate == 0) {
    pc::printf(
        "Warning! Unable to synchronize to display refresh!\n"
        "This can lead to problems in music output and flickering.\n"
        "This usually happens only when running under Windows 95 - please consider\n"
        "running DOS programs in DOS instead.\n"
        "Press Esc to quit or any other key to continue\n");
    if (pc::getch() == 27) return -1;
    // With no measurement the clock runs at 70 Hz, given in milli-hertz.
    RefreshRate = 70000;
  }

  pc::puts("Initializing MIDAS Sound System");
  if (!MIDASinit()) MIDASerror();

  pc::puts("Loading music");
  Module = MIDASloadModule(ModuleName);
  if (!Module) MIDASerror();

  // The interrupt mask read from port 21h here is written back after shutdown.
  OldIT = pc::inp(0x21);

  InitDemo();

  SetVGAMode13();

  // The frame callbacks are installed before playback starts, so FrameCount is already advancing
  // when the music begins.
  if (!MIDASsetTimerCallbacks(RefreshRate, TRUE, GlobalPreVR, GlobalPostVR, GlobalInVR)) MIDASerror();
  if (!MIDASplayModule(Module, 0)) MIDASerror();
  if (!MIDASsetMusicSyncCallback(SyncCallback)) MIDASerror();

  LaunchDemo();

  // The sync callback is removed first, so SyncCallback cannot run while the module is stopped and
  // freed.
  if (!MIDASsetMusicSyncCallback(nullptr)) MIDASerror();
  if (!MIDASstopModule(Module)) MIDASerror();
  if (!MIDASfreeModule(Module)) MIDASerror();
  if (!MIDASremoveTimerCallbacks()) MIDASerror();
  if (!MIDASclose()) MIDASerror();
  pc::outp(0x21, OldIT);
  SetTextMode();
  return 0;
}
