// The fire texture: hot spots near the top, each step every texel the average
// of the four neighbours of the texel one row above it.
#include "intro/intro.h"

uint32_t MyRand() {
  const uint32_t seed = Intro.Seed != 0 ? Intro.Seed : 1;
  Intro.Seed = seed * 1103515245u + 12345u;
  return Intro.Seed;
}

void SeedHotSpots(uint8_t* buffer) {
  for (int i = 0; i < 20; ++i) {
    const uint32_t r = MyRand() & 0x3FFF;
    const uint32_t column = r & 255;
    uint32_t row = (r >> 8) + 1;
    if (row == 64) row = 63;
    uint8_t* p = buffer + row * 256 + column;
    p[0] = 255;
    p[1] = 255;
    p[256] = 255;
    p[257] = 255;
  }
}

// Both buffers have a zero row before them (the background's last row, the
// first buffer's row 319) and spare rows after, so no read needs a test.
void FireTexture() {
  uint8_t* first = IntroBuffers.PTextures;
  uint8_t* second = first + 81920;
  uint8_t* source = Intro.FireFlip == 0 ? first : second;
  uint8_t* destination = Intro.FireFlip == 0 ? second : first;
  SeedHotSpots(source);
  uint8_t* out = destination + 256;
  for (int i = 0; i < 65536; ++i) {
    const uint8_t* s = source + i;
    out[i] = uint8_t((s[-1] + s[1] + s[-256] + s[256]) >> 2);
  }
  Intro.FireFlip = ~Intro.FireFlip;
}
