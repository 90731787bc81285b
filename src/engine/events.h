// Part one's event script: timed adjustments that the baked animation and the
// visibility stream do not carry (hidden and shown polygons, z-drawn faces,
// the palette chapters, four texture swaps, z-buffered stretches).
#pragma once

#include <cstddef>
#include <cstdint>

// 58 records, 2,276 bytes with the end word.
constexpr size_t kEventScriptWords = 569;
extern const int32_t EventScript[kEventScriptWords];

// Applies every record whose frame range holds AnimFrame.
void RunEvents();
// The same walk over another script (words of 32 bits).
void RunEventScript(const int32_t* script, size_t words);
