/*
 * Reads a chunked scene file and renders each `step`-th animation frame into a 320x200 RGB image.
 * Parse checks the PLAY header and the CAMS, MSH2 and ANIM chunks, then records where vertices,
 * polygons, corners and every track's per-frame key sit in the file. RenderScene reads floats
 * straight from those offsets, so the file buffer must outlive the call. A separate visibility
 * stream is consumed tick by tick, and its flags accumulate across frames. Each frame then
 * transforms the objects into camera space, clips them at the near plane, projects them, fan-fills
 * them with a 1/z depth test and expands the frame's 6-bit palette.
 */
#include "scene_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int W = 320, H = 200;

// Little-endian reads that give the same result on any host; the caller must have checked that the
// bytes are inside the buffer.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float F32(const uint8_t* p) {
  uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// The engine's chunk search: every fourth byte first, then every byte.
long FindChunk(const uint8_t* f, size_t n, const char* tag) {
  for (size_t i = 0; i + 4 <= n; i += 4)
    if (std::memcmp(f + i, tag, 4) == 0) return long(i);
  for (size_t i = 0; i + 4 <= n; ++i)
    if (std::memcmp(f + i, tag, 4) == 0) return long(i);
  return -1;
}

// Record read from MSH2: first vertex and vertex count, then first polygon and polygon count.
struct Object {
  uint32_t v0, vn, p0, pn;
};

// verts, polys and corners are absolute file offsets. The counts are the highest index any object
// or polygon reaches plus one, not counts stored in the file.
struct Scene {
  const uint8_t* f = nullptr;
  size_t n = 0;
  size_t verts = 0, polys = 0, corners = 0;
  size_t vertCount = 0, polyCount = 0, cornerCount = 0;
  std::vector<Object> objects;
  int camTrack = 0, axesTrack = 0;
  uint32_t frames = 0;
  std::vector<int> objectTracks;
  std::vector<std::vector<uint32_t>> keys;  // per track, per frame: key offset in the file
};

