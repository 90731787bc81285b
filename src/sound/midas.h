// The sound library's calls, as the host makes them: start-up, device
// detection and interactive set-up, refresh-rate measurement, the
// display-synchronised timer with its three callbacks, module loading and
// looped playback, the music-sync callback, and error texts. Built on libxmp
// for playback and on the virtual PC for the display clock and audio output.
#pragma once

#include <cstdint>

typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Opaque handle of a loaded module.
typedef struct MIDASmoduleRec* MIDASmodule;

// The player's status, as MIDASgetPlayStatus reports it.
struct MIDASplayStatus {
  uint32_t position;
  uint32_t pattern;
  uint32_t row;
  int32_t syncInfo;
};

BOOL MIDASstartup();
BOOL MIDASdetectSoundCard();
BOOL MIDASconfig();
uint32_t MIDASgetDisplayRefreshRate();
BOOL MIDASinit();
MIDASmodule MIDASloadModule(const char* fileName);
BOOL MIDASsetTimerCallbacks(uint32_t rate, BOOL displaySync, void (*preVR)(), void (*immVR)(),
                            void (*inVR)());
BOOL MIDASplayModule(MIDASmodule module, int numEffectChannels);
BOOL MIDASsetMusicSyncCallback(void (*callback)(uint32_t syncNum, uint32_t position, uint32_t row));
BOOL MIDASstopModule(MIDASmodule module);
BOOL MIDASfreeModule(MIDASmodule module);
BOOL MIDASremoveTimerCallbacks();
BOOL MIDASclose();
BOOL MIDASgetPlayStatus(MIDASplayStatus* status);
int MIDASgetLastError();
const char* MIDASgetErrorMessage(int errorCode);
