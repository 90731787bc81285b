// Backdrop panorama and window faces.
#include "engine/backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/fp.h"
#include "engine/state.h"

namespace {

// Rows (1,0,0,0), (0,0,1,0), (0,-1,0,0); only the rotation is used.
const float PanoramaAxes[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};

// Polygons drawn as windows onto the panorama, ended by -1; InitWindows marks each in WindowFaces.
const int32_t WindowFaceList[] = {
    2379, 2380, 2381, 2382, 2383, 2384, 2385, 2386, 2387, 2388, 2389, 2390, 2391, 2392, 2393,
    5247, 5248, 5249, 5250, 5251, 5252, 5253, 5254, 5255, 5256, 5257, 5258, 5259, 5260, 5261, 5262,
    5263, 5264, 5265, 5266, 5267, 5268, 5269, 5270, 5271, 5272, 5273, 5274, 5275, 5276, 5277, 5278,
    5279, 5280, 5281, 5282, 5283, 5284, 5285, 5286, 5287, 5288, 5289, 5290, 5291, 5292, -1};

// Vertical panorama offset per polygon from 5247 on.
const int32_t WindowOffsets[75] = {
    -512, -496, -294, 440,  444,  482,  298,  214,  150,  -16,  -4,   280,  -480, 132,  148,
    42,   -90,  -418, -352, 484,  -204, -458, 410,  -256, 322,  -334, 154,  72,   190,  220,
    170,  -416, 424,  280,  422,  498,  -468, 158,  400,  100,  -456, -136, -408, 280,  404,
    -272, -376, -222, 124,  140,  -144, -132, -330, 394,  -208, -64,  298,  -304, 50,   356,
    504,  364,  -108, 364,  -230, -118, -504, 162,  -150, 484,  -222, 84,   -434, 454,  -200};

// Row 0 sits after the margin and one padding row, so row -1 and the margin before it can be
// addressed.
uint8_t* ImageRow0() { return QueltBSS.BackdropStore + kBackdropRow0; }

}  // namespace

// Copies the 256x256 image from texture slot 65 (65 * 65536 bytes in) and fills the rows around
// it.
void InitBackdrop() {
  EngineState& s = QueltBSS;
  s.Backdrop = {0, 0, 0, 0, 0, 0, s.BackdropSpans};
  const uint8_t* slot = s.TextureBase + 65 * 65536;
  uint8_t* image = ImageRow0();
  std::memcpy(image, slot, 65536);
  // The padding rows, and the margins beyond them that a wide screen's copy
  // reaches past the image's corners (up to 192 bytes at 640x400): the same
  // colours, so a window there shows sky or depths, not a black notch.
  std::memset(image - 256 - kBackdropMargin, slot[0], 256 + kBackdropMargin);
  std::memset(image + 65536, slot[255 * 256], 256 + kBackdropMargin);
}

void InitWindows() {
  for (const int32_t* p = WindowFaceList; *p != -1; ++p) QueltBSS.WindowFaces[*p] = 1;
}

// With these axes X = d[0], Y = -d[2], Z = d[1]. A full turn spans 2π * 40.74366 ≈ 256 columns: d
// = (1,0,0) gives column (0 + π) * 40.74366 ≈ 128. The row is the slope times 64, so a slope of 1
// gives 64.
void DirectionToOffsets(const float* d, int32_t* out) {
  const float* m = PanoramaAxes;
  const float X = m[0] * d[0] + m[4] * d[1] + m[8] * d[2];
  const float Y = m[1] * d[0] + m[5] * d[1] + m[9] * d[2];
  const float Z = m[2] * d[0] + m[6] * d[1] + m[10] * d[2];
  const float pi = 3.1415927f;               // 0x40490FDB
  const float columnsPerRadian = 40.74366f;  // 0x4222F982
  out[0] = fp::RoundToInt((std::atan2(Z, X) + pi) * columnsPerRadian);
  out[1] = fp::RoundToInt(Y / std::sqrt(X * X + Z * Z) * 64.0f);
}

void AimBackdrop() { DirectionToOffsets(QueltBSS.CamForward, QueltBSS.BackdropAim); }

void SetBackdropOffsets() {
  EngineState& s = QueltBSS;
  // The column wraps into 0..255, then is centred: (256 - 320) / 2 = -32 at 320 wide, -192 at 640.
  // Aim 128 at 320 wide gives XOff 96. YOff is summed unsigned so it wraps rather than
  // overflowing.
  s.Backdrop.XOff = ((s.BackdropAim[0] + s.Backdrop.XAdd) & 255) + (256 - s.ScreenW) / 2;
  s.Backdrop.YOff = static_cast<int32_t>(static_cast<uint32_t>(s.BackdropAim[1]) +
                                         static_cast<uint32_t>(s.Backdrop.YAdd) +
                                         static_cast<uint32_t>((256 - s.ScreenH) / 2));
}

