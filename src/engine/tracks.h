// Animation tracks: baked 3x4 keys, one per animation frame, served from the
// scene file's packed streams (plain keys and "QLT!" holds) or from an
// unpacked key array. In part one (HalfRate) the 35 Hz keys play at the 70 Hz
// tick: even ticks serve the next key and save it, odd ticks serve the mean
// of the saved key and the one after it without advancing.
//
// Every routine returns the address of the key's 12 floats (48 bytes), in the
// scene file or in the state area; copy what you need before asking for the
// next track (the odd tick's MidKey is shared).
#pragma once

#include <cstdint>

// "QLT!" run: tag, u32 repeat count, one key.
constexpr uint32_t kHoldKeySize = 56;

// Serve track's current entry and advance it; with HalfRate on, also save the
// key into the slot the last Get*Track call selected. Packed scenes only.
const uint8_t* ReadTrack(uint32_t track);
// The key ReadTrack would serve next; changes nothing. Packed scenes only.
const uint8_t* PeekTrack(uint32_t track);

const uint8_t* GetCameraTrack();
const uint8_t* GetAxesTrack();
const uint8_t* GetMeshTrack(uint32_t track);
