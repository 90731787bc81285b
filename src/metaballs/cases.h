// Marching-cubes case tables: for each of the 256 inside/outside patterns of
// a cube's corners, the triangles to emit and the edges they sit on.
#pragma once

#include <cstdint>

// Corner n of a cube sets bit MC_Masks[n] of its case byte when inside.
extern const uint8_t MC_Masks[8];
// The order in which a cube's edges are visited (cache reads before writes).
extern const uint8_t MC_Order[12];
// Corners joined by each edge.
extern const uint8_t MC_Edge_Corners[12][2];

// Triangle lists by case: edge numbers, three per triangle, 0xFF padded.
extern uint8_t Poly_Order[256][32];
// Crossing edges by case, in MC_Order order, 0xFF padded.
extern uint8_t Edge_Order[256][16];
// The same edges by case as a set: bit m for edge m.
extern uint16_t Edge_Bits[256];

void Build_MCube_Tab();
void Compute_Edge_Order();
