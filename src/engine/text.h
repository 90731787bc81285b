// The engine's text printer (4x7 font strip), decimal formatter and start-up
// banner.
#pragma once

#include <cstdint>

extern char DecimalText[13];

// Ink (colour 255) of each character at dest, rows TextStride apart.
void PrintText(const char* text, uint8_t* dest);
// Ten digits of the value taken unsigned, then 10, 13, 0.
char* FormatDecimal(int32_t value);
// Mode 13h, the banner's two colours and the version line; 0x4F6B2121.
uint32_t ShowBanner();

// No caller in the show.
uint32_t BannerStop();
void WaitEnter();
void DebugInterrupt();
