// Every image asset the generator makes, in its stored form.
#pragma once

#include "common.h"

namespace gen {

// Engine.
Bytes FontBitmap();  // 4,519 bytes
bool FontInk(int code, int row, int col);
Bytes TextureSet1();    // 81 x 65,536
Bytes SpareTextures();  // 4 x 65,536
Bytes TextureSet2();    // 11 x 65,536
Bytes EndPictures();    // 8 x 65,078

// Intro.
Bytes Fresque();  // 160 x 2,010
Bytes IntroPalette();
Bytes HilitePalette();
Bytes Caption(int k);  // 256 x rows
int CaptionRows(int k);
Bytes SpotProfile();  // 323
Bytes BeamInput();    // the path data

}  // namespace gen