bool Parse(const uint8_t* f, size_t n, Scene& s, std::string& err) {
  s.f = f;
  s.n = n;
  // `return err = ..., false` sets the message and returns false. Every check below comes before
  // the reads it bounds.
  if (n < 12 || std::memcmp(f, "PLAY", 4) != 0) return err = "no PLAY header", false;
  long cams = FindChunk(f, n, "CAMS"), msh = FindChunk(f, n, "MSH2"), anim = FindChunk(f, n, "ANIM");
  if (cams < 0 || msh < 0 || anim < 0) return err = "missing CAMS, MSH2 or ANIM", false;
  if (size_t(cams) + 16 > n || U32(f + cams + 8) != 1) return err = "CAMS must list one camera", false;
  s.axesTrack = U16(f + cams + 12);
  s.camTrack = U16(f + cams + 14);
  if (size_t(msh) + 24 > n) return err = "MSH2 cut short", false;
  uint32_t count = U32(f + msh + 8);
  // Object records are 104 bytes from msh+24. For example, 3 objects need msh+24+312 <= n.
  if (count == 0 || count > 64 || size_t(msh) + 24 + 104 * count > n) return err = "bad object count", false;
  s.verts = size_t(msh) + U32(f + msh + 12);
  s.polys = size_t(msh) + U32(f + msh + 16);
  s.corners = size_t(msh) + U32(f + msh + 20);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* o = f + msh + 24 + 104 * i;
    // Fields sit at record offsets 84 (u32), 88 (u16), 90 (u32) and 94 (u16).
    Object ob{U32(o + 84), U16(o + 88), U32(o + 90), U16(o + 94)};
    s.objects.push_back(ob);
    // Ranges may overlap or leave gaps. Objects at 0..99 and 50..199 give vertCount 200.
    s.vertCount = std::max<size_t>(s.vertCount, ob.v0 + ob.vn);
    s.polyCount = std::max<size_t>(s.polyCount, ob.p0 + ob.pn);
  }
  // A vertex is 12 bytes (three floats), a polygon 28 and a corner 24.
  if (s.verts + 12 * s.vertCount > n || s.polys + 28 * s.polyCount > n) return err = "mesh arrays outside the file", false;
  for (size_t p = 0; p < s.polyCount; ++p) {
    const uint8_t* r = f + s.polys + 28 * p;
    s.cornerCount = std::max<size_t>(s.cornerCount, size_t(U32(r)) + U32(r + 4));
  }
  if (s.corners + 24 * s.cornerCount > n) return err = "corners outside the file", false;
  // Every corner's vertex is checked here, so RenderScene can index `cam` by it without further
  // checks.
  for (size_t c = 0; c < s.cornerCount; ++c)
    if (U32(f + s.corners + 24 * c) >= s.vertCount) return err = "corner names a missing vertex", false;
  // Animation: packed streams or plain keys.
  size_t a = size_t(anim);
  if (a + 16 > n) return err = "ANIM cut short", false;
  bool packed = std::memcmp(f + a + 4, "PACK", 4) == 0;
  size_t at = a + 8;
  uint32_t streams = 0;
  std::vector<uint32_t> offs;
  if (packed) {
    streams = U32(f + at);
    // The PACK table holds a stream count, then that many absolute file offsets. The +8 makes room
    // for the frame and track counts that follow.
    if (streams > 64 || at + 4 + 4 * size_t(streams) + 8 > n) return err = "bad PACK table", false;
    for (uint32_t i = 0; i < streams; ++i) offs.push_back(U32(f + at + 4 + 4 * i));
    at += 4 + 4 * size_t(streams);
  }
  s.frames = U32(f + at);
  uint32_t tracks = U32(f + at + 4);
  size_t desc = at + 8;
  if (tracks > 64 || desc + 16 * size_t(tracks) > n || s.frames == 0 || s.frames > 100000) return err = "bad track table", false;
  for (uint32_t t = 0; t < tracks; ++t)
    if ((f[desc + 16 * t + 12]) == 1) s.objectTracks.push_back(int(t));
  if (s.objectTracks.size() < s.objects.size()) return err = "fewer object tracks than objects", false;
  if (uint32_t(s.camTrack) >= tracks || uint32_t(s.axesTrack) >= tracks) return err = "camera tracks missing", false;
  s.keys.assign(tracks, {});
  for (uint32_t t = 0; t < tracks; ++t) {
    auto& k = s.keys[t];
    if (!packed) {
      for (uint32_t fr = 0; fr < s.frames; ++fr) {
        // Plain keys are 48 bytes each, stored track by track after the descriptors. With 4 tracks
        // and 10 frames, track 2 frame 3 is at desc+64+48*23.
        size_t o = desc + 16 * size_t(tracks) + 48 * (size_t(t) * s.frames + fr);
        if (o + 48 > n) return err = "keys outside the file", false;
        k.push_back(uint32_t(o));
      }
      continue;
    }
    if (t >= streams) return err = "a track without a stream", false;
    size_t p = offs[t];
    while (k.size() < s.frames) {
      if (p + 48 > n) return err = "a stream runs past the file", false;
      // A QLT! record is 56 bytes, with a repeat count at +4 and its key at +8. Every held frame
      // points at that one key. The hold is cut at `frames`: a repeat of 5 with 2 frames left adds
      // 2.
      if (std::memcmp(f + p, "QLT!", 4) == 0) {
        if (p + 56 > n) return err = "a hold runs past the file", false;
        uint32_t rep = U32(f + p + 4);
        if (rep == 0) return err = "a hold of no frames", false;
        for (uint32_t r = 0; r < rep && k.size() < s.frames; ++r) k.push_back(uint32_t(p + 8));
        p += 56;
      } else {
        k.push_back(uint32_t(p));
        p += 48;
      }
    }
  }
  return true;
}

struct Vtx {
  float x, y, z, u, v;
};

// Polygon numbers that take material 10 in partOne mode.
const uint32_t kMaterialFaces10[] = {2441, 2437, 2435, 2436, 2432, 2431, 2433, 2434, 2440, 2439, 2442};
// Polygon numbers drawn in flat colour 164 in partOne mode.
const uint32_t kSolidFaces[] = {2528, 2157, 2162, 2163, 2153, 2158, 2149, 2154, 2159, 2155, 2161, 2160, 2150, 2152, 2151, 2156};
// One entry per polygon 5247..5292, shifted right by 3 into a panorama row offset.
const int kWindowOffsets[46] = {-512, -496, -294, 440, 444, 482, 298, 214, 150, -16, -4,  280, -480, 132, 148, 42,
                                -90,  -418, -352, 484, -204, -458, 410, -256, 322, -334, 154, 72, 190, 220, 170, -416,
                                424,  280,  422,  498, -468, 158, 400, 100, -456, -136, -408, 280, 404, -272};

