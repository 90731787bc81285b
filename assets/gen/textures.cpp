// The engine's textures.
#include "assets.h"
#include "palettes.h"

namespace gen {

Bytes TextureSet1() {
  Bytes out(81 * 65536);
  for (int k = 0; k < 81; ++k)
    for (int i = 0; i < 65536; ++i)
      out[k * 65536 + i] = k == 3 && (i & 16) ? 0x88 : Idx(k % 15, ((i >> 4) ^ (i >> 12)) & 15);
  return out;
}
Bytes SpareTextures() {
  Bytes out(4 * 65536);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Idx(int(i >> 16) + 1, int(i >> 4) & 15);
  return out;
}
Bytes TextureSet2() {
  Bytes out(11 * 65536);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Idx(int(i >> 16), int(i >> 4) & 15);
  return out;
}

}  // namespace gen
