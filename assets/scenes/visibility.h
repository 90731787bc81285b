// Polygon-identity rendering from each tick's camera, as the engine projects
// and clips, and the visible sets that the visibility stream plays.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model.h"

namespace scenes {

struct SkipRange {
  int poly;  // scene-wide number (in the scene's current order)
  int first, last;  // animation frames, inclusive
};

struct TickVisible {
  std::vector<int> polys;   // sorted
  std::vector<int> pixels;  // pixel count of each
  std::vector<int> edge;    // sorted: faces seen only just past the screen's edges
};

// The camera and object keys of a tick: part one plays frame t/2 on even
// ticks and the mean of frames t/2 and t/2 + 1 on odd ones.
Key TickKey(const std::vector<Key>& keys, int tick, bool halfRate);

// Ticks [first, last] rendered at 320x200; with `fine`, also the faces that
// only 640x400 shows (with no pixels), and in `edge` those seen only within a
// pixel past the screen's edges.
std::vector<TickVisible> RenderTicks(const Scene& s, int first, int last, bool halfRate,
                                     const std::vector<SkipRange>& skips, bool fine = false);

// Renders one tick into an id buffer (320x200 times `scale`, -1 = background) and a depth
// buffer of 1/z; used by the preview too. A `margin` widens the buffers by
// that many pixels on every side, the screen's pixels shifted by it.
// See-through (masked) faces do not hide what lies behind them: they are left
// out of the buffers and listed in `seen` with their pixel counts.
void RenderIds(const Scene& s, int tick, bool halfRate, const std::vector<SkipRange>& skips,
               std::vector<int>* ids, std::vector<float>* invz,
               std::vector<std::pair<int, int>>* seen = nullptr, int scale = 1, int margin = 0);

}  // namespace scenes
