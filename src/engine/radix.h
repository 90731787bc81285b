// Radix sort of (record, key) pairs by unsigned 32-bit key.
#pragma once

#include <cstdint>

struct SORT_PAIR {
  void* Record;
  uint32_t Key;
};

struct SORT_NODE {
  void* Record;
  uint32_t Key;
  int32_t Next;  // 0 ends a bucket: node 0 always heads its own
};

constexpr int kMaxSortPairs = 8000;

// Static and outside the wiped state area.
struct SORT_WORK {
  uint32_t SortCount;
  int32_t Tails[256];
  int32_t Heads[256];
  SORT_NODE Nodes[kMaxSortPairs];
  SORT_PAIR SortPairs[kMaxSortPairs];
};
extern SORT_WORK SortWork;

// Sort the first count pairs of `pairs` (SortWork.SortPairs) ascending, equal
// keys in input order. A pass that loses or gains a pair turns DAC colour 0
// green.
void RadixSort(SORT_PAIR* pairs, uint32_t count);
