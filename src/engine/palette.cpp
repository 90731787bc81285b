/*
 * Composes part one's ten palettes and keeps one antialiasing table set per palette, so that
 * switching palettes is only a copy. It also builds three 64-step fade tables that the per-call
 * fade routines walk by 768-byte offsets. BuildPalettes has to run before SelectPalette or any
 * fade, because they read the PaletteSet, AATableBank and fade tables it fills. Each fade call
 * loads one step into the DAC and moves to the next after 3 calls (4 for part two's fade-in).
 * Every fade call does nothing while AntiAliasOn is 1.
 */
#include "engine/palette.h"

#include <cstring>

#include "bundle.h"
#include "engine/state.h"
#include "platform/pc.h"

int32_t CurrentPalette = 0;
uint8_t Part2FadeInTable[64 * 768];
uint8_t Part2FadeOutTable[64 * 768];
int32_t Part2FadeInStep, Part2FadeOutStep;
int32_t Part1FadeWait = 3, Part2FadeInWait = 4, Part2FadeOutWait = 3;

// The blend family's tables for one palette (into AATables).
void BuildAATables(const uint8_t* palette);

namespace {

EngineState& S = QueltBSS;

// Palettes 0-9 of the set: (base, top) palette numbers.
constexpr struct {
  int base, top;
} PalettePairs[] = {{2, 0}, {0, 0}, {0, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}};

// Fill table with 64 steps from source, moving by d (16.16) per step.
template <typename Increment>
void BuildFade(const uint8_t* source, uint8_t* table, Increment increment) {
  for (int i = 0; i < 768; ++i) {
    int32_t c = source[i];
    int32_t d = increment(c);
    // The value is 16.16 fixed point, starting at c and gaining d each step, so step k holds c +
    // k*d truncated. To white from c = 0 gives d = 65536, so step 63 reads 63.
    int32_t v = c * 65536;
    for (int k = 0; k < 64; ++k) {
      table[k * 768 + i] = static_cast<uint8_t>(v >> 16);
      v += d;
    }
  }
}

}  // namespace

void LoadDAC(const uint8_t* palette) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::outp(0x3C9, palette[i]);
}

void ResetPalette() {
  // A value of -1 matches no palette number, so the next SelectPalette always reloads both the DAC
  // and the AA tables.
  CurrentPalette = -1;
  LoadDAC(S.PaletteSet[0]);
}

void SelectPalette(int32_t n) {
  if (n == CurrentPalette) return;
  if (n < 0 || n > 9) return;  // the event script asks only for 0-9
  CurrentPalette = n;
  LoadDAC(S.PaletteSet[n]);
  std::memcpy(S.AATables, S.AATableBank[n], sizeof S.AATables);
}

void BuildPalettes() {
  const Asset base = RequireAsset("BasePalettes");
  const Asset top = RequireAsset("TopPalettes");
  const Asset part2 = RequireAsset("Part2Palette");
  // Assets that are too short leave every table unbuilt. The checks cover the highest indices
  // PalettePairs uses, base 3 and top 4.
  if (base.size < 4 * 768 || top.size < 5 * 768 || part2.size < 768) return;
  for (int k = 0; k < 10; ++k) {
    std::memcpy(S.PaletteSet[k], base.data + 768 * PalettePairs[k].base, 720);
    std::memcpy(S.PaletteSet[k] + 720, top.data + 768 * PalettePairs[k].top, 48);
  }
  for (int k = 0; k < 10; ++k) {
    BuildAATables(S.PaletteSet[k]);
    std::memcpy(S.AATableBank[k], S.AATables, sizeof S.AATables);
  }
  BuildFadeToWhite(S.PaletteSet[0], S.Part1FadeTable);
  // The fade-ins start at step 62 and walk down to step 0, which is the source palette itself. The
  // fade-out starts at step 0 and walks up toward black.
  S.Part1FadeStep = 62 * kFadeStepBytes;
  BuildFadeToWhite(part2.data, Part2FadeInTable);
  Part2FadeInStep = 62 * kFadeStepBytes;
  BuildFadeToBlack(part2.data, Part2FadeOutTable);
  Part2FadeOutStep = 0;
}

const uint32_t* CurrentAATables() { return S.AATables; }

void BuildFadeToWhite(const uint8_t* source, uint8_t* table) {
  BuildFade(source, table, [](int32_t c) { return ((63 - c) * 65536) / 63; });
}

void BuildFadeToBlack(const uint8_t* source, uint8_t* table) {
  BuildFade(source, table, [](int32_t c) { return (-c * 65536) / 63; });
}

void FadeInPart1() {
  if (S.AntiAliasOn == 1) return;
  // The step reaches -768 once step 0 has had its calls, and that ends the fade.
  if (S.Part1FadeStep == -kFadeStepBytes) return;  // over
  if (S.Part1FadeStep < 0 || S.Part1FadeStep > 63 * kFadeStepBytes) return;
  LoadDAC(S.Part1FadeTable + S.Part1FadeStep);
  if (--Part1FadeWait == 0) {
    Part1FadeWait = 3;
    S.Part1FadeStep -= kFadeStepBytes;
  }
}

void FadeInPart2() {
  if (S.AntiAliasOn == 1) return;
  if (Part2FadeInStep == -kFadeStepBytes) return;
  if (Part2FadeInStep < 0 || Part2FadeInStep > 63 * kFadeStepBytes) return;
  LoadDAC(Part2FadeInTable + Part2FadeInStep);
  if (--Part2FadeInWait == 0) {
    Part2FadeInWait = 4;
    Part2FadeInStep -= kFadeStepBytes;
  }
}

void FadeOutPart2() {
  if (S.AntiAliasOn == 1) return;
  if (Part2FadeOutStep == 62 * kFadeStepBytes) return;  // over: step 61 stays
  if (Part2FadeOutStep < 0 || Part2FadeOutStep > 63 * kFadeStepBytes) return;
  LoadDAC(Part2FadeOutTable + Part2FadeOutStep);
  if (--Part2FadeOutWait == 0) {
    Part2FadeOutWait = 3;
    Part2FadeOutStep += kFadeStepBytes;
  }
}
