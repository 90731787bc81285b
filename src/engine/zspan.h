// The z-buffered span filler.
#pragma once

#include <cstdint>

// FillMapped with a 16.16 depth per pixel, drawn only where it is strictly
// nearer than the ZBuffer entry.
void FillMappedZ();
// Every entry = the clear value (commands 0 and 18).
void FillZBuffer();

// The z-buffer's clear value: the pattern of 20000.0f, read as 16.16.
constexpr int32_t kZClear = 0x469C4000;
