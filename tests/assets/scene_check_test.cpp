// Reads the bundle's scene files and visibility streams back with readers
// written from the file formats (chunk search, records, packed streams,
// visibility ticks), not from the generator's structures, and checks sizes,
// statistics and the roles of the numbers the engine holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bundle.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
float F32(const uint8_t* p) {
  uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// The engine's chunk search: 4-byte steps over the whole file, then every
// byte; the first match wins; -1 when absent.
long FindChunk(const uint8_t* f, size_t n, const char* tag) {
  for (size_t i = 0; i + 4 <= n; i += 4)
    if (std::memcmp(f + i, tag, 4) == 0) return long(i);
  for (size_t i = 0; i + 4 <= n; i++)
    if (std::memcmp(f + i, tag, 4) == 0) return long(i);
  return -1;
}

struct Key {
  float m[12];
};

struct Object {
  uint32_t firstV, nV, firstP, nP, firstC, nC;
};
struct PolyRec {
  uint32_t firstC, nC;
  uint16_t mat;
  float normal[3];
};
struct CornerRec {
  uint32_t v;
  float n[3];
  uint32_t uBits, vBits;
  float u, vv;
};

// A scene file parsed as the engine's parser reads it.
struct Scene {
  const uint8_t* f = nullptr;
  size_t n = 0;
  uint32_t flags = 0;
  uint32_t axesTrack = 0, camTrack = 0, materials = 0;
  std::vector<Object> objects;
  std::vector<float> verts;  // x, y, z
  std::vector<PolyRec> polys;
  std::vector<CornerRec> corners;
  uint32_t frames = 0, tracks = 0;
  std::vector<uint32_t> kinds, streamOffsets, objectTracks;
  std::vector<std::vector<Key>> keys;  // per track, per frame (unpacked)
  std::vector<uint32_t> holdsPerTrack, plainPerTrack;
  std::map<std::string, long> chunk;
  std::string error;

  explicit Scene(Asset a) : f(a.data), n(a.size) {
    if (!f) {
      error = "missing";
      return;
    }
    const char* tags[] = {"PLAY", "CAMS", "LITE", "MATL", "HIDE", "TREE", "MSH2", "ANIM", "PACK"};
    for (const char* t : tags) chunk[t] = FindChunk(f, n, t);
    if (std::memcmp(f, "PLAY", 4) != 0 || (f[8] & 1) || f[11] != 0x15) {
      error = "header";
      return;
    }
    long cams = chunk["CAMS"];
    if (cams >= 0) {
      flags |= 2;
      if (U32(f + cams + 8) == 1) axesTrack = U16(f + cams + 12), camTrack = U16(f + cams + 14);
    }
    if (chunk["MATL"] >= 0) flags |= 0x40, materials = U32(f + chunk["MATL"] + 8);
    if (chunk["TREE"] >= 0) flags |= 8;
    if (chunk["HIDE"] >= 0) flags |= 0x20;
    if (chunk["LITE"] >= 0) flags |= 4;
    long m = chunk["MSH2"];
    if (m < 0) {
      error = "no MSH2";
      return;
    }
    flags |= 0x10;
    uint32_t count = U32(f + m + 8);
    const uint8_t* va = f + m + U32(f + m + 12);
    const uint8_t* pa = f + m + U32(f + m + 16);
    const uint8_t* ca = f + m + U32(f + m + 20);
    uint32_t msize = U32(f + m + 4);
    for (uint32_t i = 0; i < count; i++) {
      const uint8_t* o = f + m + 24 + 104 * i;
      objects.push_back({U32(o + 84), U16(o + 88), U32(o + 90), U16(o + 94), U32(o + 96), U16(o + 100)});
    }
    uint32_t nv = U32(f + m + 16) - U32(f + m + 12), np = U32(f + m + 20) - U32(f + m + 16),
             nc = msize - U32(f + m + 20);
    for (uint32_t i = 0; i < nv / 12 * 3; i++) verts.push_back(F32(va + 4 * i));
    for (uint32_t i = 0; i < np / 28; i++) {
      const uint8_t* p = pa + 28 * i;
      polys.push_back({U32(p), U32(p + 4), U16(p + 26), {F32(p + 12), F32(p + 16), F32(p + 20)}});
    }
    for (uint32_t i = 0; i < nc / 24; i++) {
      const uint8_t* c = ca + 24 * i;
      corners.push_back({U32(c), {F32(c + 4), F32(c + 8), F32(c + 12)}, U32(c + 16), U32(c + 20), F32(c + 16),
                         F32(c + 20)});
    }
    long an = chunk["ANIM"];
    if (an < 0) {
      error = "no ANIM";
      return;
    }
    flags |= 0x80;
    if (std::memcmp(f + an + 4, "PACK", 4) != 0) {
      error = "unpacked";
      return;
    }
    flags |= 0x100;
    uint32_t N = U32(f + an + 8);
    for (uint32_t i = 0; i < N; i++) streamOffsets.push_back(U32(f + an + 12 + 4 * i));
    frames = U32(f + an + 12 + 4 * N);
    tracks = U32(f + an + 16 + 4 * N);
    for (uint32_t t = 0; t < tracks; t++) {
      uint32_t kind = U32(f + an + 20 + 4 * N + 16 * t + 12);
      kinds.push_back(kind);
      if ((kind & 255) == 1) objectTracks.push_back(t);
    }
    // Play every stream as ReadTrack does.
    keys.resize(tracks);
    holdsPerTrack.assign(tracks, 0);
    plainPerTrack.assign(tracks, 0);
    for (uint32_t t = 0; t < tracks && t < N; t++) {
      size_t pos = streamOffsets[t];
      size_t end = t + 1 < N ? streamOffsets[t + 1] : n;
      while (pos < end) {
        Key k;
        uint32_t reps = 1;
        if (std::memcmp(f + pos, "QLT!", 4) == 0) {
          reps = U32(f + pos + 4);
          for (int i = 0; i < 12; i++) k.m[i] = F32(f + pos + 8 + 4 * i);
          pos += 56;
          holdsPerTrack[t]++;
          if (reps < 2) error = "short hold";
        } else {
          for (int i = 0; i < 12; i++) k.m[i] = F32(f + pos + 4 * i);
          pos += 48;
          plainPerTrack[t]++;
        }
        for (uint32_t r = 0; r < reps; r++) keys[t].push_back(k);
      }
      if (pos != end) error = "stream overruns its end";
    }
  }
  int ObjectOfPoly(uint32_t p) const {
    for (size_t i = 0; i < objects.size(); i++)
      if (p >= objects[i].firstP && p < objects[i].firstP + objects[i].nP) return int(i);
    return -1;
  }
  int ObjectOfVertex(uint32_t v) const {
    for (size_t i = 0; i < objects.size(); i++)
      if (v >= objects[i].firstV && v < objects[i].firstV + objects[i].nV) return int(i);
    return -1;
  }
};

// The visibility stream played tick by tick.
struct Stream {
  std::vector<std::vector<uint16_t>> sets;  // visible set after each tick, sorted
  size_t used = 0;
  bool pure = true;
  std::string error;
  Stream(const uint8_t* s, size_t n, int ticks, int polys) {
    std::vector<uint8_t> vis(8000, 0);
    size_t pos = 0;
    for (int t = 0; t < ticks; t++) {
      std::set<uint16_t> hidden, shown;
      for (int list = 0; list < 2; list++) {
        while (true) {
          if (pos + 2 > n) {
            error = "stream ends inside tick " + std::to_string(t);
            return;
          }
          uint16_t v = U16(s + pos);
          pos += 2;
          if (v == 0xFFFF) break;
          if (v >= polys) error = "polygon " + std::to_string(v) + " out of range";
          if (v >= 8000) continue;
          if (list == 0) {
            if (!vis[v]) pure = false;
            vis[v] = 0;
            hidden.insert(v);
          } else {
            if (vis[v] || hidden.count(v)) pure = false;
            vis[v] = 1;
          }
        }
      }
      std::vector<uint16_t> cur;
      for (int p = 0; p < 8000; p++)
        if (vis[p]) cur.push_back(uint16_t(p));
      sets.push_back(cur);
    }
    used = pos;
  }
  bool VisibleIn(uint16_t p, int t0, int t1) const {
    for (int t = std::max(t0, 0); t <= t1 && t < int(sets.size()); t++)
      if (std::binary_search(sets[t].begin(), sets[t].end(), p)) return true;
    return false;
  }
};

const Scene& One() {
  static Scene s(FindAsset("SceneFile1"));
  return s;
}
const Scene& Two() {
  static Scene s(FindAsset("SceneFile2"));
  return s;
}
const Stream& VisOne() {
  static Asset a = FindAsset("VisibilityStream1");
  static Stream s(a.data, a.size, 19300, 5293);
  return s;
}
const Stream& VisTwo() {
  static Asset a = FindAsset("VisibilityStream2");
  static Stream s(a.data, a.size, 3000, 693);
  return s;
}

bool HaveScenes() {
  Asset a = FindAsset("SceneFile1");
  return a.data && a.size >= 4 && std::memcmp(a.data, "PLAY", 4) == 0;
}

#define NEED_SCENES() \
  if (!HaveScenes()) GTEST_SKIP() << "the bundle has no generated scenes"

TEST(SceneFiles, SizesHeaderAndChunkPlaces) {
  NEED_SCENES();
  struct Case {
    const Scene& s;
    size_t size;
    uint32_t unpacked;
    std::map<std::string, long> at;
    std::map<std::string, uint32_t> sizes;
    uint32_t flags;
  };
  const Case cases[] = {
      {One(), 3020314, 20564842,
       {{"CAMS", 12}, {"MATL", 28}, {"HIDE", 1580}, {"TREE", 1788}, {"MSH2", 2046}, {"ANIM", 644474},
        {"LITE", -1}, {"PLAY", 0}, {"PACK", 644478}},
       {{"CAMS", 16}, {"MATL", 1552}, {"HIDE", 208}, {"TREE", 258}, {"MSH2", 642428}},
       0x1FA},
      {Two(), 526330, 1094122,
       {{"CAMS", 12}, {"MATL", 28}, {"HIDE", -1}, {"TREE", 280}, {"MSH2", 322}, {"ANIM", 85658},
        {"LITE", -1}, {"PLAY", 0}, {"PACK", 85662}},
       {{"CAMS", 16}, {"MATL", 252}, {"TREE", 42}, {"MSH2", 85336}},
       0x1DA},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.s.error, "");
    EXPECT_EQ(c.s.n, c.size);
    EXPECT_EQ(U32(c.s.f + 4), c.unpacked);
    EXPECT_EQ(U32(c.s.f + 8), 0x15000000u);
    // The search meets every tag first at its own chunk.
    for (auto& [tag, pos] : c.at) EXPECT_EQ(c.s.chunk.at(tag), pos) << tag;
    for (auto& [tag, size] : c.sizes) EXPECT_EQ(U32(c.s.f + c.at.at(tag) + 4), size) << tag;
    EXPECT_EQ(c.s.flags, c.flags);
    // No tag of a chunk anywhere else in the file.
    for (const char* tag : {"PLAY", "CAMS", "LITE", "MATL", "HIDE", "TREE", "MSH2", "ANIM", "PACK"}) {
      int seen = 0;
      for (size_t i = 0; i + 4 <= c.s.n; i++) seen += std::memcmp(c.s.f + i, tag, 4) == 0;
      EXPECT_EQ(seen, c.at.at(tag) >= 0 ? 1 : 0) << tag;
    }
  }
}

