// The beams: outlines sampled, thrown outward, and rasterised into per-pixel
// layer lists of fire-texture offsets.
#include <cstring>
#include <string>

#include "common/fp.h"
#include "intro/intro.h"

namespace {

// These read through memcpy, so the input records need no alignment.
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// NewFaceCell fields the paths use.
uint32_t PathFirstVertex(int i) { return ReadU32(Intro.PathRecords + i * 28); }
// Each path record is 28 bytes: first vertex index at offset 0, vertex count at 4, length as a
// float at 12.
float PathLength(int i) { return ReadF32(Intro.PathRecords + i * 28 + 12); }

// A 12-byte vertex record; BuildBeams uses Distance as the length of the segment from this vertex
// to the next.
struct PathVertex {
  int32_t x, y;
  float Distance;
};
PathVertex VertexAt(uint32_t v) {
  const uint8_t* p = Intro.VertexRecords + size_t{v} * 12;
  return {ReadI32(p), ReadI32(p + 4), ReadF32(p + 8)};
}

// Valid only for rows kEdgeTableLow to kEdgeTableHigh; writers check InEdgeTable first.
int32_t& EdgeA(int y) { return Intro.EdgeA[y - kEdgeTableLow]; }
int32_t& EdgeB(int y) { return Intro.EdgeB[y - kEdgeTableLow]; }
bool InEdgeTable(int y) { return y >= kEdgeTableLow && y <= kEdgeTableHigh; }

// A neighbouring texel (within one, or exactly 128 apart) of the newest layer.
bool NearByte(uint32_t last, uint32_t value, int shift) {
  // Example: bytes 0x10 and 0x11 give -1, near; 0x00 and 0x80 give -128, near; 0x00 and 0x02 give
  // -2, not near.
  const int8_t d = static_cast<int8_t>(uint8_t(((last >> shift) & 0xFF) - ((value >> shift) & 0xFF)));
  return d == -1 || d == 0 || d == 1 || d == -128;
}

}  // namespace

