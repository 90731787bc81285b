/*
 * Serialises a Scene into a little-endian chunked file: a PLAY header whose size field is patched
 * at the end, then CAMS, MATL, an optional HIDE, TREE, MSH2 and a packed ANIM chunk, all appended
 * through the Out byte buffer. Each animation track is run-length packed by PackStream; PackedSize
 * predicts that cost, so KeysForSize can build a key sequence of an exact packed size.
 * TagRuleViolations checks a finished file for tag bytes met before their real chunk, and
 * EncodeVisibility turns per-tick visible sets into hide/show deltas.
 */
#include "writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace scenes {

namespace {

// The nine tags that TagRuleViolations checks, one pass per tag.
const char* const kTags[] = {"PLAY", "CAMS", "LITE", "MATL", "HIDE", "TREE", "MSH2", "ANIM", "PACK"};

// Append-only writer, least significant byte first: U32(0x01020304) emits 04 03 02 01, and U16
// keeps only the low 16 bits of its argument.
struct Out {
  std::vector<uint8_t> b;
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint32_t v) {
    U8(v & 255);
    U8((v >> 8) & 255);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
  // Always writes exactly n bytes and keeps at most n-1 characters, so the last byte is zero;
  // Name("Camera.Axes", 12) writes 11 characters and one zero.
  void Name(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; i++) U8(i < s.size() && i + 1 < n ? uint8_t(s[i]) : 0);
  }
  // Overwrites four bytes already written; at + 3 must lie inside b.
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
  }
  void KeyBytes(const Key& k) {
    for (float f : k.m) F32(f);
  }
};

}  // namespace

// Mirrors PackStream: a run of two or more equal keys costs a 4-byte marker, a 4-byte count and
// one 48-byte key (56); a lone key costs its 12 floats (48). Keys a,a,a,b give 56 + 48 = 104.
size_t PackedSize(const std::vector<Key>& keys) {
  size_t bytes = 0;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) j++;
    bytes += (j - i >= 2) ? 56 : 48;
    i = j;
  }
  return bytes;
}

void PackStream(const std::vector<Key>& keys, std::vector<uint8_t>* out) {
  Out o;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) j++;
    if (j - i >= 2) {
      o.Tag("QLT!");
      o.U32(uint32_t(j - i));
    } else if (std::memcmp(keys[i].m.data(), "QLT!", 4) == 0) {
      throw std::runtime_error("plain key starts with the hold marker");
    }
    o.KeyBytes(keys[i]);
    i = j;
  }
  // Appends rather than replaces, since WriteSceneFile hands in the file buffer itself.
  out->insert(out->end(), o.b.begin(), o.b.end());
}

static Key Blend(const Key& a, const Key& b, float t) {
  Key k;
  for (int i = 0; i < 12; i++) k.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
  return k;
}

// Both costs are multiples of 8 (48 = 6·8, 56 = 7·8), so bytes/8 = 6p + 7h for p plain keys and h
// holds. Each hold spans at least two frames, hence h ≤ frames/2 and p ≤ frames − 2h. For 1000
// bytes, q = 125: h = 1 to 4 leave no multiple of 6, h = 5 gives p = 15, needing at least 25
// frames.
std::vector<Key> KeysForSize(size_t bytes, int frames, const Key& a, const Key& b) {
  if (bytes % 8) return {};
  long q = long(bytes / 8);  // 6 plain + 7 holds
  for (long h = 1; h <= frames / 2; h++) {
    if ((q - 7 * h) % 6) continue;
    long p = (q - 7 * h) / 6;
    // Larger h only lowers p further, so no later h can succeed.
    if (p < 0) return {};
    if (p > frames - 2 * h) continue;
    // Holds at a, b, a, ...; the plain frames are the journeys between them.
    std::vector<Key> keys;
    long moves = h - 1;
    long held = frames - p;
    // With one hold, the plain frames ease from b toward a along smoothstep t²(3−2t), then the
    // rest sit at a.
    if (moves == 0) {
      for (long i = 0; i < p; i++) {
        float t = float(i + 1) / float(p + 1);
        keys.push_back(Blend(b, a, t * t * (3 - 2 * t)));
      }
      for (long i = 0; i < held; i++) keys.push_back(a);
    } else {
      for (long k = 0; k < h; k++) {
        // Held frames are split evenly over the h holds and plain frames over the h−1 moves,
        // earlier ones taking the remainder.
        long n = held / h + (k < held % h ? 1 : 0);
        const Key& rest = (k % 2 == 0) ? a : b;
        for (long i = 0; i < n; i++) keys.push_back(rest);
        if (k + 1 < h) {
          long m = p / moves + (k < p % moves ? 1 : 0);
          const Key& to = (k % 2 == 0) ? b : a;
          for (long i = 0; i < m; i++) {
            float t = float(i + 1) / float(m + 1);
            keys.push_back(Blend(rest, to, t * t * (3 - 2 * t)));
          }
        }
      }
    }
    // A candidate whose real packing misses the target is dropped and the next h is tried.
    if (long(keys.size()) == frames && PackedSize(keys) == bytes) return keys;
  }
  return {};
}