TEST(SceneFiles, MeshStatisticsAndNumberingRules) {
  NEED_SCENES();
  struct Case {
    const Scene& s;
    size_t objects, verts, polys, corners, materials;
    uint32_t axes, cam;
  };
  for (const Case& c : {Case{One(), 41, 4620, 5293, 18104, 77, 4, 3}, Case{Two(), 5, 621, 693, 2414, 12, 1, 0}}) {
    const Scene& s = c.s;
    EXPECT_EQ(s.objects.size(), c.objects);
    EXPECT_EQ(s.verts.size() / 3, c.verts);
    EXPECT_EQ(s.polys.size(), c.polys);
    EXPECT_EQ(s.corners.size(), c.corners);
    EXPECT_EQ(s.materials, c.materials);
    EXPECT_EQ(s.axesTrack, c.axes);
    EXPECT_EQ(s.camTrack, c.cam);
    uint32_t v = 0, p = 0, k = 0;
    for (auto& o : s.objects) {
      EXPECT_EQ(o.firstV, v);
      EXPECT_EQ(o.firstP, p);
      EXPECT_EQ(o.firstC, k);
      EXPECT_GT(o.nV, 0u);
      // Each polygon's corners follow the last; its corners use its object's vertices.
      for (uint32_t i = o.firstP; i < o.firstP + o.nP; i++) {
        const PolyRec& r = s.polys[i];
        ASSERT_EQ(r.firstC, k) << "polygon " << i;
        EXPECT_GE(r.nC, 3u);
        EXPECT_LE(r.nC, 32u);
        for (uint32_t j = r.firstC; j < r.firstC + r.nC; j++) {
          EXPECT_GE(s.corners[j].v, o.firstV);
          EXPECT_LT(s.corners[j].v, o.firstV + o.nV);
        }
        EXPECT_TRUE(r.mat < s.materials || r.mat == 255) << "polygon " << i;
        k += r.nC;
      }
      EXPECT_EQ(k, o.firstC + o.nC);
      v += o.nV, p += o.nP;
    }
    // Every material is used.
    std::set<int> used;
    for (auto& r : s.polys) used.insert(r.mat);
    for (uint32_t m = 0; m < s.materials; m++) EXPECT_TRUE(used.count(int(m))) << "material " << m;
  }
  const Scene& s = One();
  auto obj = [&](int i) { return s.objects[i]; };
  EXPECT_EQ(obj(0).nV, 1886u);
  EXPECT_EQ(obj(0).nP, 2044u);
  EXPECT_EQ(obj(0).nC, 7026u);
  EXPECT_EQ(obj(40).firstV, 4530u);
  EXPECT_EQ(obj(40).firstP, 5248u);
  EXPECT_EQ(obj(40).firstC, 17924u);
  EXPECT_EQ(obj(40).nV, 90u);
  EXPECT_EQ(obj(40).nP, 45u);
  EXPECT_EQ(obj(40).nC, 180u);
  // The knot: 517 polygons, 1,634 corners, all material 255 and the only
  // ones; unit corner normals.
  EXPECT_EQ(obj(3).nP, 517u);
  EXPECT_EQ(obj(3).nC, 1634u);
  for (uint32_t i = 0; i < s.polys.size(); i++) EXPECT_EQ(s.polys[i].mat == 255, s.ObjectOfPoly(i) == 3) << i;
  for (uint32_t j = obj(3).firstC; j < obj(3).firstC + obj(3).nC; j++) {
    const float* n = s.corners[j].n;
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-3f);
  }
}

