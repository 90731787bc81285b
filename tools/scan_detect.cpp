#include "scan_detect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace scan {

void Box::add(int x, int y) {
  if (empty()) {
    x0 = x1 = x;
    y0 = y1 = y;
    return;
  }
  x0 = std::min(x0, x), x1 = std::max(x1, x);
  y0 = std::min(y0, y), y1 = std::max(y1, y);
}

void Box::add(const Box& b) {
  if (b.empty()) return;
  add(b.x0, b.y0);
  add(b.x1, b.y1);
}

Holes FindHoles(const uint8_t* index, int w, int h) {
  Holes holes;
  const int cw = w - 1, ch = h - 1;  // the last column and row are never drawn
  if (cw <= 0 || ch <= 0) return holes;
  std::vector<uint8_t> seen;
  std::vector<int> stack;
  for (int y = 0; y < ch; y++) {
    const uint8_t* row = index + static_cast<size_t>(y) * w;
    if (!std::memchr(row, 0, cw)) continue;
    if (seen.empty()) seen.assign(static_cast<size_t>(cw) * ch, 0);
    for (int x = 0; x < cw; x++) {
      if (row[x] != 0 || seen[static_cast<size_t>(y) * cw + x]) continue;
      int64_t area = 0;
      seen[static_cast<size_t>(y) * cw + x] = 1;
      stack.push_back(y * cw + x);
      while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const int px = p % cw, py = p / cw;
        area++;
        holes.box.add(px, py);
        const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
        for (const auto& n : next) {
          if (n[0] < 0 || n[0] >= cw || n[1] < 0 || n[1] >= ch) continue;
          const size_t q = static_cast<size_t>(n[1]) * cw + n[0];
          if (seen[q] || index[static_cast<size_t>(n[1]) * w + n[0]] != 0) continue;
          seen[q] = 1;
          stack.push_back(static_cast<int>(q));
        }
      }
      holes.pixels += area;
      holes.blobs++;
      holes.largest = std::max(holes.largest, area);
    }
  }
  return holes;
}

Pop FindPop(const uint32_t* before, const uint32_t* mid, const uint32_t* after, int w, int h) {
  Pop pop;
  if (w < 3 || h < 3) return pop;
  const size_t n = static_cast<size_t>(w) * h;
  // Called for every tick of the show: the work buffers stay.
  static thread_local std::vector<uint8_t> mask, solid;
  mask.resize(n);
  uint8_t any = 0;
  size_t i = 0;
  // Four pixels at a time: a byte's distance is max - min; a pixel differs
  // when one of its bytes lies more than a step apart.
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  typedef uint32_t Words4 __attribute__((vector_size(16)));
  auto far = [](Bytes16 a, Bytes16 b) {
    const Bytes16 d = (a > b) ? Bytes16(a - b) : Bytes16(b - a);
    return reinterpret_cast<Words4>(Bytes16(d > kColourStep)) != 0;
  };
  for (; i + 4 <= n; i += 4) {
    Bytes16 b, m, a;
    std::memcpy(&b, before + i, 16);
    std::memcpy(&m, mid + i, 16);
    std::memcpy(&a, after + i, 16);
    const auto popped = far(b, m) & far(m, a) & ~far(b, a);
    for (int k = 0; k < 4; k++) {
      mask[i + k] = popped[k] != 0;
      any |= mask[i + k];
    }
  }
  for (; i < n; i++) {
    mask[i] = Differ(before[i], mid[i]) & Differ(mid[i], after[i]) & !Differ(before[i], after[i]);
    any |= mask[i];
  }
  if (!any) return pop;
  // The solid part: pixels whose eight neighbours are pop pixels too.
  solid.assign(n, 0);
  any = false;
  for (int y = 1; y < h - 1; y++)
    for (int x = 1; x < w - 1; x++) {
      if (!mask[static_cast<size_t>(y) * w + x]) continue;
      bool all = true;
      for (int dy = -1; dy <= 1 && all; dy++)
        for (int dx = -1; dx <= 1 && all; dx++) all = mask[static_cast<size_t>(y + dy) * w + x + dx] != 0;
      if (all) solid[static_cast<size_t>(y) * w + x] = 1, any = 1;
    }
  if (!any) return pop;
  // A feature that moves more than its own width in a tick also lands on
  // pixels for one tick only, but the places it left and reaches change from
  // the tick before to the tick after, about twice its area. So each
  // 8-connected group of solid pixels counts only when, around it, no more
  // pixels change from `before` to `after` than there are pop pixels. (A
  // painting missing for one tick while the camera pans over a stone wall
  // comes to about 0.9, a carpet's stripes rushing past at 1.1 to 2.)
  const int margin = std::max(w, h) / kPopMarginDivisor;
  std::vector<int> stack;
  for (size_t start = 0; start < n; start++) {
    if (solid[start] != 1) continue;
    int64_t area = 0;
    Box box;
    solid[start] = 2;
    stack.push_back(static_cast<int>(start));
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int px = p % w, py = p / w;
      area++;
      box.add(px, py);
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int qx = px + dx, qy = py + dy;
          if (qx < 0 || qx >= w || qy < 0 || qy >= h) continue;
          const size_t q = static_cast<size_t>(qy) * w + qx;
          if (solid[q] == 1) solid[q] = 2, stack.push_back(static_cast<int>(q));
        }
    }
    const int x0 = std::max(0, box.x0 - margin), x1 = std::min(w - 1, box.x1 + margin);
    const int y0 = std::max(0, box.y0 - margin), y1 = std::min(h - 1, box.y1 + margin);
    int64_t moved = 0, popped = 0;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (mask[i])
          popped++;
        else
          moved += Differ(before[i], after[i]);
      }
    if (static_cast<double>(moved) > kPopMovedRatio * static_cast<double>(popped)) continue;
    pop.area += area;
    pop.box.add(box);
  }
  return pop;
}

double ChangedShare(const uint32_t* a, const uint32_t* b, int64_t n) {
  if (n <= 0) return 0;
  int64_t changed = 0;
  for (int64_t i = 0; i < n; i++) changed += Differ(a[i], b[i]) ? 1 : 0;
  return static_cast<double>(changed) / static_cast<double>(n);
}

double MovingShare(const uint32_t* a, const uint32_t* b, int64_t n) {
  if (n <= 0) return 0;
  constexpr int kStep = 24;
  int64_t moving = 0;
  for (int64_t i = 0; i < n; i++) {
    int most = 0;
    for (int shift : {16, 8, 0})
      most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
    moving += most > kStep;
  }
  return static_cast<double>(moving) / static_cast<double>(n);
}

int64_t BlackPixels(const uint32_t* rgb, int64_t n) {
  int64_t black = 0;
  for (int64_t i = 0; i < n; i++) black += (rgb[i] & 0xFFFFFF) == 0;
  return black;
}

int64_t ColourPixels(const uint8_t* index, int64_t n, int lo, int hi) {
  int64_t count = 0;
  for (int64_t i = 0; i < n; i++) count += index[i] >= lo && index[i] <= hi;
  return count;
}

}  // namespace scan
