#include "engine/fpu.h"

#include <cfenv>
#include <cstring>

uint16_t HostFPUWord;
uint16_t EngineFPUWord;
uint8_t FPUSaveArea[108];

namespace {

// SSE computes float in single precision already; its control register only
// needs the rounding, kept beside the x87 save.
fenv_t HostEnvironment;

#if defined(__i386__) || defined(__x86_64__)
uint16_t StoreControlWord() {
  uint16_t w;
  __asm__ volatile("fnstcw %0" : "=m"(w));
  return w;
}
void LoadControlWord(uint16_t w) { __asm__ volatile("fldcw %0" : : "m"(w)); }
// fnsave stores the 108-byte protected-mode image and re-initialises the unit.
void SaveUnit(uint8_t* area) {
  __asm__ volatile("fnsave %0" : "=m"(*reinterpret_cast<uint8_t(*)[108]>(area)));
}
void RestoreUnit(const uint8_t* area) {
  __asm__ volatile("frstor %0" : : "m"(*reinterpret_cast<const uint8_t(*)[108]>(area)));
}
#else
// No x87: keep the word the run-time library would have had.
uint16_t SimulatedWord = 0x127F;
uint16_t StoreControlWord() { return SimulatedWord; }
void LoadControlWord(uint16_t w) { SimulatedWord = w; }
void SaveUnit(uint8_t* area) {
  std::memset(area, 0, 108);
  std::memcpy(area, &SimulatedWord, 2);
  SimulatedWord = 0x037F;
}
void RestoreUnit(const uint8_t* area) { std::memcpy(&SimulatedWord, area, 2); }
#endif

}  // namespace

void InitFPU() {
  HostFPUWord = StoreControlWord();
  fegetenv(&HostEnvironment);
  SaveUnit(FPUSaveArea);
  // Precision control (bits 8-9) single, rounding control (bits 10-11) to
  // nearest; the exception masks stay as the host had them.
  EngineFPUWord = static_cast<uint16_t>(HostFPUWord & ~0x0F00);
  LoadControlWord(EngineFPUWord);
  fesetround(FE_TONEAREST);
}

void RestoreFPU() {
  // Clear the saved status word's exception, stack-fault and summary flags so
  // nothing is pending after the restore.
  FPUSaveArea[4] = 0;
  RestoreUnit(FPUSaveArea);
  fesetenv(&HostEnvironment);
  feclearexcept(FE_ALL_EXCEPT);
}

void ConcatMatrix(const MATRIX3x4* a, const MATRIX3x4* b, MATRIX3x4* out) {
  const float* A = a->m;
  const float* B = b->m;
  float* O = out->m;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      O[4 * i + j] = A[4 * i] * B[j] + A[4 * i + 1] * B[4 + j] + A[4 * i + 2] * B[8 + j];
    O[4 * i + 3] = A[4 * i] * (B[3] - A[3]) + A[4 * i + 1] * (B[7] - A[7]) + A[4 * i + 2] * (B[11] - A[11]);
  }
}