void DrawWindowFace(uint32_t face) {
  EngineState& s = QueltBSS;
  // Only faces 5247 to 5321 take an offset, shifted right 3 (face 5247: -512 >> 3 = -64); all
  // others use 0.
  s.Backdrop.YAdd = face > 5000 && face - 5247 < 75 ? WindowOffsets[face - 5247] >> 3 : 0;
  SetBackdropOffsets();
  // The corners beyond the window list's room are dropped.
  const uint32_t n = std::min<uint32_t>(ClipEntryCount(s.CurrentEntry), kWindowCorners);
  s.WindowPoly[0] = static_cast<int32_t>(n);
  for (uint32_t k = 0; k < n; ++k)
    s.WindowPoly[1 + k] = static_cast<int32_t>(CornerVertex(ClipEntryCorner(s.CurrentEntry, k)));
  // The first corner repeated after the last lets ScanWindow read edge i as corners i and i + 1,
  // closing the loop.
  s.WindowPoly[1 + n] = s.WindowPoly[1];
  DrawBackdrop(&s.Backdrop);
}

// Walks each edge of WindowPoly and records, per screen row, its x in 16.16 fixed point. Edges
// running up the screen are flipped and fill the second value. YMin and YMax come from each edge's
// start corner, so every corner is counted once.
void ScanWindow() {
  EngineState& s = QueltBSS;
  const int32_t H = s.ScreenH;
  int32_t ymin = H, ymax = -1;
  const int32_t n = s.WindowPoly[0];
  for (int32_t i = 0; i < n; ++i) {
    const PROJ_VERTEX& p1 = s.ProjVertices[s.WindowPoly[1 + i]];
    const PROJ_VERTEX& p2 = s.ProjVertices[s.WindowPoly[2 + i]];
    int32_t xt = fp::RoundToInt(p1.sx), yt = fp::RoundToInt(p1.sy);
    int32_t xb = fp::RoundToInt(p2.sx), yb = fp::RoundToInt(p2.sy);
    ymin = std::min(ymin, yt);
    ymax = std::max(ymax, yt);
    int side = 0;  // edges running down the screen fill the first value
    if (yt > yb) {
      std::swap(xt, xb);
      std::swap(yt, yb);
      side = 1;
    }
    // Edges wholly off screen are skipped, and so are horizontal ones, whose slope would divide by
    // zero.
    if (yt >= H || yb < 0 || yt == yb) continue;
    // The x change is shifted into 16.16 through unsigned, then divided by the row count in 64
    // bits: from (10,0) to (20,10) the slope is 65536, one pixel per row.
    const int32_t slope = static_cast<int32_t>(
        static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(xb - xt) << 16)) /
        (static_cast<int64_t>(yb) - yt));
    int32_t row = yt, x = xt;
    // For an edge starting above the screen, x at row 0 is stepped from one end with wrapping
    // 32-bit products. For yt = -4, yb = 10, xt = 0, xb = 14: a = 4 and b = 11, so x = 14 - 10 =
    // 4.
    if (yt < 0) {
      const int32_t a = -yt, b = yb + 1;
      const auto mul = [](int32_t p, int32_t q) {
        return static_cast<int32_t>(static_cast<uint32_t>(p) * static_cast<uint32_t>(q));
      };
      x = a >= b ? xt + (mul(a, slope) >> 16) : xb - (mul(b - 1, slope) >> 16);
      row = 0;
    }
    // The added half pixel makes the later >> 16 round to nearest.
    uint32_t v = (static_cast<uint32_t>(x) << 16) + 32768;
    const int32_t last = std::min(yb, H - 1);
    for (; row <= last; ++row, v += static_cast<uint32_t>(slope))
      s.BackdropSpans[row][side] = static_cast<int32_t>(v);
  }
  s.Backdrop.YMin = ymin;
  // YMax is exclusive in DrawBackdrop, hence the clamp to H rather than H - 1.
  s.Backdrop.YMax = std::min(ymax, H);
}

// Each row between YMin and YMax copies its span from panorama row y + YOff, starting at column
// XOff + l. Rows whose span is empty or off screen are skipped.
void DrawBackdrop(BACKDROP* bd) {
  ScanWindow();
  EngineState& s = QueltBSS;
  if (bd->YMin >= s.ScreenH) return;
  const uint8_t* image = ImageRow0();
  for (int32_t y = std::max(bd->YMin, 0); y < bd->YMax; ++y) {
    const int32_t L = bd->Spans[y][0], R = bd->Spans[y][1];
    if (L > R || R < 0 || (L >> 16) >= s.ScreenW) continue;
    const int32_t l = std::max(L >> 16, 0);
    const int32_t r = std::min(R >> 16, s.ScreenW - 1);
    // The clamp to -1..255 sends rows beyond the image to the padding rows that InitBackdrop
    // fills.
    const int32_t ir = static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + bd->YOff, -1, 255));
    std::memcpy(s.BackBuffer + y * s.ScreenW + l, image + ir * 256 + bd->XOff + l, r - l + 1);
  }
}