TEST(SceneFiles, HideAndTreeChunks) {
  NEED_SCENES();
  const Scene& s = One();
  long h = s.chunk.at("HIDE");
  ASSERT_EQ(U32(s.f + h + 8), 7u);
  const int objs[7] = {0, 1, 2, 3, 5, 6, 7}, counts[7] = {5, 2, 3, 3, 3, 3, 2};
  uint32_t index = 0;
  for (int r = 0; r < 7; r++) {
    const uint8_t* rec = s.f + h + 12 + 16 * r;
    EXPECT_EQ(U16(rec + 2), objs[r]);
    EXPECT_EQ(U16(rec), s.objectTracks[objs[r]]);
    EXPECT_EQ(U32(rec + 8), index);
    EXPECT_EQ(U32(rec + 12), uint32_t(counts[r]));
    uint32_t prev = 0;
    for (int k = 0; k < counts[r]; k++) {
      uint32_t fr = U32(s.f + h + 12 + 16 * 7 + 4 * (index + k));
      if (k) {
        EXPECT_GT(fr, prev);
      }
      prev = fr;
    }
    index += counts[r];
  }
  for (const Scene* sc : {&One(), &Two()}) {
    long t = sc->chunk.at("TREE");
    uint32_t nodes = U32(sc->f + t + 8);
    EXPECT_EQ(nodes, sc->objects.size());
    std::set<int> seen, tracks;
    std::map<int, int> kids, declared;
    for (uint32_t i = 0; i < nodes; i++) {
      const uint8_t* nd = sc->f + t + 12 + 6 * i;
      int parent = int16_t(U16(nd)), own = U16(nd + 2);
      EXPECT_EQ(sc->kinds[own], 1u);
      if (parent >= 0) {
        EXPECT_TRUE(seen.count(parent)) << "parent after child";
        kids[parent]++;
      }
      declared[own] = U16(nd + 4);
      seen.insert(own);
    }
    EXPECT_EQ(seen.size(), nodes);
    for (auto& [own, n] : declared) EXPECT_EQ(kids[own], n);
  }
}

TEST(SceneFiles, PackedStreamsServeEveryFrame) {
  NEED_SCENES();
  struct Case {
    const Scene& s;
    uint32_t frames, tracks, first;
    std::vector<uint32_t> objectTracks;
  };
  std::vector<uint32_t> t1 = {0, 1, 2};
  for (uint32_t t = 5; t < 43; t++) t1.push_back(t);
  for (const Case& c : {Case{One(), 9651, 43, 645354, t1}, Case{Two(), 3001, 7, 85818, {2, 3, 4, 5, 6}}}) {
    const Scene& s = c.s;
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.frames, c.frames);
    EXPECT_EQ(s.tracks, c.tracks);
    EXPECT_EQ(s.streamOffsets.size(), c.tracks);
    EXPECT_EQ(s.streamOffsets[0], c.first);
    EXPECT_EQ(s.objectTracks, c.objectTracks);
    EXPECT_EQ(s.kinds[s.camTrack], 3u);
    EXPECT_EQ(s.kinds[s.axesTrack], 2u);
    for (uint32_t t = 0; t < s.tracks; t++) EXPECT_EQ(s.keys[t].size(), c.frames) << "track " << t;
    // Camera keys: distances and fields of view in the engine's ranges, and
    // the axes key's eye agrees with target - forward * distance.
    for (uint32_t f = 0; f < s.frames; f++) {
      const Key& cam = s.keys[s.camTrack][f];
      const Key& ax = s.keys[s.axesTrack][f];
      EXPECT_GE(cam.m[0], 0.4f);
      EXPECT_LE(cam.m[0], 736.0f);
      EXPECT_GE(cam.m[1], 1.06f);
      EXPECT_LE(cam.m[1], 1.94f);
      float eye[3] = {cam.m[3] - ax.m[2] * cam.m[0], cam.m[7] - ax.m[6] * cam.m[0], cam.m[11] - ax.m[10] * cam.m[0]};
      EXPECT_NEAR(eye[0], ax.m[3], 0.01f);
      EXPECT_NEAR(eye[1], ax.m[7], 0.01f);
      EXPECT_NEAR(eye[2], ax.m[11], 0.01f);
      if (testing::Test::HasFailure()) break;
    }
  }
  // The show's opening camera and a static first object.
  const Key& k = One().keys[3][0];
  EXPECT_NEAR(k.m[0], 17.5134f, 1e-3f);
  EXPECT_NEAR(k.m[1], 1.1842f, 1e-4f);
  EXPECT_NEAR(k.m[3], 1755.755f, 1e-3f);
  EXPECT_NEAR(k.m[7], 329.579f, 1e-3f);
  EXPECT_NEAR(k.m[11], 239.098f, 1e-3f);
  EXPECT_TRUE(std::memcmp(One().f + One().streamOffsets[0], "QLT!", 4) == 0);
  EXPECT_EQ(U32(One().f + One().streamOffsets[0] + 4), 9651u);
  for (uint32_t f = 0; f < Two().frames; f++) EXPECT_FLOAT_EQ(Two().keys[0][f].m[1], 1.357f);
}

