// The engine's palette layout: colours 0-239 are fifteen ramps of sixteen
// shades (dark to light) shared by every mood; 240-255 are one accent ramp
// that changes with the chapter. Textures are written in this layout.
#pragma once

#include "common.h"

namespace gen {

enum Ramp : int {
  kGrey = 0,     // steel, concrete; colour 0 is black
  kSand = 1,     // warm sandstone
  kViolet = 2,   // violet glass, amethyst, dusk
  kWood = 3,     // dark wood, leather
  kGold = 4,     // brass and gold
  kCopper = 5,   // copper, rust, terracotta
  kCrimson = 6,  // banners, lacquer
  kMoss = 7,     // verdigris, moss
  kTeal = 8,     // water, glass
  kBlue = 9,     // sky, lapis
  kSlate = 10,   // cool blue-grey stone, basalt (colour 164, the flat colour, = shade 4)
  kCloud = 11,   // clouds, warm white
  kIvory = 12,   // marble
  kFire = 13,    // emissive: flame, lamps
  kEnergy = 14,  // emissive: energy, screens
  kAccent = 15,  // colours 240-255, from the top palette
};

inline uint8_t Idx(int ramp, int shade) { return uint8_t(ramp * 16 + std::clamp(shade, 0, 15)); }

// 768-byte 6-bit palettes.
Bytes BasePalette(int mood);   // mood 0..3: the four base palettes (240-255 zero)
Bytes TopPalette(int accent);  // accent 0..4: colours 0-15 used, the rest zero
Bytes Part2Palette();
// A full 256-colour palette composed as the engine composes palette k (0..9).
Bytes ComposedPalette(int k);
// Colour of index i of a 6-bit palette as 0..1 floats.
inline Rgb PalColor(const Bytes& pal, int i) {
  return {pal[i * 3] / 63.f, pal[i * 3 + 1] / 63.f, pal[i * 3 + 2] / 63.f};
}

}  // namespace gen
