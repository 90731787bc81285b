#include "engine/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/pacing.h"
#include "engine/palette.h"
#include "engine/state.h"
#include "platform/pc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t BlurDistance = 1;
int32_t FrameBufferBase = 0;
int32_t RowShift = 0;
int32_t TextStride = 0;
int32_t TextStep = 0;
int32_t BlurOffsets[4] = {};
uint8_t ClearFlags[10000];

void PatchBlur() {
  const int32_t n = BlurDistance;
  BlurOffsets[0] = -n;
  BlurOffsets[1] = n;
  BlurOffsets[2] = -n * QueltBSS.ScreenW;
  BlurOffsets[3] = n * QueltBSS.ScreenW;
}

void SetScreenSize(int32_t size) {
  EngineState& s = QueltBSS;
  if (size == 0) {
    s.ScreenW = 320;
    s.ScreenH = 200;
    s.CentreX = 160.0f;
    s.CentreY = 82.0f;
    RowShift = 6;
  } else {
    s.ScreenW = 640;
    s.ScreenH = 400;
    s.CentreX = 320.0f;
    s.CentreY = 164.0f;
    RowShift = 7;
  }
  s.ScreenMaxX = s.ScreenW - 1;
  s.ScreenMaxY = s.ScreenH - 1;
  TextStride = s.ScreenW;
  TextStep = 7 * s.ScreenW - 5;
  PatchBlur();
}

void ResetVideoPalette() { ResetPalette(); }

void SetMode13() {
  pc::REGS r = {};
  r.w.ax = 0x0013;
  pc::int386(0x10, &r, &r);
  ResetVideoPalette();
}

// How many of the frame's h rows, `pitch` bytes apart from the linear frame
// buffer's start, lie in video memory: a card may list a mode whose page is
// larger than its memory, and what does not fit is not shown.
static int32_t RowsInVideoMemory(size_t pitch, size_t rowBytes, int32_t h, uint8_t** dest) {
  for (int32_t rows = h; rows > 0; rows--) {
    *dest = pc::try_linear(static_cast<uint32_t>(FrameBufferBase), pitch * (rows - 1) + rowBytes);
    if (*dest) return rows;
  }
  return 0;
}

namespace {

constexpr int64_t kGuard = sizeof QueltBSS.BackBufferGuard;
constexpr int64_t kRegion = kGuard + sizeof QueltBSS.BackBuffer;

const uint8_t* AARegion() {
  return reinterpret_cast<const uint8_t*>(&QueltBSS) + offsetof(EngineState, BackBufferGuard);
}

// One table for the whole mix: colour i's three 6-bit channels in the output
// pixel's byte lanes. Four such entries add up without a carry between
// lanes (4 x 63 = 252), so their sum is the pixel that the two tables give;
// false when an entry has bits outside its channel, which could carry.
bool PackAATable(const uint32_t* green, const uint32_t* redBlue, uint32_t* packed) {
  for (int i = 0; i < 256; i++) {
    if ((redBlue[i] & ~0x3F003F00u) != 0 || (green[i] & ~0x3F00u) != 0) return false;
    packed[i] = ((redBlue[i] >> 8) & 0x00FF00FFu) | green[i];
  }
  return true;
}

// The usual distances: each colour is looked up once, into a ring of the
// 2n + 1 rows that the output row reads (with n more pixels at either end,
// which come from the adjacent rows), and the four neighbours are then
// summed straight from it, four pixels at a time.
constexpr int32_t kRingReach = 8;
constexpr int32_t kRingWidth = 640 + 2 * kRingReach;
uint32_t AARing[2 * kRingReach + 1][kRingWidth];

void FillRingRow(const uint32_t* packed, int32_t r, int32_t w, int32_t n) {
  const uint8_t* region = AARegion();
  uint32_t* out = AARing[(r + n) % (2 * n + 1)];
  const int64_t first = kGuard + static_cast<int64_t>(r) * w - n;  // region index of out[0]
  const int64_t count = w + 2 * n;
  const int64_t a = std::clamp<int64_t>(-first, 0, count);
  const int64_t b = std::max(a, std::clamp<int64_t>(kRegion - first, 0, count));
  for (int64_t j = 0; j < a; j++) out[j] = packed[0];
  const uint8_t* p = region + first;
  for (int64_t j = a; j < b; j++) out[j] = packed[p[j]];
  for (int64_t j = b; j < count; j++) out[j] = packed[0];
}

void PresentAntialiasedRing(const uint32_t* packed, int32_t w, int32_t n, int32_t rows, uint8_t* dest, size_t pitch) {
  const int32_t slots = 2 * n + 1;
  for (int32_t r = -n; r < n; r++) FillRingRow(packed, r, w, n);
  for (int32_t y = 0; y < rows; y++) {
    FillRingRow(packed, y + n, w, n);
    const uint32_t* mid = AARing[(y + n) % slots];
    const uint32_t* up = AARing[y % slots] + n;
    const uint32_t* down = AARing[(y + 2 * n) % slots] + n;
    const uint32_t* right = mid + 2 * n;
    uint8_t* out = dest + pitch * y;
    int32_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= w; x += 4) {
      auto load = [x](const uint32_t* row) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)); };
      const __m128i sum = _mm_add_epi32(_mm_add_epi32(load(mid), load(right)), _mm_add_epi32(load(up), load(down)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), sum);
    }