TEST(VisibilityStreams, TicksArePureDeltasWithinTheCaps) {
  NEED_SCENES();
  Asset a1 = FindAsset("VisibilityStream1"), a2 = FindAsset("VisibilityStream2");
  ASSERT_EQ(a1.size, 461836u);
  ASSERT_EQ(a2.size, 60012u);
  EXPECT_EQ(a2.data[60010], 0x87);
  EXPECT_EQ(a2.data[60011], 0xDB);
  struct Case {
    const Stream& s;
    size_t used, cap, first;
  };
  for (const Case& c : {Case{VisOne(), 461836, 425, 20}, Case{VisTwo(), 60010, 93, 48}}) {
    EXPECT_EQ(c.s.error, "");
    EXPECT_TRUE(c.s.pure);
    EXPECT_EQ(c.s.used, c.used);
    ASSERT_FALSE(c.s.sets.empty());
    EXPECT_EQ(c.s.sets[0].size(), c.first);
    size_t most = 0;
    for (auto& v : c.s.sets) most = std::max(most, v.size());
    EXPECT_LE(most, c.cap);
  }
  const std::vector<uint16_t> first = {758, 759, 760, 761, 764, 765, 774, 775, 776, 777,
                                       790, 791, 792, 793, 806, 807, 808, 809, 812, 813};
  EXPECT_EQ(VisOne().sets[0], first);
}

// The script, not the stream, hides its polygons: while hidden each stays
// in the set where the camera sees it, so that only the script keeps it off
// the screen. It stays hidden until the stream adds it again, so one that
// the set holds on the tick after the hide is out on the hide's last tick:
// else it would never be added again (a black wedge in the entrance hall's
// doorway).
TEST(VisibilityStreams, PolygonsTheScriptHidesStayInTheSetsAndComeBack) {
  NEED_SCENES();
  struct Hide {
    int first, last;
    std::vector<uint16_t> polys;
  };
  const Hide hides[] = {{804, 804, {720}}, {822, 822, {720}}, {824, 824, {720}},
                        {2126, 2195, {2558, 2578}}, {8960, 9021, {2045}}, {9610, 9650, {2148}}};
  const Stream& v = VisOne();
  auto in = [&](uint16_t p, int t) { return std::binary_search(v.sets[t].begin(), v.sets[t].end(), p); };
  for (const Hide& h : hides)
    for (uint16_t p : h.polys) {
      EXPECT_TRUE(in(p, 2 * h.first)) << "polygon " << p << " at frame " << h.first;
      const int after = 2 * h.last + 2;
      if (after < int(v.sets.size()) && in(p, after)) {
        EXPECT_FALSE(in(p, after - 1)) << "polygon " << p << " tick " << after - 1;
      }
    }
  // The gallery door, mid-way through its hide, as the camera walks up to it.
  EXPECT_TRUE(in(2558, 2 * 2150));
  EXPECT_TRUE(in(2578, 2 * 2150 + 1));
}

// The numbers the engine holds point at polygons and vertices of the roles
// they play.
TEST(VisibilityStreams, TheControlRoomsSouthWallStaysOutOnceTheEyeIsInTheBlobHall) {
  // That wall touches the blob hall's east wall from behind. Seen from the
  // hall, a row of pixels along the hall wall's joints let a face of it into
  // the set, and the painter's order drew all of it over the hall's wall.
  NEED_SCENES();
  const Scene& s = One();
  const auto& sets = VisOne().sets;
  int found = 0;
  for (uint32_t p = s.objects[0].firstP; p < s.objects[0].firstP + s.objects[0].nP; p++) {
    const PolyRec& pr = s.polys[p];
    bool inWall = true;
    for (uint32_t k = 0; k < pr.nC; k++) {
      uint32_t v = s.corners[pr.firstC + k].v;
      float x = s.verts[3 * v], y = s.verts[3 * v + 1], z = s.verts[3 * v + 2];
      inWall = inWall && x >= 45 && x <= 205 && std::fabs(y - 250) < 0.5f && z >= 200 && z <= 280;
    }
    if (!inWall) continue;
    found++;
    // (A face shown for a single tick is a filler behind the camera: a
    // face seen from a tick stays for the ticks beside it.)
    auto in = [&](int t) { return std::binary_search(sets[t].begin(), sets[t].end(), uint16_t(p)); };
    for (int t = 2 * 6330; t + 1 < int(sets.size()); t++)
      if (in(t) && in(t + 1)) {
        ADD_FAILURE() << "polygon " << p << " in the set at tick " << t;
        break;
      }
  }
  EXPECT_GT(found, 4);
}

