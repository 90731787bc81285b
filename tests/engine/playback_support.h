// Helpers of the playback tests: a writer of small scene files, a fresh
// engine state, and the DAC as the virtual PC shows it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/state.h"

namespace playback_test {

// A byte buffer that scene files are written into.
struct Bytes {
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  void tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void u16(uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
  }
  void f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
  }
  void zeros(size_t n) { b.insert(b.end(), n, 0); }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
  }
  void append(const Bytes& o) { b.insert(b.end(), o.b.begin(), o.b.end()); }
};

// A key whose 12 floats are base, base + 1, ...
inline std::vector<float> Key(float base) {
  std::vector<float> k(12);
  for (int i = 0; i < 12; ++i) k[i] = base + static_cast<float>(i);
  return k;
}

// One packed stream entry: a plain key, or a hold of n frames.
struct Entry {
  std::vector<float> key;
  uint32_t hold = 0;  // 0: plain key
};

struct Object {
  uint16_t vertices, polys, corners;
};

// What a scene file holds; Build() writes it in the built-in files' chunk
// order (CAMS, MATL, HIDE, TREE, MSH2, ANIM).
struct SceneSpec {
  uint8_t format0 = 0x00, version = 0x15;
  bool cams = true;
  uint32_t camera_count = 1;
  uint16_t axes_track = 1, cam_track = 0;
  bool matl = true, hide = true, tree = true, lite = false;
  bool msh2 = true;
  std::vector<Object> objects = {{4, 2, 7}, {3, 1, 3}};
  uint32_t object_count_override = 0;  // nonzero: written in place of the real count
  size_t msh2_pad = 0;                 // bytes before MSH2 (2 puts it off the 4-byte grid)
  bool anim = true, packed = true;
  uint32_t frames = 4;
  std::vector<uint32_t> kinds = {TRACK_CAMERA, TRACK_AXES, TRACK_OBJECT, TRACK_OBJECT};
  std::vector<std::vector<Entry>> streams;  // packed: one per track
  // Filled by Build: offsets of the chunks and of the MSH2 arrays.
  size_t msh2_at = 0, anim_at = 0, vertices_at = 0, polys_at = 0, corners_at = 0;
  std::vector<size_t> stream_at;
};

inline Bytes Build(SceneSpec& s) {
  Bytes f;
  f.tag("PLAY");
  f.u32(0);
  f.b.push_back(s.format0);
  f.b.push_back(0);
  f.b.push_back(0);
  f.b.push_back(s.version);
  if (s.cams) {
    f.tag("CAMS");
    f.u32(12 + 4 * s.camera_count);
    f.u32(s.camera_count);
    for (uint32_t i = 0; i < s.camera_count; ++i) {
      f.u16(s.axes_track);
      f.u16(s.cam_track);
    }
  }
  if (s.matl) {
    f.tag("MATL");
    f.u32(12 + 20 * 2);
    f.u32(2);
    const char names[40] = "stone\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0metal";
    f.b.insert(f.b.end(), names, names + 40);
  }
  if (s.lite) {
    f.tag("LITE");
    f.u32(12);
    f.u32(0);
  }
  if (s.hide) {
    f.tag("HIDE");
    f.u32(12);
    f.u32(0);
  }
  if (s.tree) {
    f.tag("TREE");
    f.u32(12);
    f.u32(0);
  }
  f.zeros(s.msh2_pad);
  if (s.msh2) {
    s.msh2_at = f.size();
    uint32_t nv = 0, np = 0, nc = 0;
    for (const Object& o : s.objects) nv += o.vertices, np += o.polys, nc += o.corners;
    uint32_t head = 24 + 104 * static_cast<uint32_t>(s.objects.size());
    uint32_t vo = head, po = vo + 12 * nv, co = po + 28 * np;
    f.tag("MSH2");
    f.u32(co + 24 * nc);
    f.u32(s.object_count_override ? s.object_count_override : static_cast<uint32_t>(s.objects.size()));
    f.u32(vo);
    f.u32(po);
    f.u32(co);
    uint32_t fv = 0, fp = 0, fc = 0;
    for (const Object& o : s.objects) {
      f.zeros(84);
      f.u32(fv);
      f.u16(o.vertices);
      f.u32(fp);
      f.u16(o.polys);
      f.u32(fc);
      f.u16(o.corners);
      f.u16(0);
      fv += o.vertices, fp += o.polys, fc += o.corners;
    }
    s.vertices_at = s.msh2_at + vo;
    s.polys_at = s.msh2_at + po;
    s.corners_at = s.msh2_at + co;
    f.zeros(12 * nv + 28 * np + 24 * nc);
  }
  if (s.anim) {
    s.anim_at = f.size();
    uint32_t t = static_cast<uint32_t>(s.kinds.size());
    f.tag("ANIM");
    size_t table = 0;
    if (s.packed) {
      f.tag("PACK");
      f.u32(t);
      table = f.size();
      f.zeros(4 * t);
    } else {
      f.u32(16 + 16 * t + 48 * t * s.frames);
    }
    f.u32(s.frames);
    f.u32(t);
    for (uint32_t k : s.kinds) {
      f.tag("trak");
      f.zeros(8);
      f.u32(k);
    }
    if (s.packed) {
      s.stream_at.clear();
      for (uint32_t n = 0; n < t; ++n) {
        s.stream_at.push_back(f.size());
        f.put32(table + 4 * n, static_cast<uint32_t>(f.size()));
        for (const Entry& e : s.streams[n]) {
          if (e.hold) {
            f.tag("QLT!");
            f.u32(e.hold);
          }
          for (float v : e.key) f.f32(v);
        }
      }
    } else {
      // Key of track n at frame i: Key(100 n + 20 i).
      for (uint32_t n = 0; n < t; ++n)
        for (uint32_t i = 0; i < s.frames; ++i)
          for (float v : Key(100.0f * n + 20.0f * i)) f.f32(v);
    }
  }
  return f;
}

// Wipe the state area and point the scene at the file.
inline void UseSceneBytes(uint8_t* data, size_t size) {
  std::memset(&QueltBSS, 0, sizeof QueltBSS);
  QueltBSS.SceneStart = data;
  QueltBSS.SceneEnd = data + size;
}
inline void UseScene(Bytes& f) { UseSceneBytes(f.b.data(), f.b.size()); }

// The DAC's 768 values, read back through ports 0x3C7 and 0x3C9.
std::vector<uint8_t> ReadDAC();
// Fill the DAC with one value, so a later load shows.
void FillDAC(uint8_t value);
// Whether the bundle holds the real scenes (not placeholders).
bool HaveBuiltInScenes();

}  // namespace playback_test