#endif
    for (; x < w; x++) {
      const uint32_t pixel = mid[x] + right[x] + up[x] + down[x];
      std::memcpy(out + 4 * x, &pixel, 4);
    }
  }
}

}  // namespace

// The antialiased picture: each output pixel sums the four neighbours'
// 6-bit channels (AAGreen, AARedBlue) into an 8-bit-per-channel pixel. The
// neighbours are read from the back buffer and the zero rows before it;
// a neighbour outside both reads as colour 0.
static void PresentAntialiased(int32_t w, int32_t h, int32_t extra) {
  const uint32_t* table = CurrentAATables();
  const uint32_t* green = table;
  const uint32_t* redBlue = table + 256;
  const uint8_t* region = AARegion();
  const int64_t o0 = BlurOffsets[0], o1 = BlurOffsets[1], o2 = BlurOffsets[2], o3 = BlurOffsets[3];
  const size_t pitch = static_cast<size_t>(w + extra) * 4;
  uint8_t* dest = nullptr;
  const int32_t rows = RowsInVideoMemory(pitch, static_cast<size_t>(w) * 4, h, &dest);
  const int64_t n = o1;
  uint32_t packed[256];
  if (n >= 1 && n <= kRingReach && w + 2 * n <= kRingWidth && o0 == -n && o2 == -n * w && o3 == n * w &&
      PackAATable(green, redBlue, packed)) {
    PresentAntialiasedRing(packed, w, static_cast<int32_t>(n), rows, dest, pitch);
    return;
  }
  auto mix = [green, redBlue](uint8_t n0, uint8_t n1, uint8_t n2, uint8_t n3) {
    const uint32_t rb = redBlue[n0] + redBlue[n1] + redBlue[n2] + redBlue[n3];
    const uint32_t g = green[n0] + green[n1] + green[n2] + green[n3];
    return ((rb >> 8) & 0x00FF00FFu) | (g & 0x0000FF00u);
  };
  auto at = [region](int64_t j) -> uint8_t { return (j >= 0 && j < kRegion) ? region[j] : 0; };
  // Pixels whose four neighbours all lie in the region, [safeLo, safeHi),
  // read them without a test.
  const int64_t reach = std::max(std::max(std::llabs(o0), std::llabs(o1)), std::max(std::llabs(o2), std::llabs(o3)));
  const int64_t safeLo = reach, safeHi = kRegion - reach;
  for (int32_t y = 0; y < rows; y++) {
    uint8_t* out = dest + pitch * y;
    auto put = [out](int64_t x, uint32_t pixel) { std::memcpy(out + 4 * x, &pixel, 4); };
    const int64_t first = kGuard + static_cast<int64_t>(y) * w;
    const int64_t xa = std::clamp<int64_t>(safeLo - first, 0, w);
    const int64_t xb = std::max(xa, std::clamp<int64_t>(safeHi - first, 0, w));
    for (int64_t x = 0; x < xa; x++) {
      const int64_t i = first + x;
      put(x, mix(at(i + o0), at(i + o1), at(i + o2), at(i + o3)));
    }
    const uint8_t* p = region + first;
    for (int64_t x = xa; x < xb; x++) put(x, mix(p[x + o0], p[x + o1], p[x + o2], p[x + o3]));
    for (int64_t x = xb; x < w; x++) {
      const int64_t i = first + x;
      put(x, mix(at(i + o0), at(i + o1), at(i + o2), at(i + o3)));
    }
  }
}

// Copies the first `shown` rows of the frame to a screen whose scan lines
// are `pitch` bytes apart, zeroing the back buffer in the same pass when
// asked.
static void CopyFrame(uint8_t* src, uint8_t* dest, int32_t w, int32_t h, int32_t shown, size_t pitch, bool clear) {
  for (int32_t y = 0; y < h; y++) {
    uint8_t* line = src + static_cast<size_t>(y) * w;
    if (y < shown) std::memcpy(dest + pitch * y, line, w);
    if (clear) std::memset(line, 0, w);
  }
}

void PresentFrame() {
  EngineState& s = QueltBSS;
  const int32_t w = s.ScreenW, h = s.ScreenH;
  const int32_t frame = AnimFrameNow();
  const uint8_t f = (frame >= 0 && frame < 10000) ? ClearFlags[frame] : 1;
  const int32_t extra = s.MailboxPtr && s.MailboxPtr->ScreenOffset > 0 ? s.MailboxPtr->ScreenOffset : 0;
  if (s.AntiAliasOn == 1) {
    PresentAntialiased(w, h, extra);
    if (f != 0) std::memset(s.DrawBuffer, 0, static_cast<size_t>(w) * h);
  } else if (s.Video640 == 1) {
    const size_t pitch = static_cast<size_t>(640 + extra);
    uint8_t* dest = nullptr;
    const int32_t rows = RowsInVideoMemory(pitch, 640, 400, &dest);
    CopyFrame(s.DrawBuffer, dest, 640, 400, rows, pitch, f == 1);
    pc::REGS r = {};
    r.w.ax = 0x4F07;
    pc::int386(0x10, &r, &r);
  } else {
    uint8_t* dest = pc::linear(pc::kVgaWindow, pc::kVgaWindowSize);
    CopyFrame(s.DrawBuffer, dest, 320, 200, 200, 320, f == 1);
  }
}
