// The intro's work area and its small memory helpers.
#include <cstring>

#include "intro/intro.h"

// Static, so it is zero at program start: the intro reads parts of it (the
// back buffer's top rows, the fire buffers' spare rows) without writing them.
alignas(64) uint8_t PaletteVaretumi[kWorkAreaSize];
IntroPointers IntroBuffers;
IntroTimelinePointers IntroTimeline;
IntroStatics Intro;

namespace {
// Buffer sizes in IntroPointers field order, each buffer starting where the last ends: 163840 is
// two 81920-byte fire buffers, 643200 is 2010 x 160 slope pairs, and 2048000 is 8 x 64000
// four-byte offsets.
constexpr size_t kSizes[13] = {768,    3072,    3072,   64000,  64000,   163840, 196608,
                               2048,   2048,    512000, 643200, 2048000, kGenCodeSize};
// These tie the byte sizes to the element types the pointers are cast to: 8-byte cells for 64000
// pixels, and 8-byte points, 256 per path.
static_assert(sizeof(ScreenDescriptorCell) * kScreenPixels == 512000);
static_assert(sizeof(PemaxoCell) * 256 == 2048);
constexpr size_t Total() {
  size_t s = 0;
  for (size_t v : kSizes) s += v;
  return s;
}
// Keeps the carving from running past the static block.
static_assert(Total() == kWorkAreaSize);
}  // namespace

// Only base's own alignment holds: each pointer is base plus the sum of the earlier sizes, so
// PLogic lands at base + 6912.
void InitMyBSS(uint8_t* base) {
  uint8_t* p[13];
  for (int i = 0; i < 13; ++i) {
    p[i] = base;
    base += kSizes[i];
  }
  IntroBuffers.PPaletteVaretumi = p[0];
  IntroBuffers.PNewPalette = reinterpret_cast<float*>(p[1]);
  IntroBuffers.PNewHilitePalette = reinterpret_cast<float*>(p[2]);
  IntroBuffers.PLogic = p[3];
  IntroBuffers.PBackground = p[4];
  IntroBuffers.PTextures = p[5];
  IntroBuffers.POldLightTable = p[6];
  IntroBuffers.PSourcePath = reinterpret_cast<PemaxoCell*>(p[7]);
  IntroBuffers.PDestPath = reinterpret_cast<PemaxoCell*>(p[8]);
  IntroBuffers.PScreenDescriptor = reinterpret_cast<ScreenDescriptorCell*>(p[9]);
  IntroBuffers.PBumpFresque = reinterpret_cast<int8_t*>(p[10]);
  IntroBuffers.POffsetTable = reinterpret_cast<uint32_t*>(p[11]);
  IntroBuffers.PGenCode = p[12];
}

// Needs InitMyBSS first; PNewPalette, PNewHilitePalette and PTextures get no copy here.
void ConvertPointers() {
  IntroTimeline.PPLogic = IntroBuffers.PLogic;
  IntroTimeline.PPSourcePath = IntroBuffers.PSourcePath;
  IntroTimeline.PPDestPath = IntroBuffers.PDestPath;
  IntroTimeline.PPOffsetTable = IntroBuffers.POffsetTable;
  IntroTimeline.PPBumpFresque = IntroBuffers.PBumpFresque;
  IntroTimeline.PPPaletteVaretumi = IntroBuffers.PPaletteVaretumi;
  IntroTimeline.PPBackground = IntroBuffers.PBackground;
  IntroTimeline.PPOldLightTable = IntroBuffers.POldLightTable;
  IntroTimeline.PPGenCode = IntroBuffers.PGenCode;
  IntroTimeline.PPScreenDescriptor = IntroBuffers.PScreenDescriptor;
}

// Takes the source first, unlike memmove; overlapping ranges are allowed.
void MemCopy(const void* source, void* destination, size_t count) {
  std::memmove(destination, source, count);
}

// Fills with 0xFF, not zero.
void MemClear(void* destination, size_t count) { std::memset(destination, 0xFF, count); }
