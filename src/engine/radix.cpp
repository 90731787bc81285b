// Radix sort: four stable distribution passes over 8-bit digits.
#include "engine/radix.h"

#include <cstring>
#include <utility>

SORT_WORK SortWork;

// Each pass counts its digits, so every pair lands at its place at once and
// no pair can be lost or gained; a pass whose digit all keys share would
// leave the order as it is and is skipped.
void RadixSort(SORT_PAIR* pairs, uint32_t count) {
  SORT_WORK& w = SortWork;
  if (count > kMaxSortPairs) count = kMaxSortPairs;
  w.SortCount = count;
  std::memset(w.Counts, 0, sizeof w.Counts);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = pairs[i].Key;
    for (int d = 0; d < 4; ++d) ++w.Counts[d][(key >> (8 * d)) & 0xFF];
  }
  SORT_PAIR* from = pairs;
  SORT_PAIR* to = w.Spare;
  for (int d = 0; d < 4; ++d) {
    const int shift = 8 * d;
    const uint32_t* counts = w.Counts[d];
    if (count == 0 || counts[(from[0].Key >> shift) & 0xFF] == count) continue;
    uint32_t next[256];
    uint32_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      next[b] = sum;
      sum += counts[b];
    }
    for (uint32_t i = 0; i < count; ++i) to[next[(from[i].Key >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != pairs) std::memcpy(pairs, from, sizeof(SORT_PAIR) * count);
}
