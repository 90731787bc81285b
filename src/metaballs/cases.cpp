/*
 * Expands 27 canonical marching-cubes cases into tables for all 256 cases. Build_MCube_Tab turns
 * each case by every mix of zero to three quarter turns about three axes, maps its corner bits to
 * the new case byte and its edges to the new triangles, and fills each Poly_Order row only once.
 * Compute_Edge_Order then derives each case's crossing edges, listed in MC_Order order and as a
 * bit set. Cases 0 and 255 keep an all-0xFF list.
 */
#include "metaballs/cases.h"

#include <cstring>

const uint8_t MC_Masks[8] = {1, 2, 4, 8, 16, 32, 64, 128};
const uint8_t MC_Order[12] = {11, 1, 2, 0, 4, 6, 3, 7, 5, 8, 9, 10};
const uint8_t MC_Edge_Corners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

uint8_t Poly_Order[256][32];
uint16_t Edge_Bits[256];
uint8_t Edge_Order[256][16];

namespace {

// Quarter turns about x, y and z: corner n goes to Rk_Tab[n], edge e to Rk_E_Tab[e].
const uint8_t R1_Tab[8] = {4, 5, 1, 0, 7, 6, 2, 3};
const uint8_t R2_Tab[8] = {1, 5, 6, 2, 0, 4, 7, 3};
const uint8_t R3_Tab[8] = {1, 2, 3, 0, 5, 6, 7, 4};
const uint8_t R1_E_Tab[12] = {4, 9, 0, 8, 6, 10, 2, 11, 7, 5, 1, 3};
const uint8_t R2_E_Tab[12] = {9, 5, 10, 1, 8, 7, 11, 3, 0, 4, 6, 2};
const uint8_t R3_E_Tab[12] = {1, 2, 3, 0, 5, 6, 7, 4, 9, 10, 11, 8};

constexpr uint8_t X = 0xFF;

// The canonical cases: case byte, then triangles as edge triples, 0xFF ended.
const uint8_t MC_15_Polys[27][17] = {
    {1, 0, 3, 8, X},
    {3, 1, 3, 8, 1, 8, 9, X},
    {131, 1, 3, 8, 1, 8, 9, 6, 7, 11, X},
    {7, 8, 9, 10, 8, 10, 3, 2, 3, 10, X},
    {135, 8, 9, 10, 8, 10, 3, 2, 3, 10, 6, 7, 11, X},
    {15, 8, 9, 10, 8, 10, 11, X},
    {33, 0, 3, 8, 4, 5, 9, X},
    {161, 0, 3, 8, 4, 5, 9, 6, 7, 11, X},
    {65, 0, 3, 8, 5, 6, 10, X},
    {27, 4, 9, 1, 4, 1, 2, 2, 7, 4, 2, 11, 7, X},
    {29, 0, 1, 4, 1, 11, 4, 1, 10, 11, 11, 7, 4, X},
    {23, 2, 7, 9, 2, 3, 7, 9, 7, 4, 2, 9, 10, X},
    {85, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, X},
    {165, 0, 3, 8, 4, 5, 9, 6, 7, 11, 2, 1, 10, X},
    {254, 0, 8, 3, X},
    {252, 1, 8, 3, 1, 9, 8, X},
    {124, 1, 8, 3, 1, 9, 8, 6, 11, 7, 3, 8, 7, 3, 7, 11, X},
    {248, 8, 10, 9, 8, 3, 10, 2, 10, 3, X},
    {120, 8, 10, 9, 8, 3, 10, 2, 10, 3, 6, 11, 7, X},
    {240, 8, 10, 9, 8, 11, 10, X},
    {222, 0, 8, 3, 4, 9, 5, 4, 0, 9, 4, 8, 0, X},
    {94, 0, 8, 3, 4, 9, 5, 6, 11, 7, X},
    {190, 0, 8, 3, 5, 10, 6, X},
    {226, 0, 4, 1, 1, 4, 11, 1, 11, 10, 11, 4, 7, X},
    {232, 2, 9, 7, 2, 7, 3, 9, 4, 7, 2, 10, 9, X},
    {170, 0, 5, 1, 0, 4, 5, 2, 7, 3, 2, 6, 7, X},
    {90, 0, 8, 3, 4, 9, 5, 6, 11, 7, 2, 10, 1, X},
};

// Applies j turns about x, then k turns about y, then l turns about z; each table is a permutation
// of the eight corners.
uint8_t RotateCorner(uint8_t n, int j, int k, int l) {
  for (int r = 0; r < j; ++r) n = R1_Tab[n];
  for (int r = 0; r < k; ++r) n = R2_Tab[n];
  for (int r = 0; r < l; ++r) n = R3_Tab[n];
  return n;
}

uint8_t RotateEdge(uint8_t e, int j, int k, int l) {
  for (int r = 0; r < j; ++r) e = R1_E_Tab[e];
  for (int r = 0; r < k; ++r) e = R2_E_Tab[e];
  for (int r = 0; r < l; ++r) e = R3_E_Tab[e];
  return e;
}

}  // namespace

void Build_MCube_Tab() {
  std::memset(Poly_Order, 0xFF, sizeof Poly_Order);
  for (const uint8_t* row : MC_15_Polys) {
    const uint8_t case_byte = row[0];
    if (case_byte == 0 || case_byte == 255) continue;
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) {
          uint8_t rotated = 0;
          for (uint8_t n = 0; n < 8; ++n)
            if (case_byte & MC_Masks[n]) rotated |= MC_Masks[RotateCorner(n, j, k, l)];
          uint8_t* target = Poly_Order[rotated];
          if (target[0] != 0xFF) continue;  // the first row and rotation to reach a case wins
          // Rows hold at most 15 edges, so the 0xFF end mark stops the copy, and the memset's 0xFF
          // closes the list.
          for (int m = 0; m < 16 && row[1 + m] != 0xFF; ++m) target[m] = RotateEdge(row[1 + m], j, k, l);
        }
  }
  Compute_Edge_Order();
}

void Compute_Edge_Order() {
  for (int c = 0; c < 256; ++c) {
    int n = 0;
    Edge_Bits[c] = 0;
    // Each edge is recorded once, at its first hit, so case 1's triangle 0, 3, 8 gives Edge_Order
    // 0, 3, 8 (MC_Order puts 0 before 3 before 8) and Edge_Bits 0x109.
    for (uint8_t m : MC_Order) {
      for (int p = 0; p < 12; ++p)
        if (Poly_Order[c][p] == m) {
          Edge_Order[c][n++] = m;
          Edge_Bits[c] |= static_cast<uint16_t>(1u << m);
          break;
        }
    }
    while (n < 16) Edge_Order[c][n++] = 0xFF;
  }
}