// The blob hall's north-west corner (its north wall's bottom cell and the
// floor cell beside it) lies behind the waterworks' east wall, which reaches
// a unit past the corner and so sorts farther. Seen from the waterworks with
// the door shut, a pixel of a joint let those faces in, and the painter's
// order drew them whole over that wall, coming and going with the pixel.
TEST(VisibilityStreams, TheBlobHallsNorthWestCornerStaysOutWhileTheEyeIsInTheWaterworks) {
  NEED_SCENES();
  const Scene& s = One();
  const auto& sets = VisOne().sets;
  int found = 0;
  for (uint32_t p = s.objects[1].firstP; p < s.objects[1].firstP + s.objects[1].nP; p++) {
    const PolyRec& pr = s.polys[p];
    bool inCorner = true;
    for (uint32_t k = 0; k < pr.nC; k++) {
      uint32_t v = s.corners[pr.firstC + k].v;
      float x = s.verts[3 * v], y = s.verts[3 * v + 1], z = s.verts[3 * v + 2];
      inCorner = inCorner && x >= -315.5f && x <= -274.5f && y >= 429.5f && y <= 470.5f && z >= 159.5f && z <= 220.5f;
    }
    if (!inCorner) continue;
    found++;
    // (A face shown for a single tick is a filler behind the camera.)
    auto in = [&](int t) { return std::binary_search(sets[t].begin(), sets[t].end(), uint16_t(p)); };
    for (int t = 2 * 7500; t < 2 * 8950 + 1; t++)
      if (in(t) && in(t + 1)) {
        ADD_FAILURE() << "polygon " << p << " in the set at tick " << t;
        break;
      }
  }
  EXPECT_GE(found, 2);
}

TEST(SceneRoles, FixedNumbersOfSceneOne) {
  NEED_SCENES();
  const Scene& s = One();
  // The metaball emitter is a vertex of object 1.
  EXPECT_EQ(s.ObjectOfVertex(2080), 1);
  // Windows: materials 64 or 32; object 40 is the wall of 45 panes, 5247
  // the last polygon of object 39.
  std::vector<uint32_t> windows;
  for (uint32_t p = 2379; p <= 2393; p++) windows.push_back(p);
  for (uint32_t p = 5247; p <= 5292; p++) windows.push_back(p);
  for (uint32_t p : windows) EXPECT_TRUE(s.polys[p].mat == 64 || s.polys[p].mat == 32) << p;
  EXPECT_EQ(s.ObjectOfPoly(5247), 39);
  EXPECT_EQ(s.ObjectOfPoly(5248), 40);
  // Unmapped corners only on window material 64, where no texture is drawn.
  std::set<uint32_t> windowSet(windows.begin(), windows.end());
  for (uint32_t p = 0; p < s.polys.size(); p++)
    for (uint32_t j = s.polys[p].firstC; j < s.polys[p].firstC + s.polys[p].nC; j++)
      if (s.corners[j].uBits == 0xFEFEFEFE || s.corners[j].vBits == 0xFEFEFEFE) {
        EXPECT_TRUE(s.polys[p].mat == 64 && windowSet.count(p)) << p;
      }
  for (uint32_t p = 0; p < s.polys.size(); p++)
    if (s.polys[p].mat == 64) {
      EXPECT_TRUE(windowSet.count(p)) << "material 64 outside the window list: " << p;
    }
  // MaterialFaces10: object 2's, material 18 in the file.
  for (uint32_t p : {2441, 2437, 2435, 2436, 2432, 2431, 2433, 2434, 2440, 2439, 2442}) {
    EXPECT_EQ(s.ObjectOfPoly(p), 2);
    EXPECT_EQ(s.polys[p].mat, 18);
  }
  // ScrollFaceList: exactly object 7's polygons of materials 70 and 71.
  std::set<uint32_t> scroll = {4516, 4474, 4480, 4438, 4408, 4414, 4396, 4360, 4354, 4300, 4306};
  for (uint32_t p = s.objects[7].firstP; p < s.objects[7].firstP + s.objects[7].nP; p++)
    EXPECT_EQ(s.polys[p].mat == 70 || s.polys[p].mat == 71, scroll.count(p) == 1) << p;
  // Material 35 faces carry coordinates that WrapUV brings into 0..1.
  for (uint32_t p = 0; p < s.polys.size(); p++) {
    if (s.polys[p].mat != 35) continue;
    for (uint32_t j = s.polys[p].firstC; j < s.polys[p].firstC + s.polys[p].nC; j++)
      for (float x : {s.corners[j].u, s.corners[j].vv}) EXPECT_TRUE(x >= -1.0f && x <= 2.0f) << p;
  }
}

// The metaball as the audience sees it: its screen box, frame by frame
// through its window, from the mesher's own mesh placed and projected as
// the engine does it (size and depth from the frame, emitter vertex 2080
// in object 1, the camera and axes tracks of scene one).
struct BlobView {
  bool inFront;
  float x0, y0, x1, y1;  // 320x200 screen box
};

std::vector<BlobView> BlobViews() {
  const Scene& s = One();
  const float ex = s.verts[3 * 2080], ey = s.verts[3 * 2080 + 1], ez = s.verts[3 * 2080 + 2];
  const std::vector<Key>& cam = s.keys[s.camTrack];
  const std::vector<Key>& ax = s.keys[s.axesTrack];
  const std::vector<Key>& ob = s.keys[s.objectTracks[1]];
  std::vector<BlobView> views;
  Init_Blobs();
  for (int f = 6491; f <= 7099; f++) {
    // The host builds the mesh with the time value of its previous pass.
    Advance_Blobs();
    B_Rot = float(f - 6490) * 0.0094f;
    float scale = f < 6640 ? (f - 6490) * 0.1f : f < 7000 ? 15.0f : 15.0f - (f - 7000) * 0.07f;
    float depth = (f - 6490) * 0.0313971f + 20.0f;
    const Key& c = cam[f];
    const Key& a = ax[f];
    const Key& o = ob[f];
    float dist = c.m[0], fov = c.m[1];
    float eye[3] = {c.m[3] - a.m[2] * dist, c.m[7] - a.m[6] * dist, c.m[11] - a.m[10] * dist};
    float projX = 1.0f / std::tan(fov * 0.5f), projY = 1.0f / std::tan(fov * 0.3125f);
    BlobView v{true, 1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < Blob_Mesh.Nb_Vtx; i++) {
      const VECTOR& m = Static_Vertex[i];
      float l[3] = {m.x * scale + ex, m.y * scale + ey, m.z * scale + ez + depth};
      float w[3], d[3], q[3];
      for (int r = 0; r < 3; r++) w[r] = o.m[r * 4] * l[0] + o.m[r * 4 + 1] * l[1] + o.m[r * 4 + 2] * l[2] + o.m[r * 4 + 3];
      for (int r = 0; r < 3; r++) d[r] = w[r] - eye[r];
      // The axes' columns are the camera's right, down and forward.
      for (int k = 0; k < 3; k++) q[k] = a.m[k] * d[0] + a.m[4 + k] * d[1] + a.m[8 + k] * d[2];
      if (q[2] < 0.1f) {
        v.inFront = false;
        continue;
      }
      float sx = (q[0] * (projX / q[2]) + 1.0f) * 160.0f, sy = (q[1] * (projY / q[2]) + 1.0f) * 82.0f;
      v.x0 = std::min(v.x0, sx), v.x1 = std::max(v.x1, sx);
      v.y0 = std::min(v.y0, sy), v.y1 = std::max(v.y1, sy);
    }
    views.push_back(v);
  }
  return views;
}

