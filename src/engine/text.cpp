#include "engine/text.h"

#include "bundle.h"
#include "engine/screen.h"
#include "platform/pc.h"

char DecimalText[13];

namespace {

constexpr size_t kPixelOffset = 1078;  // the strip's rows, top row first
constexpr size_t kRowBytes = 492;      // 490 pixels and 2 bytes of padding
constexpr int kGlyphs = 98;            // codes 32 to 129

}  // namespace

void PrintText(const char* text, uint8_t* dest) {
  const Asset font = RequireAsset("FontBitmap");
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
    // Codes without a cell in the strip draw nothing but still advance.
    if (*c >= 32 && *c < 32 + kGlyphs) {
      const size_t column = 5 * static_cast<size_t>(*c - 32);
      uint8_t* row = dest;
      for (int r = 0; r < 7; r++) {
        const size_t at = kPixelOffset + r * kRowBytes + column;
        for (int k = 0; k < 4; k++)
          if (at + k < font.size && font.data[at + k] == 255) row[k] = 255;
        row += TextStride;
      }
    }
    // Down seven rows, then back by TextStep: five pixels to the right.
    dest += 7 * TextStride - TextStep;
  }
}

char* FormatDecimal(int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 9; i >= 0; i--) {
    DecimalText[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  DecimalText[10] = 10;
  DecimalText[11] = 13;
  DecimalText[12] = 0;
  return DecimalText;
}

static void SetColour(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  pc::outp(0x3C8, index);
  pc::outp(0x3C9, r);
  pc::outp(0x3C9, g);
  pc::outp(0x3C9, b);
}

uint32_t ShowBanner() {
  SetMode13();
  SetColour(0, 0, 0, 10);
  SetColour(255, 50, 50, 50);
  PrintText(">VARN - Vandrel II< V0.1 - ZIRM! - December 97", pc::linear(pc::kVgaWindow, pc::kVgaWindowSize));
  return 0x4F6B2121;
}

void WaitEnter() {
  while (pc::inp(0x60) != 0x1C) pc::idle();
  while (pc::inp(0x60) == 0x1C) pc::idle();
}

uint32_t BannerStop() {
  WaitEnter();
  return 0x53746F70;  // "Stop"
}

void DebugInterrupt() {
  pc::REGS r = {};
  r.w.ax = 0x0900;
  pc::int386(0xA1, &r, &r);
}