// In partOne mode these polygons are drawn from the panorama in slot 65 rather than from a
// texture.
bool IsWindow(uint32_t p) { return (p >= 2379 && p <= 2393) || (p >= 5247 && p <= 5292); }

}  // namespace

// Returns frames rendered so far if the stream runs out. `step` must be at least 1 for the frame
// loop to advance.
std::vector<SceneView> RenderScene(const SceneInputs& in, int step, std::string& error) {
  std::vector<SceneView> out;
  Scene s;
  if (!Parse(in.scene, in.sceneSize, s, error)) return out;
  const uint8_t* f = s.f;
  // Sized to at least 8000, so stream entries below 8000 are kept even past polyCount. Larger
  // entries are ignored.
  std::vector<uint8_t> visible(std::max<size_t>(s.polyCount, 8000), 0);
  size_t cursor = 0;
  long tick = -1;
  // A tick is two lists, each ended by 0xFFFF: entries in list 0 are hidden, entries in list 1
  // shown. Flags persist across ticks. If the stream ends mid-tick, the tick is not counted and
  // false is returned.
  auto stepTick = [&]() -> bool {
    for (int list = 0; list < 2; ++list)
      for (;;) {
        if (cursor + 2 > in.streamSize) return false;
        uint16_t v = U16(in.stream + cursor);
        cursor += 2;
        if (v == 0xFFFF) break;
        if (v < visible.size()) visible[v] = uint8_t(list);
      }
    ++tick;
    return true;
  };
  std::vector<float> zbuf(W * H);
  std::vector<uint8_t> pix(W * H);
  // Each object writes camera positions only for its own vertex range.
  std::vector<float> cam(3 * s.vertCount);
  for (uint32_t fr = 0; fr < s.frames; fr += uint32_t(step)) {
    // In partOne mode frame fr needs tick 2*fr (fr 3 needs tick 6). Ticks only move forward, which
    // the increasing frames allow.
    long want = in.partOne ? 2 * long(fr) : long(fr);
    bool ok = true;
    while (tick < want && (ok = stepTick())) {
    }
    if (!ok) break;
    const uint8_t* ck = f + s.keys[s.camTrack][fr];
    const uint8_t* ak = f + s.keys[s.axesTrack][fr];
    // Camera key layout: distance at 0, fov at 4, target components at 12, 28 and 44.
    float dist = F32(ck), fov = F32(ck + 4);
    float target[3] = {F32(ck + 12), F32(ck + 28), F32(ck + 44)};
    float A[12];
    // Axes key: a 3x4 row-major matrix whose third column is taken as forward. The eye sits `dist`
    // behind the target along it.
    for (int i = 0; i < 12; ++i) A[i] = F32(ak + 4 * i);
    float fwd[3] = {A[2], A[6], A[10]};
    float eye[3] = {target[0] - fwd[0] * dist, target[1] - fwd[1] * dist, target[2] - fwd[2] * dist};
    float V[3][3];  // view: the transposed axes
    // Transposing the rotation turns world directions into camera axes.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) V[i][j] = A[4 * j + i];
    // Worked example: fov 1.0 gives projX = 1/tan(0.5) ≈ 1.83 and projY = 1/tan(0.3125) ≈ 3.10.
    float projX = 1.f / std::tan(fov * 0.5f), projY = 1.f / std::tan(fov * 0.3125f);
    // Backdrop aim.
    float X = fwd[0], Y = -fwd[2], Z = fwd[1];
    // Yaw is shifted to 0..2π and scaled, so a full turn spans about 256 units, matching the & 255
    // wrap below. Forward along +X gives about 128.
    int aimX = int(std::nearbyint((std::atan2(Z, X) + 3.1415927f) * 40.74366f));
    int aimY = int(std::nearbyint(Y / std::sqrt(X * X + Z * Z) * 64.f));

    // Depth holds 1/z, so larger is nearer and any drawn pixel beats the cleared 0. Uncovered
    // pixels keep colour 0.
    std::fill(zbuf.begin(), zbuf.end(), 0.f);
    std::fill(pix.begin(), pix.end(), 0);
    for (size_t oi = 0; oi < s.objects.size(); ++oi) {
      const Object& ob = s.objects[oi];
      const uint8_t* bk = f + s.keys[s.objectTracks[oi]][fr];
      float B[12];
      for (int i = 0; i < 12; ++i) B[i] = F32(bk + 4 * i);
      float M[3][4];
      for (int i = 0; i < 3; ++i) {
        // Composes the object's matrix with the view: rotation V*B, translation V*(position -
        // eye).
        for (int j = 0; j < 3; ++j) M[i][j] = V[i][0] * B[j] + V[i][1] * B[4 + j] + V[i][2] * B[8 + j];
        M[i][3] = V[i][0] * (B[3] - eye[0]) + V[i][1] * (B[7] - eye[1]) + V[i][2] * (B[11] - eye[2]);
      }
      for (uint32_t vi = ob.v0; vi < ob.v0 + ob.vn && vi < s.vertCount; ++vi) {
        const uint8_t* v = f + s.verts + 12 * vi;
        float x = F32(v), y = F32(v + 4), z = F32(v + 8);
        for (int i = 0; i < 3; ++i) cam[3 * vi + i] = M[i][0] * x + M[i][1] * y + M[i][2] * z + M[i][3];
      }
      for (uint32_t p = ob.p0; p < ob.p0 + ob.pn && p < s.polyCount; ++p) {
        if (!visible[p] || (in.partOne && p == 2528)) continue;
        const uint8_t* pr = f + s.polys + 28 * p;
        uint32_t c0 = U32(pr), cn = U32(pr + 4);
        int mat = U16(pr + 26);
        if (in.partOne && std::find(std::begin(kMaterialFaces10), std::end(kMaterialFaces10), p) != std::end(kMaterialFaces10)) mat = 10;
        bool knot = in.partOne && oi == 3;
        bool window = in.partOne && IsWindow(p);
        bool solid = in.partOne && std::find(std::begin(kSolidFaces), std::end(kSolidFaces), p) != std::end(kSolidFaces);
        // Slot lookup per material and frame. The object at index 3 in partOne mode uses slot 78
        // with normal-derived coordinates.
        const uint8_t* tex = knot ? in.slot(78, int(fr), in.ctx) : in.slot(mat, int(fr), in.ctx);
        // Solid faces get 164. An untextured polygon takes the low byte of its own number, so
        // neighbours differ. -1 means textured.
        int flat = solid ? 164 : (!tex ? int(p & 255) : -1);
        if (!in.partOne && mat == 5) flat = 70;
        std::vector<Vtx> poly;
        for (uint32_t c = c0; c < c0 + cn && c < s.cornerCount; ++c) {
          const uint8_t* cr = f + s.corners + 24 * c;
          uint32_t vi = U32(cr);
          Vtx t{cam[3 * vi], cam[3 * vi + 1], cam[3 * vi + 2], F32(cr + 16), F32(cr + 20)};
          if (knot) {
            float n[3] = {F32(cr + 4), F32(cr + 8), F32(cr + 12)};
            // The normal, rotated by M's first two rows, maps -1..1 to 0..1. A normal facing along
            // the view axis gives (0.5, 0.5).
            t.u = ((M[0][0] * n[0] + M[0][1] * n[1] + M[0][2] * n[2]) + 1.f) * 0.5f;
            t.v = ((M[1][0] * n[0] + M[1][1] * n[1] + M[1][2] * n[2]) + 1.f) * 0.5f;
          }
          if (!in.partOne && mat == 7) {
            t.u += 0.13f;
            t.v -= 0.16f;
          }
          // Zeroing non-finite or huge coordinates keeps the fixed-point conversion below within
          // range.
          if (!std::isfinite(t.u) || std::fabs(t.u) > 1e6f) t.u = 0;
          if (!std::isfinite(t.v) || std::fabs(t.v) > 1e6f) t.v = 0;
          poly.push_back(t);
        }
        // Near-plane clip at z = 0.1.
        std::vector<Vtx> clipped;
        // Keeps vertices with z >= 0.1 and inserts a crossing point on each edge that changes
        // side. With a.z=0.05 and b.z=0.3, t=0.2.
        for (size_t i = 0; i < poly.size(); ++i) {
          const Vtx &a = poly[i], &b = poly[(i + 1) % poly.size()];
          bool ina = a.z >= 0.1f, inb = b.z >= 0.1f;
          if (ina) clipped.push_back(a);
          if (ina != inb) {
            float t = (0.1f - a.z) / (b.z - a.z);
            clipped.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.1f, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
          }
        }
        if (clipped.size() < 3) continue;
        struct S {
          float sx, sy, w, uw, vw;
        };
        std::vector<S> sp;
        for (const Vtx& v : clipped) {
          float w = 1.f / v.z;
          // Stores 1/z, u/z and v/z so that u and v interpolate with perspective. Screen x is
          // centred at 160 and y at 82.
          sp.push_back({(v.x * projX * w + 1.f) * 160.f, (v.y * projY * w + 1.f) * 82.f, w, v.u * w, v.v * w});
        }
        // Back faces: the engine draws a polygon's front only (clockwise on screen).
        float area = 0;
        for (size_t i = 0; i < sp.size(); ++i) {
          const S &a = sp[i], &b = sp[(i + 1) % sp.size()];
          area += a.sx * b.sy - b.sx * a.sy;
        }
        // An arithmetic shift: -512 gives -64, and -4 gives -1.
        int yAdd = (window && p > 5000 && p - 5247 < 46) ? (kWindowOffsets[p - 5247] >> 3) : 0;
        const uint8_t* pano = in.slot(65, int(fr), in.ctx);
        for (size_t i = 1; i + 1 < sp.size(); ++i) {
          const S &a = sp[0], &b = sp[i], &c = sp[i + 1];
          // Twice the signed area. The weights below are divided by it, so both windings fill.
          float d = (b.sx - a.sx) * (c.sy - a.sy) - (c.sx - a.sx) * (b.sy - a.sy);
          if (std::fabs(d) < 1e-6f) continue;
          int x0 = std::max(0, int(std::floor(std::min({a.sx, b.sx, c.sx}))));
          int x1 = std::min(W - 1, int(std::ceil(std::max({a.sx, b.sx, c.sx}))));
          int y0 = std::max(0, int(std::floor(std::min({a.sy, b.sy, c.sy}))));
          int y1 = std::min(H - 1, int(std::ceil(std::max({a.sy, b.sy, c.sy}))));
          for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
              float px = x + 0.5f, py = y + 0.5f;
              float l1 = ((b.sx - px) * (c.sy - py) - (c.sx - px) * (b.sy - py)) / d;
              float l2 = ((c.sx - px) * (a.sy - py) - (a.sx - px) * (c.sy - py)) / d;
              float l3 = 1 - l1 - l2;
              if (l1 < 0 || l2 < 0 || l3 < 0) continue;
              // 1/z is linear in screen space, so plain barycentric mixing gives the right depth.
              float w = l1 * a.w + l2 * b.w + l3 * c.w;
              if (w <= zbuf[y * W + x]) continue;
              uint8_t col;
              if (window) {
                // The panorama is 256 texels wide. Its column follows the yaw and its row the
                // pitch plus the per-polygon offset.
                int xoff = ((aimX) & 255) - 32, yoff = aimY + yAdd + 28;
                // Rows above the image show its first texel (the padding row);
                // rows below repeat the last row.
                int ir = std::min(y + yoff, 255);
                long o = long(ir) * 256 + xoff + x;
                // The double modulo wraps negative offsets: -10 becomes 65526.
                col = !pano ? 0 : ir < 0 ? pano[0] : pano[((o % 65536) + 65536) % 65536];
              } else if (flat >= 0) {
                col = uint8_t(flat);
              } else {
                float u = (l1 * a.uw + l2 * b.uw + l3 * c.uw) / w, v = (l1 * a.vw + l2 * b.vw + l3 * c.vw) / w;
                // 65280 is 255*256. Adding 128 and shifting by 8 rounds to a texel, and & 255
                // tiles it. u=0.5 gives 32640, then texel 128.
                long U = std::lround(double(u) * 65280.0), Vv = std::lround(double(1.f - v) * 65280.0);
                int cx = int(((U + 128) >> 8) & 255), ry = int(((Vv + 128) >> 8) & 255);
                col = tex[ry * 256 + cx];
                // This texel writes neither depth nor colour, so whatever lies behind stays
                // visible.
                if (in.partOne && mat == 3 && col == 0x88) continue;
              }
              zbuf[y * W + x] = w;
              pix[y * W + x] = col;
            }
        }
        (void)area;
      }
    }
    const uint8_t* pal = in.palette(int(fr), in.ctx);
    SceneView view{int(fr), std::vector<uint8_t>(W * H * 3)};
    for (int i = 0; i < W * H; ++i)
      for (int k = 0; k < 3; ++k) {
        // The 6-bit value is expanded by repeating its top bits: 63 becomes 255 and 32 becomes
        // 130.
        uint8_t c = pal[pix[i] * 3 + k] & 63;
        view.rgb[3 * i + k] = uint8_t(c << 2 | c >> 4);
      }
    out.push_back(std::move(view));
  }
  return out;
}
