// The show's floating-point mode and the engine's one matrix operation.
//
// From InitFPU (command 0) to RestoreFPU (command 4) the whole program
// computes in single precision, rounding to nearest with ties to even; the
// code computes in float and converts through fp::RoundToInt. InitFPU also
// puts the x87 unit itself in that mode, as the engine always did.
#pragma once

#include <cstdint>

// Twelve floats, three rows of three rotation entries and one translation.
struct MATRIX3x4 {
  float m[12];
};

extern uint16_t HostFPUWord;    // the x87 control word found by InitFPU
extern uint16_t EngineFPUWord;  // the show's control word, derived from it
extern uint8_t FPUSaveArea[108];

// Save the unit's whole state and switch to the show's mode. Once per
// RestoreFPU: a second call would save the show's state over the host's.
void InitFPU();
// Give the unit back as InitFPU found it, with no exception pending.
void RestoreFPU();

// out = A.R * (B.R * p + B.T - A.T): A the camera side, B the object side;
// out must be neither.
void ConcatMatrix(const MATRIX3x4* a, const MATRIX3x4* b, MATRIX3x4* out);
