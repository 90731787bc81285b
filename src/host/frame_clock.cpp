/*
 * Counts display refreshes and passes the sound library's timer and sync calls on to optional
 * hooks. GlobalPreVR advances FrameCount with release ordering. WaitFrame reads it with acquire
 * ordering until it moves. SyncCallback records position and row for sync 0x42 before calling
 * Synchro. UpdateInfo copies the player status into globals, and every sound-library failure ends
 * in MIDASerror.
 */
#include "host/frame_clock.h"

#include "platform/pc.h"

std::atomic<uint32_t> FrameCount{0};
uint32_t RefreshRate = 70000;

void (*PreVR)() = nullptr;
void (*PostVR)() = nullptr;
void (*InVR)() = nullptr;
void (*Synchro)() = nullptr;

std::atomic<uint32_t> SyncPosition{0}, SyncRow{0};

uint32_t Position = 0, Pattern = 0, Row = 0;
int32_t SyncInfo = 0;
MIDASplayStatus Status = {};

void GlobalPreVR() {
  FrameCount.fetch_add(1, std::memory_order_release);
  if (PreVR) PreVR();
}

void GlobalPostVR() {
  if (PostVR) PostVR();
}

void GlobalInVR() {
  if (InVR) InVR();
}

void SyncCallback(uint32_t SyncNum, uint32_t Pos, uint32_t Rw) {
  // Any other sync number is ignored: SyncPosition and SyncRow keep their earlier values and
  // Synchro is not called.
  if (SyncNum != 0x42) return;
  SyncPosition.store(Pos, std::memory_order_relaxed);
  SyncRow.store(Rw, std::memory_order_relaxed);
  if (Synchro) Synchro();
}

void WaitFrame() {
  uint32_t seen = FrameCount.load(std::memory_order_acquire);
  // Give the processor up instead of spinning: the count moves only on a
  // retrace.
  while (FrameCount.load(std::memory_order_acquire) == seen) pc::idle();
}

void UpdateInfo() {
  if (!MIDASgetPlayStatus(&Status)) MIDASerror();
  Position = Status.position;
  Pattern = Status.pattern;
  Row = Status.row;
  SyncInfo = Status.syncInfo;
}

void DisplayInfos(int Pos, int Pat, int Rw, int Sync) {
  pc::printf("Pos %02X, Patt %02X, Row %02X", Pos, Pat, Rw);
  if (Sync != -1)
    pc::printf(", Sync %02X\r", Sync);
  else
    pc::printf("\r");
}

void MIDASerror() {
  // AX 0003h through int 10h returns to text mode, so the error message that follows is readable.
  pc::REGS r = {};
  r.w.ax = 0x0003;
  pc::int386(0x10, &r, &r);
  pc::printf("MIDAS error: %s\n", MIDASgetErrorMessage(MIDASgetLastError()));
  MIDASclose();
  pc::exit(255);
}
