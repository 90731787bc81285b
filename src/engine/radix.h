// Radix sort of (record, key) pairs by unsigned 32-bit key.
#pragma once

#include <cstdint>

struct SORT_PAIR {
  void* Record;
  uint32_t Key;
};

constexpr int kMaxSortPairs = 8000;

// Static and outside the wiped state area.
struct SORT_WORK {
  uint32_t SortCount;
  uint32_t Counts[4][256];  // how many keys have each value of each digit
  SORT_PAIR Spare[kMaxSortPairs];  // every other pass's output
  SORT_PAIR SortPairs[kMaxSortPairs];
};
extern SORT_WORK SortWork;

// Sort the first count pairs of `pairs` (SortWork.SortPairs) ascending, equal
// keys in input order.
void RadixSort(SORT_PAIR* pairs, uint32_t count);