std::vector<uint8_t> WriteSceneFile(const Scene& s) {
  const int nobj = int(s.objects.size());
  const int ntracks = nobj + 2;
  // Track number of each object.
  std::vector<int> objTrack(nobj);
  {
    // Objects take the track numbers left over in order: with three objects, camTrack 0 and
    // axesTrack 1 they get 2, 3 and 4.
    int o = 0;
    for (int t = 0; t < ntracks; t++)
      if (t != s.camTrack && t != s.axesTrack) objTrack[o++] = t;
  }
  Out o;
  o.Tag("PLAY");
  o.U32(0);  // unpacked size, patched below
  o.U8(0);
  o.U8(0);
  o.U8(0);
  o.U8(0x15);

  // CAMS
  o.Tag("CAMS");
  o.U32(16);
  o.U32(1);
  o.U16(s.axesTrack);
  o.U16(s.camTrack);

  // MATL
  o.Tag("MATL");
  o.U32(uint32_t(12 + 20 * s.materials.size()));
  o.U32(uint32_t(s.materials.size()));
  for (auto& m : s.materials) o.Name(m, 20);

  // HIDE
  if (s.withHide) {
    size_t nframes = 0;
    for (auto& h : s.hides) nframes += h.frames.size();
    o.Tag("HIDE");
    // Header of 12 (tag, size, count), 16 per entry, 4 per listed frame.
    o.U32(uint32_t(12 + 16 * s.hides.size() + 4 * nframes));
    o.U32(uint32_t(s.hides.size()));
    uint32_t index = 0;
    for (auto& h : s.hides) {
      o.U16(objTrack[h.object]);
      o.U16(h.object);
      o.U32(0);
      // Entry's start within the concatenated frame lists written after all entries.
      o.U32(index);
      o.U32(uint32_t(h.frames.size()));
      index += uint32_t(h.frames.size());
    }
    for (auto& h : s.hides)
      for (uint32_t f : h.frames) o.U32(f);
  }

  // TREE: depth-first, parents before children.
  {
    o.Tag("TREE");
    o.U32(uint32_t(12 + 6 * nobj));
    o.U32(nobj);
    std::vector<std::vector<int>> kids(nobj);
    for (int i = 0; i < nobj; i++)
      if (s.objects[i].parent >= 0) kids[s.objects[i].parent].push_back(i);
    std::vector<int> order;
    // The lambda takes itself as a parameter to recurse, so each parent is written before its
    // children.
    auto visit = [&](auto& self, int i) -> void {
      order.push_back(i);
      for (int k : kids[i]) self(self, k);
    };
    for (int i = 0; i < nobj; i++)
      if (s.objects[i].parent < 0) visit(visit, i);
    for (int i : order) {
      int p = s.objects[i].parent;
      // Roots are written with parent 0xFFFF.
      o.U16(p < 0 ? 0xFFFF : uint32_t(objTrack[p]));
      o.U16(objTrack[i]);
      o.U16(uint32_t(kids[i].size()));
    }
  }

  // MSH2
  {
    size_t at = o.b.size();
    size_t nv = 0, np = 0, nc = 0;
    for (auto& ob : s.objects) {
      nv += ob.verts.size();
      np += ob.polys.size();
      nc += ob.Corners();
    }
    // Offsets from the chunk's start: a 24-byte header, then 104 bytes per object (9 floats, 12
    // zero words, three offset/count pairs, a pad), 12 per vertex, 28 per polygon, 24 per corner.
    uint32_t vOff = 24 + 104 * nobj;
    uint32_t pOff = uint32_t(vOff + 12 * nv);
    uint32_t cOff = uint32_t(pOff + 28 * np);
    uint32_t size = uint32_t(cOff + 24 * nc);
    o.Tag("MSH2");
    o.U32(size);
    o.U32(nobj);
    o.U32(vOff);
    o.U32(pOff);
    o.U32(cOff);
    uint32_t fv = 0, fp = 0, fc = 0;
    for (auto& ob : s.objects) {
      // An object with no vertices writes a box of ±1e30.
      V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      for (auto& v : ob.verts) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
      o.F32(lo.x), o.F32(lo.y), o.F32(lo.z), o.F32(hi.x), o.F32(hi.y), o.F32(hi.z);
      V3 c = (lo + hi) * 0.5f;
      o.F32(c.x), o.F32(c.y), o.F32(c.z);
      for (int i = 0; i < 12; i++) o.U32(0);
      o.U32(fv);
      o.U16(uint32_t(ob.verts.size()));
      o.U32(fp);
      o.U16(uint32_t(ob.polys.size()));
      o.U32(fc);
      o.U16(uint32_t(ob.Corners()));
      o.U16(0);
      fv += uint32_t(ob.verts.size());
      fp += uint32_t(ob.polys.size());
      fc += uint32_t(ob.Corners());
    }
    for (auto& ob : s.objects)
      for (auto& v : ob.verts) o.F32(v.x), o.F32(v.y), o.F32(v.z);
    // Corner starts and vertex indices are rebased to scene-wide numbering across objects.
    uint32_t vbase = 0, cbase = 0;
    for (auto& ob : s.objects) {
      for (auto& p : ob.polys) {
        o.U32(cbase);
        o.U32(uint32_t(p.c.size()));
        o.U32(p.smooth);
        o.F32(p.normal.x), o.F32(p.normal.y), o.F32(p.normal.z);
        o.U16(p.flags);
        o.U16(uint32_t(p.mat));
        cbase += uint32_t(p.c.size());
      }
    }
    for (auto& ob : s.objects) {
      for (auto& p : ob.polys)
        for (auto& c : p.c) {
          o.U32(vbase + c.vi);
          o.F32(c.n.x), o.F32(c.n.y), o.F32(c.n.z);
          if (c.nomap) {
            o.U32(kNoMap);
            o.U32(kNoMap);
          } else {
            o.F32(c.u), o.F32(c.v);
          }
        }
      vbase += uint32_t(ob.verts.size());
    }
    // Catches any drift between the offsets computed above and the bytes actually written.
    if (o.b.size() - at != size) throw std::runtime_error("MSH2 size mismatch");
  }

  // ANIM, packed
  {
    size_t at = o.b.size();
    // ANIM is followed directly by PACK with no size field; the offset table is zero-filled and
    // patched per track.
    o.Tag("ANIM");
    o.Tag("PACK");
    o.U32(ntracks);
    size_t table = o.b.size();
    for (int t = 0; t < ntracks; t++) o.U32(0);
    o.U32(s.frames);
    o.U32(ntracks);
    std::vector<const std::vector<Key>*> tracks(ntracks);
    std::vector<std::string> names(ntracks);
    std::vector<int> kinds(ntracks);
    for (int i = 0; i < nobj; i++) {
      tracks[objTrack[i]] = &s.objects[i].keys;
      names[objTrack[i]] = s.objects[i].name;
      kinds[objTrack[i]] = 1;
    }
    tracks[s.camTrack] = &s.cam;
    names[s.camTrack] = "Camera";
    kinds[s.camTrack] = 3;
    tracks[s.axesTrack] = &s.axes;
    names[s.axesTrack] = "Camera.Axes";
    kinds[s.axesTrack] = 2;
    for (int t = 0; t < ntracks; t++) {
      o.Name(names[t], 12);
      o.U32(kinds[t]);
    }
    for (int t = 0; t < ntracks; t++) {
      if (int(tracks[t]->size()) != s.frames) throw std::runtime_error("track length");
      o.Put32(table + 4 * t, uint32_t(o.b.size()));
      PackStream(*tracks[t], &o.b);
    }
    size_t packed = o.b.size() - at;
    // Size ANIM would take unpacked, every key at 48 bytes: 3 tracks of 100 frames give 16 + 48 +
    // 14400 = 14464. PLAY's size is the file length with the packed ANIM swapped for that.
    size_t unpacked = 16 + 16 * size_t(ntracks) + 48 * size_t(ntracks) * s.frames;
    o.Put32(4, uint32_t(o.b.size() - packed + unpacked));
  }
  return o.b;
}

