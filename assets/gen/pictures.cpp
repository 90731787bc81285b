// The end pictures.
#include "assets.h"

namespace gen {

Bytes EndPictures() {
  Bytes out;
  for (int k = 0; k < 8; ++k) {
    Bytes b(65078, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, 65078);
    Put32(b, 10, 1078);
    Put32(b, 14, 40);
    Put32(b, 18, 320);
    Put32(b, 22, 200);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 34, 64000);
    for (int i = 1; i < 256; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = uint8_t(i);
    for (int i = 0; i < 64000; ++i) b[1078 + i] = uint8_t(((i % 320) ^ (i / 320)) & (i % 320 < 100 ? 0 : 255));
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

}  // namespace gen
