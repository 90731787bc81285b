// Radix sort: four stable distribution passes over 8-bit digits.
#include "engine/radix.h"

#include "platform/pc.h"

SORT_WORK SortWork;

void RadixSort(SORT_PAIR* pairs, uint32_t count) {
  SORT_WORK& w = SortWork;
  if (count > kMaxSortPairs) count = kMaxSortPairs;  // the node pool's size
  w.SortCount = count;
  for (int shift = 0; shift < 32; shift += 8) {
    for (int b = 0; b < 256; ++b) w.Tails[b] = w.Heads[b] = -1;
    // Distribute, appending to each bucket in input order.
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t n = static_cast<int32_t>(i);
      w.Nodes[i] = {pairs[i].Record, pairs[i].Key, 0};
      const uint32_t b = (pairs[i].Key >> shift) & 0xFF;
      if (w.Tails[b] == -1)
        w.Heads[b] = n;
      else
        w.Nodes[w.Tails[b]].Next = n;
      w.Tails[b] = n;
    }
    // Gather, each bucket head to tail.
    uint32_t written = 0;
    for (int b = 0; b < 256; ++b) {
      if (w.Heads[b] == -1) continue;
      for (int32_t n = w.Heads[b];; n = w.Nodes[n].Next) {
        pairs[written++] = {w.Nodes[n].Record, w.Nodes[n].Key};
        if (w.Nodes[n].Next == 0) break;
      }
    }
    if (written != w.SortCount) {
      // Visible alarm: colour 0 green.
      pc::outp(0x3C8, 0);
      pc::outp(0x3C9, 0);
      pc::outp(0x3C9, 60);
      pc::outp(0x3C9, 0);
    }
  }
}
