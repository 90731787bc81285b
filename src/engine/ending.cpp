/*
 * Sets DAC colour 0 to red, then loads one of eight 320x200 pictures, stored back to back in the
 * EndPictures asset, into the DAC and the VGA window.
 */
#include "engine/ending.h"

#include <cstring>

#include "bundle.h"
#include "engine/state.h"
#include "platform/pc.h"

namespace {

// 1,078 head bytes holding the palette, then 64,000 pixels; FrameNumber 150 gives picture 2 at
// byte 130,156.
constexpr size_t kPictureBytes = 65078;
constexpr size_t kPaletteOffset = 54;
constexpr size_t kPixelOffset = 1078;

}  // namespace

void RunEnding() {
  pc::outp(0x3C8, 0);
  pc::outp(0x3C9, 60);
  pc::outp(0x3C9, 0);
  pc::outp(0x3C9, 0);

  const int32_t k = QueltBSS.MailboxPtr->FrameNumber / 70;
  if (k >= 8) return;
  // Below -69 there is no picture: keep the screen as it is.
  if (k < 0) return;

  const Asset pictures = RequireAsset("EndPictures");
  const size_t start = static_cast<size_t>(k) * kPictureBytes;
  if (start + kPictureBytes > pictures.size) return;
  const uint8_t* bmp = pictures.data + start;

  pc::outp(0x3C8, 0);
  for (int i = 0; i < 256; i++) {
    const uint8_t* entry = bmp + kPaletteOffset + 4 * i;  // blue, green, red, reserved
    pc::outp(0x3C9, entry[2] >> 2);
    pc::outp(0x3C9, entry[1] >> 2);
    // Entries are stored blue first and scaled from 8 to 6 bits.
    pc::outp(0x3C9, entry[0] >> 2);
  }

  uint8_t* screen = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
  // Rows are stored bottom-up: screen row y takes stored row 199 - y.
  for (int y = 0; y < 200; y++) std::memcpy(screen + 320 * y, bmp + kPixelOffset + 320 * (199 - y), 320);
}