TEST(SceneRoles, TheMetaballIsFramedLargeAndLeavesTheFrameBeforeItsEnd) {
  NEED_SCENES();
  const std::vector<BlobView> views = BlobViews();
  ASSERT_EQ(views.size(), 609u);
  auto onScreen = [](const BlobView& v) { return v.x1 > 0 && v.x0 < 320 && v.y1 > 0 && v.y0 < 200; };
  // From its first dozen frames, while it is a spark, to the look away at
  // its end, the object is in front of the eye, its middle on the screen,
  // and at least a third of the screen high or wide on most frames.
  int framed = 0, large = 0;
  for (int f = 6505; f <= 7040; f++) {
    const BlobView& v = views[f - 6491];
    EXPECT_TRUE(v.inFront) << "frame " << f;
    float cx = (v.x0 + v.x1) / 2, cy = (v.y0 + v.y1) / 2;
    framed += cx > 0 && cx < 320 && cy > 0 && cy < 200;
    large += v.y1 - v.y0 >= 200 / 3.0f || v.x1 - v.x0 >= 320 / 3.0f;
  }
  EXPECT_EQ(framed, 7040 - 6505 + 1);
  EXPECT_GE(large, (7040 - 6505 + 1) * 85 / 100);
  // It leaves the frame before it vanishes with its last frame.
  for (int f = 7090; f <= 7099; f++) EXPECT_FALSE(onScreen(views[f - 6491])) << "frame " << f;
}

// A face whose edge ends inside another face's edge along the same line (a
// T-joint) leaves a crack of void there, since the two faces round the line
// differently. The temple's halls (object 0) with the gallery between them
// (object 2), and the gear hall (object 5) must have none: every such point
// is a corner of both edges.
// (A corner merely touching another face's edge, a box standing on a floor
// cell's diagonal, is no joint.)
TEST(SceneFiles, StaticHallsHaveNoTJoints) {
  NEED_SCENES();
  const Scene& s = One();
  struct P3 {
    float x, y, z;
  };
  auto vert = [&](uint32_t v) { return P3{s.verts[3 * v], s.verts[3 * v + 1], s.verts[3 * v + 2]}; };
  const std::vector<std::vector<int>> groups = {{0, 2}, {5}};
  int joints = 0;
  for (const auto& g : groups) {
    // Each edge end with the other end of its edge.
    std::vector<std::pair<P3, P3>> ends;
    for (int o : g)
      for (uint32_t p = s.objects[o].firstP; p < s.objects[o].firstP + s.objects[o].nP; p++)
        for (uint32_t k = 0; k < s.polys[p].nC; k++) {
          P3 a = vert(s.corners[s.polys[p].firstC + k].v), b = vert(s.corners[s.polys[p].firstC + (k + 1) % s.polys[p].nC].v);
          ends.push_back({a, b});
          ends.push_back({b, a});
        }
    for (int o : g)
      for (uint32_t p = s.objects[o].firstP; p < s.objects[o].firstP + s.objects[o].nP; p++) {
        const PolyRec& pr = s.polys[p];
        for (uint32_t k = 0; k < pr.nC; k++) {
          P3 a = vert(s.corners[pr.firstC + k].v), b = vert(s.corners[pr.firstC + (k + 1) % pr.nC].v);
          float ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z, len2 = ex * ex + ey * ey + ez * ez;
          if (len2 < 1e-6f) continue;
          // The off-line distance of a point from the edge's line.
          auto off = [&](const P3& r) {
            float rx = r.x - a.x, ry = r.y - a.y, rz = r.z - a.z, u = (rx * ex + ry * ey + rz * ez) / len2;
            float dx = rx - ex * u, dy = ry - ey * u, dz = rz - ez * u;
            return dx * dx + dy * dy + dz * dz;
          };
          std::vector<P3> seen;
          for (const auto& [q, r] : ends) {
            float lx = r.x - q.x, ly = r.y - q.y, lz = r.z - q.z;
            if (off(r) > 1e-4f || lx * lx + ly * ly + lz * lz < 1e-4f) continue;  // that edge leaves the line
            float qx = q.x - a.x, qy = q.y - a.y, qz = q.z - a.z;
            float t = (qx * ex + qy * ey + qz * ez) / len2;
            if (t <= 1e-4f || t >= 1 - 1e-4f) continue;
            float dx = qx - ex * t, dy = qy - ey * t, dz = qz - ez * t;
            float ax = qx, ay = qy, az = qz, bx = q.x - b.x, by = q.y - b.y, bz = q.z - b.z;
            if (dx * dx + dy * dy + dz * dz > 1e-4f || ax * ax + ay * ay + az * az < 1e-4f ||
                bx * bx + by * by + bz * bz < 1e-4f)
              continue;
            if (std::find_if(seen.begin(), seen.end(), [&](const P3& w) {
                  return std::fabs(w.x - q.x) + std::fabs(w.y - q.y) + std::fabs(w.z - q.z) < 1e-3f;
                }) != seen.end())
              continue;
            seen.push_back(q);
            if (++joints <= 5)
              ADD_FAILURE() << "polygon " << p << ": (" << q.x << " " << q.y << " " << q.z << ") inside its edge " << k << " (" << a.x << " " << a.y << " " << a.z << ")-(" << b.x
                            << " " << b.y << " " << b.z << ")";
          }
        }
      }
  }
  EXPECT_EQ(joints, 0);
}

