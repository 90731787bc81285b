// Part one's ten palettes, composed at start-up from four base palettes
// (colours 0-239) and five top palettes (colours 240-255), the current-palette
// selection, and the three fades: part one's from white, part two's from
// white and to black. Every DAC load writes all 256 colours through ports
// 0x3C8 and 0x3C9.
#pragma once

#include <cstdint>

constexpr int32_t kFadeStepBytes = 768;

// Outside the engine's state area: they survive command 18.
extern int32_t CurrentPalette;  // palette SelectPalette loaded last, -1 after ResetPalette
extern uint8_t Part2FadeInTable[64 * 768];
extern uint8_t Part2FadeOutTable[64 * 768];
extern int32_t Part2FadeInStep, Part2FadeOutStep;                 // byte offsets of the next step
extern int32_t Part1FadeWait, Part2FadeInWait, Part2FadeOutWait;  // calls left on a step

// Load a 768-byte palette into the DAC.
void LoadDAC(const uint8_t* palette);

void ResetPalette();
void SelectPalette(int32_t n);
void BuildPalettes();
void BuildFadeToWhite(const uint8_t* source, uint8_t* table);
void BuildFadeToBlack(const uint8_t* source, uint8_t* table);
void FadeInPart1();
void FadeInPart2();
void FadeOutPart2();

// The antialiasing tables of the palette in force: AAGreen[256], AARedBlue[256].
const uint32_t* CurrentAATables();
