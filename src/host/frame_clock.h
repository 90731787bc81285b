// The display-frame clock: a count of display refreshes advanced by the sound
// library's timer, and the measured refresh rate.
#pragma once

#include <atomic>
#include <cstdint>

// Display refreshes since the frame callbacks were installed. Written only by
// GlobalPreVR (beside the main flow); read afresh on every use.
extern std::atomic<uint32_t> FrameCount;
// The measured refresh rate in milli-hertz (70000 = 70 Hz).
extern uint32_t RefreshRate;