// polygon[0] is the vertex count c, followed by c (x, y) pairs. The buffer needs room for one more
// pair, which receives a copy of the first to close the outline. Each covered pixel gets value as
// a new layer.
void DrawPoly(uint16_t* polygon, ScreenDescriptorCell* descriptors, uint32_t value) {
  const int c = polygon[0];
  int16_t low = 20000, high = -20000;
  for (int i = 0; i < c; ++i) {
    const int16_t y = static_cast<int16_t>(polygon[2 + i * 2]);
    if (y < low) low = y;
    if (y > high) high = y;
  }
  // Wholly above or below the 200 rows: nothing is drawn, and FirstRow and LastRow keep their
  // previous values.
  if (low > 199 || high < 0) return;
  Intro.FirstRow = low < 0 ? 0 : low;
  Intro.LastRow = high > 199 ? 199 : high;

  polygon[1 + c * 2] = polygon[1];
  polygon[2 + c * 2] = polygon[2];
  for (int e = 0; e < c; ++e) {
    const int16_t x1 = static_cast<int16_t>(polygon[1 + e * 2]);
    const int16_t y1 = static_cast<int16_t>(polygon[2 + e * 2]);
    const int16_t x2 = static_cast<int16_t>(polygon[3 + e * 2]);
    const int16_t y2 = static_cast<int16_t>(polygon[4 + e * 2]);
    if (y1 == y2) continue;
    const int32_t dx = static_cast<int16_t>(uint16_t(x1 - x2));
    // The x step per row in 16.16 fixed point. Example: (10,5) to (20,0) gives dx -10 and slope
    // -2<<16; walking y down from 5 subtracts it, so x is 12 at row 4 and 20 at row 0.
    const int32_t slope = static_cast<int32_t>(uint32_t(dx) << 16) / (int32_t(y1) - int32_t(y2));
    const uint32_t start = uint32_t(int32_t(x1)) << 16;
    // Rows outside the table are not kept; the built-in beams stay inside it.
    if (y1 > y2) {
      // Edges whose y falls fill EdgeA and edges whose y rises fill EdgeB, so each row of a convex
      // outline gets one crossing of each.
      uint32_t a = start;
      if (InEdgeTable(y1)) EdgeA(y1) = int32_t(a);
      for (int y = y1 - 1; y >= y2; --y) {
        a -= uint32_t(slope);
        if (InEdgeTable(y)) EdgeA(y) = int32_t(a);
      }
    } else {
      uint32_t b = start;
      if (InEdgeTable(y1)) EdgeB(y1) = int32_t(b);
      for (int y = y1 + 1; y <= y2; ++y) {
        b += uint32_t(slope);
        if (InEdgeTable(y)) EdgeB(y) = int32_t(b);
      }
    }
  }

  // A pixel's layers lie kScreenPixels apart in the offset table: Pointer starts at the pixel's
  // index and moves one screen further per layer.
  uint32_t* offsets = IntroBuffers.POffsetTable;
  for (int y = Intro.FirstRow; y <= Intro.LastRow; ++y) {
    uint16_t ua = uint16_t(uint32_t(EdgeA(y)) >> 16), ub = uint16_t(uint32_t(EdgeB(y)) >> 16);
    // Ordered as unsigned: a span with one negative end sorts that end last
    // and is then skipped whole.
    if (ua > ub) {
      const uint16_t t = ua;
      ua = ub;
      ub = t;
    }
    int16_t a = static_cast<int16_t>(ua), b = static_cast<int16_t>(ub);
    if (a > 319) continue;
    if (a < 0) a = 0;
    if (b < 0) continue;
    if (b > 319) b = 319;
    if (b < a) continue;
    ScreenDescriptorCell* cell = descriptors + y * 320 + a;
    for (int x = a; x <= b; ++x, ++cell) {
      if (cell->Counter > 0) {
        // The entry one screen back from Pointer is the pixel's newest layer.
        const uint32_t last = offsets[cell->Pointer - kScreenPixels];
        // A value on the same high half whose low or second byte is next to the newest layer's is
        // not added again.
        if ((last >> 16) == (value >> 16) && (NearByte(last, value, 0) || NearByte(last, value, 8)))
          continue;
      }
      // Eight layers is all the offset table holds.
      if (cell->Counter >= kLayers) continue;
      offsets[cell->Pointer] = value;
      cell->Counter += 1;
      cell->Pointer += kScreenPixels;
    }
  }
}

// Samples each path into at most 256 points and throws each one eight times as far from (160,130).
// It then draws 256 quads outward between every pair of neighbouring samples. Each quad's value is
// z*256 plus x plus the path's predefined offset.
void BuildBeams() {
  const int paths = Intro.PathsAmount;
  float maxLength = 0.0f;
  for (int i = 0; i < paths; ++i)
    if (PathLength(i) > maxLength) maxLength = PathLength(i);

  PemaxoCell* source = IntroTimeline.PPSourcePath;
  PemaxoCell* dest = IntroTimeline.PPDestPath;
  uint16_t* polygon = Intro.Polygon;
  ScreenDescriptorCell* cells = IntroTimeline.PPScreenDescriptor;
  for (int i = 0; i < paths; ++i) {
    const float length = PathLength(i);
    const uint32_t first = PathFirstVertex(i);
    // The longest path gets 256 samples and the others get a share in proportion. Example:
    // maxLength 400 and length 100 give n 64 and step 1.5625.
    const int32_t n = fp::TruncToInt(length * 256.0f / maxLength);
    const float step = length / static_cast<float>(n);
    float distance = 0.0f;
    uint32_t r = 0;
    float next = VertexAt(first).Distance;
    for (int32_t j = 0; j < n && j < 256; ++j) {
      const PathVertex a = VertexAt(first + r), b = VertexAt(first + r + 1);
      // Linear interpolation along the current segment, distance being how far into it; once it
      // passes the segment length, the remainder carries into the next one.
      const float sx = static_cast<float>(b.x - a.x) * distance / next + static_cast<float>(a.x);
      const float sy = static_cast<float>(b.y - a.y) * distance / next + static_cast<float>(a.y);
      source[j] = {sx, sy};
      dest[j] = {(sx - 160.0f) * 8.0f + 160.0f, (sy - 130.0f) * 8.0f + 130.0f};
      distance += step;
      if (distance > next) {
        distance -= next;
        r += 1;
        next = VertexAt(first + r).Distance;
      }
    }
    auto corner = [&](int k, int t, uint16_t* out) {
      // t/256 of the way from source to destination: t 0 lies on the outline, t 256 on the thrown
      // point.
      const float px = (dest[k].x - source[k].x) * static_cast<float>(t) * 0.00390625f + source[k].x;
      const float py = (dest[k].y - source[k].y) * static_cast<float>(t) * 0.00390625f + source[k].y;
      out[0] = static_cast<uint16_t>(fp::TruncToInt(px));
      out[1] = static_cast<uint16_t>(fp::TruncToInt(py));
    };
    // Corners (x,z), (x,z+1), (x+1,z+1), (x+1,z) make one quad between neighbouring samples and
    // neighbouring steps outward.
    for (int32_t x = 0; x + 1 < n && x + 1 < 256; ++x) {
      for (int z = 0; z < 256; ++z) {
        corner(x, z, polygon + 1);
        corner(x, z + 1, polygon + 3);
        corner(x + 1, z + 1, polygon + 5);
        corner(x + 1, z, polygon + 7);
        DrawPoly(polygon, cells, uint32_t(z) * 256 + Intro.PredefinedOffset[i] + uint32_t(x));
      }
    }
  }
}