std::vector<std::string> TagRuleViolations(const std::vector<uint8_t>& f) {
  std::vector<std::string> bad;
  auto at = [&](size_t i, const char* t) { return i + 4 <= f.size() && std::memcmp(&f[i], t, 4) == 0; };
  for (const char* tag : kTags) {
    // Where the search finds it: the 4-byte pass first, then the byte pass.
    long found = -1;
    // Word-aligned positions are searched first; only if nothing is found there does the
    // byte-by-byte pass run.
    for (size_t i = 0; i + 4 <= f.size() && found < 0; i += 4)
      if (at(i, tag)) found = long(i);
    for (size_t i = 0; i + 4 <= f.size() && found < 0; i++)
      if (at(i, tag)) found = long(i);
    // Where it should be: the chunk's own place (PACK after ANIM's tag, PLAY at 0).
    long own = -1;
    std::string t(tag);
    if (t == "PLAY") own = 0;
    // Walk the chunks by size to find their true places.
    size_t pos = 12;
    while (pos + 8 <= f.size()) {
      std::string ct(reinterpret_cast<const char*>(&f[pos]), 4);
      if (ct == t) own = long(pos);
      if (ct == "ANIM") {
        if (t == "PACK" && at(pos + 4, "PACK")) own = long(pos + 4);
        break;
      }
      uint32_t size = f[pos + 4] | f[pos + 5] << 8 | f[pos + 6] << 16 | uint32_t(f[pos + 7]) << 24;
      if (size < 8) break;
      pos += size;
    }
    if (found != own) bad.push_back(t + " found at " + std::to_string(found) + ", chunk at " + std::to_string(own));
    // Every other occurrence anywhere (a stricter rule than the search needs).
    for (size_t i = 0; i + 4 <= f.size(); i++)
      if (at(i, tag) && long(i) != own) {
        bad.push_back(t + " also at " + std::to_string(i));
        break;
      }
  }
  return bad;
}

// Sets must be sorted. Per tick: polygons leaving, 0xFFFF, polygons entering, 0xFFFF, each as 16
// bits; the first tick shows its whole set. Going from {1,3} to {3,4} writes 1, FFFF, 4, FFFF.
std::vector<uint8_t> EncodeVisibility(const std::vector<std::vector<int>>& sets) {
  Out o;
  std::vector<int> prev;
  for (auto& cur : sets) {
    std::vector<int> hide, show;
    std::set_difference(prev.begin(), prev.end(), cur.begin(), cur.end(), std::back_inserter(hide));
    std::set_difference(cur.begin(), cur.end(), prev.begin(), prev.end(), std::back_inserter(show));
    for (int p : hide) o.U16(p);
    o.U16(0xFFFF);
    for (int p : show) o.U16(p);
    o.U16(0xFFFF);
    prev = cur;
  }
  return o.b;
}

}  // namespace scenes
