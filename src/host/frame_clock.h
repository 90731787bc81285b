// The display-frame clock: a count of display refreshes advanced by the sound
// library's timer, the measured refresh rate, the three per-refresh callbacks
// and the music-sync callback.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/midas.h"

// Display refreshes since the frame callbacks were installed. Written only by
// GlobalPreVR (beside the main flow); read afresh on every use.
extern std::atomic<uint32_t> FrameCount;
// The measured refresh rate in milli-hertz (70000 = 70 Hz).
extern uint32_t RefreshRate;

// Optional hooks; nothing in the show sets them.
extern void (*PreVR)();
extern void (*PostVR)();
extern void (*InVR)();
extern void (*Synchro)();

// Last music-sync position and row (parameter 0x42 only).
extern std::atomic<uint32_t> SyncPosition, SyncRow;

// Player status copies of UpdateInfo.
extern uint32_t Position, Pattern, Row;
extern int32_t SyncInfo;
extern MIDASplayStatus Status;

void GlobalPreVR();
void GlobalPostVR();
void GlobalInVR();
void SyncCallback(uint32_t SyncNum, uint32_t Position, uint32_t Row);

// Returns at the next change of FrameCount; a change before the call does not
// count.
void WaitFrame();

void UpdateInfo();
void DisplayInfos(int Pos, int Pat, int Row, int SyncInfo);

// Every sound-library failure ends here: text mode, the library's message,
// close, status 255.
[[noreturn]] void MIDASerror();