void BuildBeamLayers(const uint8_t* input) {
  Intro.PathsAmount = static_cast<int32_t>(ReadU32(input));
  Intro.PathRecords = input + 8;
  Intro.VertexRecords = input + ReadU32(input + 4);
  ScreenDescriptorCell* cells = IntroTimeline.PPScreenDescriptor;
  // Every pixel starts with no layers and its Pointer at its own index.
  for (int p = 0; p < kScreenPixels; ++p) cells[p] = {0, uint32_t(p)};
  // Every beam polygon is a quad.
  Intro.Polygon[0] = 4;
  BuildBeams();
}

// Returns an empty string when the data is usable, else a sentence naming the first problem. Only
// after the head, path and vertex checks pass does it reset the intro state, build the layers and
// measure the generated beam program against its buffer.
std::string BeamInputProblem(const uint8_t* input, size_t size) {
  constexpr uint32_t kMaxPaths = sizeof(Intro.PredefinedOffset) / sizeof(Intro.PredefinedOffset[0]);
  if (size < 8) return "the path data is shorter than its 8-byte head";
  const uint32_t paths = ReadU32(input), vertices = ReadU32(input + 4);
  if (paths > kMaxPaths) return std::to_string(paths) + " paths, more than the " + std::to_string(kMaxPaths) + " the intro has offsets for";
  // Sums are taken in 64 bits, so a huge count or index cannot wrap past the size check.
  if (8 + 28 * uint64_t(paths) > size) return "the path records run past the end of the data";
  for (uint32_t i = 0; i < paths; ++i) {
    const uint64_t first = ReadU32(input + 8 + 28 * i), amount = ReadU32(input + 8 + 28 * i + 4);
    // BuildBeams reads vertex r+1 alongside vertex r, so each path needs at least two.
    if (amount < 2) return "path " + std::to_string(i) + " has fewer than two vertices";
    // vertices is the byte offset of the vertex records; the path needs first+amount records of 12
    // bytes from there.
    if (vertices + 12 * (first + amount) > size) return "the vertices of path " + std::to_string(i) + " run past the end of the data";
  }
  InitMyBSS(PaletteVaretumi);
  ConvertPointers();
  BuildBeamLayers(input);
  const size_t length = BeamProgramLength(IntroTimeline.PPScreenDescriptor);
  if (length > kGenCodeSize)
    return "the beams need a program of " + std::to_string(length) + " bytes, more than the " +
           std::to_string(kGenCodeSize) + " bytes of its code buffer";
  return {};
}