TEST(SceneFiles, StaticHallsDoNotOverlapInAPlane) {
  // Two faces of different halls in one plane, facing the same way and
  // overlapping, tie in the painter's order: now one is drawn over the
  // other, now the other way round (a room's wall backing onto the next
  // hall's, copied double-sided by the count fitting, showed through).
  NEED_SCENES();
  const Scene& s = One();
  const std::vector<int> halls = {0, 1, 2, 4, 5, 7, 40};
  struct Face {
    int object;
    uint32_t poly;
    std::vector<std::array<float, 2>> pts;  // in the plane, counter-clockwise
  };
  std::map<std::tuple<int, int, long>, std::vector<Face>> planes;  // axis, side, offset in 1/8 units
  for (int o : halls)
    for (uint32_t p = s.objects[o].firstP; p < s.objects[o].firstP + s.objects[o].nP; p++) {
      const PolyRec& pr = s.polys[p];
      std::vector<std::array<float, 3>> w;
      for (uint32_t k = 0; k < pr.nC; k++) {
        uint32_t v = s.corners[pr.firstC + k].v;
        w.push_back({s.verts[3 * v], s.verts[3 * v + 1], s.verts[3 * v + 2]});
      }
      // Newell's normal.
      float n[3] = {0, 0, 0};
      for (size_t k = 0; k < w.size(); k++) {
        const auto &a = w[k], &b = w[(k + 1) % w.size()];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
      }
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len < 1e-6f) continue;
      int axis = -1;
      for (int a = 0; a < 3; a++)
        if (std::fabs(n[a]) > 0.999f * len) axis = a;
      if (axis < 0) continue;
      int side = n[axis] > 0 ? 1 : -1;
      // The two other axes, in an order that keeps the face counter-clockwise.
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      Face f{o, p, {}};
      for (const auto& q : w) f.pts.push_back(side > 0 ? std::array<float, 2>{q[u], q[v]} : std::array<float, 2>{q[v], q[u]});
      planes[{axis, side, std::lround(w[0][axis] * 8)}].push_back(f);
    }
  // The area two convex faces share: one clipped by the other's edges.
  auto shared = [](std::vector<std::array<float, 2>> a, const std::vector<std::array<float, 2>>& b) {
    for (size_t k = 0; k < b.size() && !a.empty(); k++) {
      auto p = b[k], q = b[(k + 1) % b.size()];
      auto in = [&](const std::array<float, 2>& r) {
        return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
      };
      std::vector<std::array<float, 2>> out;
      for (size_t i = 0; i < a.size(); i++) {
        auto c = a[i], d = a[(i + 1) % a.size()];
        float ic = in(c), id = in(d);
        if (ic >= 0) out.push_back(c);
        if ((ic >= 0) != (id >= 0)) {
          float t = ic / (ic - id);
          out.push_back({c[0] + (d[0] - c[0]) * t, c[1] + (d[1] - c[1]) * t});
        }
      }
      a = out;
    }
    float area = 0, lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (size_t i = 0; i < a.size(); i++) {
      const auto &c = a[i], &d = a[(i + 1) % a.size()];
      area += c[0] * d[1] - d[0] * c[1];
      for (int k = 0; k < 2; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    // A strip up to two units wide is an edge tucked under its neighbour's
    // to close the seam (the ring's band over its panes), not a face drawn
    // over another.
    if (a.empty() || std::min(hi[0] - lo[0], hi[1] - lo[1]) < 2.5f) return 0.f;
    return std::fabs(area) / 2;
  };
  int fights = 0;
  for (const auto& [plane, faces] : planes)
    for (size_t i = 0; i < faces.size(); i++)
      for (size_t j = i + 1; j < faces.size(); j++) {
        if (faces[i].object == faces[j].object) continue;
        float area = shared(faces[i].pts, faces[j].pts);
        if (area > 0.01f && ++fights <= 5)
          ADD_FAILURE() << "polygons " << faces[i].poly << " (object " << faces[i].object << ") and " << faces[j].poly
                        << " (object " << faces[j].object << ") share " << area << " square units of the plane "
                        << "axis " << std::get<0>(plane) << " at " << std::get<2>(plane) / 8.0;
      }
  EXPECT_EQ(fights, 0);
}

// The tick between a cut's two shots shows the engine's mean of their keys.
// Where a chapter comes in with a cut to another room, that eye lies inside
// the new room, so that the tick shows the new room in the new palette and
// not the old room's walls.
TEST(SceneRoles, TheTickBetweenACutsShotsLooksFromTheNewRoom) {
  NEED_SCENES();
  const Scene& s = One();
  struct Case {
    const char* room;
    int frame;  // the new shot's first frame, where the palette changes
    float lo[3], hi[3];
    bool round;  // the ring: inside the circle through lo and hi's box
  };
  const Case cases[] = {
      {"gallery", 1201, {1205, 250, 200}, {1445, 410, 280}, false},
      {"long hall", 2501, {725, 370, 200}, {1045, 450, 320}, false},
      {"machine hall", 3173, {445, 170, 160}, {725, 490, 360}, false},
      {"observation ring", 4734, {205, 230, 200}, {365, 390, 295}, true},
  };
  for (const Case& c : cases) {
    float cam[12], ax[12];
    for (int i = 0; i < 12; i++) {
      cam[i] = (s.keys[s.camTrack][c.frame - 1].m[i] + s.keys[s.camTrack][c.frame].m[i]) * 0.5f;
      ax[i] = (s.keys[s.axesTrack][c.frame - 1].m[i] + s.keys[s.axesTrack][c.frame].m[i]) * 0.5f;
    }
    const float eye[3] = {cam[3] - ax[2] * cam[0], cam[7] - ax[6] * cam[0], cam[11] - ax[10] * cam[0]};
    const float margin = 2;
    bool inside = true;
    for (int k = 0; k < 3; k++) inside = inside && eye[k] > c.lo[k] + margin && eye[k] < c.hi[k] - margin;
    if (c.round) {
      const float cx = (c.lo[0] + c.hi[0]) / 2, cy = (c.lo[1] + c.hi[1]) / 2, r = (c.hi[0] - c.lo[0]) / 2;
      inside = inside && std::hypot(eye[0] - cx, eye[1] - cy) < r - margin;
    }
    EXPECT_TRUE(inside) << c.room << " at frame " << c.frame << ": the eye between the shots is at " << eye[0] << ", "
                        << eye[1] << ", " << eye[2];
  }
}

TEST(SceneRoles, EventPolygonsAreSeenWhenTheScriptNamesThem) {
  NEED_SCENES();
  struct Event {
    int first, last;
    std::vector<uint16_t> polys;
  };
  // The z-buffered faces of the event script: each is in the visible set at
  // some tick of its record's frames (two ticks per frame).
  const Event zfaces[] = {
      {6525, 6560, {2254, 2264}},
      {7146, 7190, {2254, 2264, 2253, 2258, 2251, 2259, 2250}},
      {5761, 5768, {1711, 1667, 1663, 1669}},
      {3332, 3466, {4213, 5245, 5243, 5239, 5237, 3282, 3336, 3283, 3329, 3281, 3326, 3333, 5242, 3339, 5236, 5234, 3340}},
      {3375, 3384, {5235, 4213}},
      {1289, 1302, {2465, 2496, 2495}},
      {2855, 2932, {1225, 1255, 1251, 1254, 1226}},
      {2870, 2932, {1109, 1404, 1112, 1107, 1402}},
      {1570, 1580, {2424, 2660, 2663}},
      {1588, 1630, {2424, 2663, 2659, 2660}},
      {1727, 1752, {2463, 2468, 2451, 2469}},
      {1755, 1766, {2462, 2421}},
      {4065, 4122, {4181, 3620, 3618, 3621, 4182, 3826, 4202}},
      {4074, 4127, {3825, 4201, 4198, 3820, 4199, 3827, 4202, 3828}},
      {4173, 4329, {4115, 4096, 4130, 4116, 4095, 4043}},
      {4250, 4337, {4199, 4007, 4016, 4200, 4198, 4018, 4204, 4005, 4006}},
      {4373, 4432, {4180, 4034, 4179, 4045, 4043, 4031, 4184, 4032, 4078}},
      {4424, 4488, {3623, 4043, 4045, 3625, 3622, 3620, 3624, 4044}},
      {4373, 4422, {4150, 4093, 4144, 4094, 4170}},
      {4488, 4600, {4200, 3821, 4202, 4201, 3820, 4197, 3827, 3828}},
      {4488, 4604, {4045, 4178, 4179, 4086, 3621, 4174, 4177, 4181, 3613, 3620, 4196, 3827, 4194, 4173, 3614, 4176}},
      {278, 341, {966, 1002}},
      {1355, 1372, {2424, 2663, 2659, 2660}},
      {4438, 4493, {4184, 4049, 3622, 4183, 4047, 4045, 3621, 4185, 4178, 3620}},
      {827, 845, {720, 699, 704}},
      {890, 943, {679, 699, 708, 680, 714}},
      {996, 1052, {714, 704, 688, 687, 682, 713}},
      {516, 615, {167, 77, 61, 133, 75, 81, 57, 80, 132, 97, 73, 112, 136, 59, 50}},
      {615, 699, {167, 61, 57, 112, 133, 60, 77, 136, 59, 108, 51, 75, 50, 52, 67, 73}},
      {8100, 8170, {4328, 2104, 4329}},
      {7890, 7936, {4400, 2104}},
  };
  int missing = 0;
  for (const Event& e : zfaces)
    for (uint16_t p : e.polys)
      if (!VisOne().VisibleIn(p, 2 * e.first, 2 * e.last + 1)) {
        ADD_FAILURE() << "polygon " << p << " not visible in frames " << e.first << "-" << e.last;
        missing++;
      }
  EXPECT_EQ(missing, 0);
  // Polygon 720, hidden on three frames, is one the camera sees then.
  EXPECT_TRUE(VisOne().VisibleIn(720, 2 * 800, 2 * 830));
  // The polygon shown by the script while the tram passes exists.
  EXPECT_EQ(One().ObjectOfPoly(5231), 39);
}

TEST(SceneRoles, PartTwosCameraStaysOutOfTheCraftAndFarEnoughFromThePlanet) {
  NEED_SCENES();
  const Scene& s = Two();
  ASSERT_EQ(s.error, "");
  // Object 4 is the craft, object 0 the planet (and the sky box round the
  // whole scene, whose far corners are left out here).
  auto radius = [&](int o, float below) {
    float r = 0;
    for (uint32_t v = s.objects[o].firstV; v < s.objects[o].firstV + s.objects[o].nV; v++) {
      const float d = std::sqrt(s.verts[3 * v] * s.verts[3 * v] + s.verts[3 * v + 1] * s.verts[3 * v + 1] +
                                s.verts[3 * v + 2] * s.verts[3 * v + 2]);
      if (d < below) r = std::max(r, d);
    }
    return r;
  };
  const float craft = radius(4, 1e9f), planet = radius(0, 1000);
  ASSERT_GT(craft, 5.0f);
  ASSERT_GT(planet, 500.0f);
  // The planet's texture spans its diameter once: a texel is this wide.
  const float texel = 2 * planet / (0.98f * 256);
  float nearestCraft = 1e9f, largestTexel = 0;
  uint32_t craftAt = 0, texelAt = 0;
  for (uint32_t f = 0; f < s.frames; f++) {
    const Key& ax = s.keys[s.axesTrack][f];
    const Key& cam = s.keys[s.camTrack][f];
    auto from = [&](uint32_t object) {
      const Key& k = s.keys[s.objectTracks[object]][f];
      return std::hypot(ax.m[3] - k.m[3], ax.m[7] - k.m[7], ax.m[11] - k.m[11]);
    };
    const float c = from(4);
    if (c < nearestCraft) nearestCraft = c, craftAt = f;
    // Pixels per unit at the planet's nearest point, in 320 x 200.
    const float scale = 160 / std::tan(cam.m[1] / 2) / (from(0) - planet);
    if (texel * scale > largestTexel) largestTexel = texel * scale, texelAt = f;
  }
  // Never inside the craft: a margin round its farthest point (a wing tip).
  EXPECT_GT(nearestCraft, craft + 2) << "frame " << craftAt;
  // The planet's texels stay about two pixels wide at most.
  EXPECT_LE(largestTexel, 2.1f) << "frame " << texelAt;
}

}  // namespace
