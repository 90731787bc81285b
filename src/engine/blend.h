// The colour blend table and the antialiasing tables.
#pragma once

#include <cstdint>

constexpr float kBlendWeightTexel = 0.65f;  // 0x3F266666
constexpr float kBlendWeightBack = 0.35f;   // 0x3EB33333

// The palette colour nearest to 0.65 of texel t's colour and 0.35 of
// background d's colour; the lowest index wins a tie.
int NearestColor(int d, int t, const uint8_t* palette);

// BlendTable[t * 256 + d] = NearestColor(d, t, PaletteSet palette 9), texel
// by texel; the C key (0x2E on port 0x60) ends the build early, the entries
// not yet built staying 0.
void BuildBlendTable();
// The same into `table` from `palette`, reading the key through read_key
// after every entry. Returns the number of entries built.
uint32_t BuildBlendEntries(const uint8_t* palette, uint8_t* table, uint8_t (*read_key)());

// Fill AATables from a 6-bit palette.
void BuildAATables(const uint8_t* palette);
